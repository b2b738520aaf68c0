// The UltraSound model and its kit: finding and opening the card, recording signed bytes at
// the set rate, the mix control switches, and ULTRASND.
#include "pc/sound/ultrasound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/machine/clock.h"
#include "pc/dos/dos.h"
#include "pc/machine/services.h"
#include "pc/sound/ultrasound_kit.h"
#include "support/cards_fixture.h"

namespace {

// SetUp attaches an UltraSound with the default config and allocates 46 paragraphs (736 bytes) of
// DOS memory. That is room for a 720-byte block plus the byte after it, reached both as segment_
// and as the host pointer buffer_.
class UltraSoundTest : public CardsTest {
  protected:
    void SetUp() override {
        CardsTest::SetUp();
        card_ = &pc::attach_ultrasound(machine(), pc::UltraSoundConfig{});
        std::uint16_t largest = 0;
        segment_ = dos_allocate(46, &largest);
        buffer_ = real_pointer(segment_, 0);
    }
    // Port 240h, DMA 1 and 1, IRQ 11 and 5 and 14 voices: the same values the default ULTRASND
    // text gives.
    void open() { ASSERT_EQ(ultra_open({0x240, 1, 1, 11, 5}, 14), 0); }
    // The signed bytes of the buffer.
    std::vector<int> recorded(int length) {
        std::vector<int> values;
        for (int i = 0; i < length; ++i)
            values.push_back(static_cast<std::int8_t>(buffer_[i]));
        return values;
    }
    static int peak_to_peak(const std::vector<int>& values, int start = 0, int step = 1) {
        // The starting values 255 and -255 lie outside the signed byte range, so the first value
        // replaces both.
        int lo = 255, hi = -255;
        for (std::size_t i = start; i < values.size(); i += step) {
            lo = std::min(lo, values[i]);
            hi = std::max(hi, values[i]);
        }
        return hi - lo;
    }

    pc::UltraSound* card_ = nullptr;
    std::uint16_t segment_ = 0;
    std::uint8_t* buffer_ = nullptr;
};

TEST_F(UltraSoundTest, ProbeAndOpen) {
    EXPECT_EQ(ultra_probe(0x240), 0);
    // No card answers at 220h.
    EXPECT_EQ(ultra_probe(0x220), kUltraFailure);
    const struct {
        UltraCardConfig config;
        int voices;
        int result;
    } kCases[] = {
        {{0x240, 1, 1, 11, 5}, 14, 0}, {{0x240, 5, 0, 7, 0}, 32, 0},
        {{0x250, 1, 1, 11, 5}, 14, 5},  // nothing at that port
        {{0x240, 1, 1, 11, 5}, 13, 5}, {{0x240, 1, 1, 11, 5}, 33, 5},
        {{0x240, 2, 1, 11, 5}, 14, 5},  // DMA 2 is not wired to the card
        {{0x240, 1, 1, 4, 5}, 14, 5},   // neither is IRQ 4
        {{0x240, 0, 1, 11, 5}, 14, 5}, {{0x240, 1, 1, 0, 5}, 14, 5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.config.irq1);
        // Failures return 5. Voice counts 14 and 32 are accepted while 13 and 33 are refused, and
        // a zero DMA or IRQ1 is refused. ultra_close after each case leaves the card closed for
        // the next.
        EXPECT_EQ(ultra_open(c.config, c.voices), c.result);
        ultra_close();
    }
}

TEST_F(UltraSoundTest, RecordsSignedBytesAtTheSetRate) {
    ToneSource tone(500.0, 0.5f, 0.5f);
    machine().analogue_inputs().line = &tone;
    open();
    ultra_line_in_on();
    ultra_set_record_frequency(8000);
    // Requests 720 bytes with a flag of 0, which records mono.
    ASSERT_NE(UltraRecordData(buffer_, 0, 720, 0, 0), 0);
    // 720 mono bytes at 8000 Hz take 90 ms; halfway, half of them are there.
    run_for(45 * pc::kMillisecond);
    EXPECT_NE(ultra_recording(), 0);
    // 45 ms at 8000 bytes per second is 360 bytes, within 2.
    EXPECT_NEAR(card_->block_done(), 360, 2);
    run_for(46 * pc::kMillisecond);
    EXPECT_EQ(ultra_recording(), 0);
    // Mono takes one frame per byte.
    EXPECT_EQ(tone.frames_read, 720u);
    // A 500 Hz tone at 8000 Hz: 16 bytes per period, centred on 0, half scale.
    const std::vector<int> values = recorded(720);
    // Amplitude 0.5 gives about ±63, a spread near 127.
    EXPECT_NEAR(peak_to_peak(values), 127, 4);
    EXPECT_NEAR(*std::min_element(values.begin(), values.end()), -63, 2);
    // The tone starts at phase zero, so byte 0 and byte 16, one period later, are 0, and byte 4, a
    // quarter period in, is near the positive peak.
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[16], 0);
    EXPECT_GT(values[4], 60);
}

// The recording's sound track hears what this card samples too, run after run on the card's
// clock from the moment recording started.
TEST_F(UltraSoundTest, TheTapHearsWhatTheCardSamples) {
    struct Tap : pc::SampleTap {
        void sampled(pc::Nanoseconds start, const float*, std::size_t count,
                     std::uint32_t rate) override {
            // Later runs must start exactly where the previous one ended: start plus count × 1e9 /
            // 8000 ns, so 80 frames add 10 ms.
            EXPECT_EQ(rate, 8000u);
            if (frames == 0)
                EXPECT_GE(start, next);  // when the request was made
            else
                EXPECT_EQ(start, next);
            next = start + count * pc::kSecond / 8000;
            frames += count;
        }
        pc::Nanoseconds next = 0;
        std::size_t frames = 0;
    } tap;
    ToneSource tone(500.0, 0.5f, 0.5f);
    machine().analogue_inputs().line = &tone;
    machine().analogue_inputs().tap = &tap;
    open();
    ultra_line_in_on();
    ultra_set_record_frequency(8000);
    // next holds the time just before the request, the earliest the first run may start.
    tap.next = machine().clock().now();
    ASSERT_NE(UltraRecordData(buffer_, 0, 720, 0, 0), 0);
    run_for(100 * pc::kMillisecond);
    EXPECT_EQ(tap.frames, 720u);
}

TEST_F(UltraSoundTest, StereoControlBitInterleavesLeftAndRight) {
    ToneSource tone(1000.0, 0.9f, 0.2f);
    machine().analogue_inputs().line = &tone;
    open();
    ultra_line_in_on();
    ultra_set_record_frequency(22050);
    // Flag 2 records interleaved stereo.
    ASSERT_NE(UltraRecordData(buffer_, 2, 720, 0, 0), 0);
    run_for(20 * pc::kMillisecond);
    ASSERT_EQ(ultra_recording(), 0);
    // 720 stereo bytes are 360 frames, 16.3 ms at 22050 Hz, so the 20 ms run finishes them.
    EXPECT_EQ(tone.frames_read, 360u);
    const std::vector<int> values = recorded(720);
    // Left at 0.9 gives about ±114, a spread of 228; right at 0.2 gives about ±25, a spread of 50.
    EXPECT_NEAR(peak_to_peak(values, 0, 2), 228, 6);
    EXPECT_NEAR(peak_to_peak(values, 1, 2), 50, 6);
}

TEST_F(UltraSoundTest, MixControlRoutesTheInputs) {
    ToneSource line(700.0, 0.5f, 0.5f), mic(300.0, 0.3f, 0.3f), cd(900.0, 0.2f, 0.2f);
    open();
    EXPECT_EQ(card_->mix_control(), 0x03);  // line in and output off at power-on
    const struct {
        void (*switch_it)();
        std::uint8_t mix;
    } kSteps[] = {{ultra_output_on, 0x01},
                  {ultra_line_in_on, 0x00},
                  {ultra_mic_in_on, 0x04},
                  {ultra_line_in_off, 0x05},
                  {ultra_mic_in_off, 0x01}};
    for (const auto& step : kSteps) {
        // From the steps: output_on clears 02h, line_in_on clears 01h, mic_in_on sets 04h, and the
        // offs undo them. A set 01h or 02h means off, while a set 04h means on.
        step.switch_it();
        EXPECT_EQ(card_->mix_control(), step.mix);
    }
    // Which inputs are heard: the CD always, line and microphone by their switches.
    const struct {
        pc::AnalogueSource* cd;
        pc::AnalogueSource* line;
        pc::AnalogueSource* mic;
        void (*route)();
        bool heard;
    } kRoutes[] = {
        {nullptr, &line, nullptr, ultra_line_in_off, false},
        {nullptr, &line, nullptr, ultra_line_in_on, true},
        {nullptr, nullptr, &mic, ultra_mic_in_off, false},
        {nullptr, nullptr, &mic, ultra_mic_in_on, true},
        {&cd, nullptr, nullptr,
         [] {
             ultra_line_in_off();
             ultra_mic_in_off();
         },
         true},
    };
    ultra_set_record_frequency(11025);
    for (const auto& route : kRoutes) {
        // Each route replaces all three sources, leaving only the one under test.
        machine().analogue_inputs() = {route.cd, route.line, route.mic};
        route.route();
        ASSERT_NE(UltraRecordData(buffer_, 0, 720, 0, 0), 0);
        // 720 bytes at 11025 Hz take 65.3 ms, inside the 70 ms run.
        run_for(70 * pc::kMillisecond);
        // A spread above 30 counts as heard.
        EXPECT_EQ(peak_to_peak(recorded(720)) > 30, route.heard);
        // Both switches end off, so each route starts from the same state.
        ultra_line_in_off();
        ultra_mic_in_off();
    }
}

TEST_F(UltraSoundTest, SilenceIsZeroAndANewRequestReplacesTheRunningOne) {
    open();
    // Filling with 55h shows that silence overwrites every byte.
    std::fill(buffer_, buffer_ + 720, 0x55);
    ultra_set_record_frequency(44100);
    ASSERT_NE(UltraRecordData(buffer_, 0, 720, 0, 0), 0);
    run_for(5 * pc::kMillisecond);
    ASSERT_NE(ultra_recording(), 0);
    // A second request while recording restarts the count at zero.
    ASSERT_NE(UltraRecordData(buffer_, 0, 720, 0, 0), 0);
    EXPECT_EQ(card_->block_done(), 0u);
    // 720 bytes at 44100 Hz take 16.3 ms from the second request.
    run_for(17 * pc::kMillisecond);
    EXPECT_EQ(ultra_recording(), 0);
    // Silence in signed samples is 0.
    EXPECT_EQ(std::count(buffer_, buffer_ + 720, 0), 720);
    // The byte after the block was never filled with 55h and still reads 0.
    EXPECT_EQ(buffer_[720], 0);  // nothing past the block
}

TEST_F(UltraSoundTest, RefusedRequests) {
    std::uint8_t host_memory[720];
    EXPECT_EQ(UltraRecordData(buffer_, 0, 720, 0, 0), 0) << "card not open";
    open();
    EXPECT_EQ(UltraRecordData(host_memory, 0, 720, 0, 0), 0) << "outside conventional memory";
    EXPECT_EQ(UltraRecordData(nullptr, 0, 720, 0, 0), 0);
    EXPECT_EQ(UltraRecordData(buffer_, 0, 0, 0, 0), 0);
    EXPECT_EQ(UltraRecordData(buffer_, 0, 720, 1, 0), 0);
    // FFFF:0000 is linear FFFF0h, so 720 bytes would run past 100000h.
    EXPECT_EQ(UltraRecordData(real_pointer(0xFFFF, 0), 0, 720, 0, 0), 0) << "past 1 MiB";
    ultra_set_record_frequency(0);
    // With the record rate at 0, a request is refused.
    EXPECT_EQ(UltraRecordData(buffer_, 0, 720, 0, 0), 0);
    ultra_set_record_frequency(8000);
    ASSERT_NE(UltraRecordData(buffer_, 0, 720, 0, 0), 0);
    ultra_close();
    EXPECT_EQ(ultra_recording(), 0) << "closing stops the recording";
    EXPECT_EQ(UltraRecordData(buffer_, 0, 720, 0, 0), 0);
}

TEST_F(UltraSoundTest, UltrasndMatchesTheCardUnlessAlreadySet) {
    EXPECT_STREQ(dos_getenv("ULTRASND"), "240,1,1,11,5");
    rebuild(pc::MachineConfig{});
    // An ULTRASND already set is kept even though the attached card's settings differ.
    machine().dos().setenv("ULTRASND", "260,5,5,7,7");
    pc::attach_ultrasound(machine(), pc::UltraSoundConfig{0x220, 3, 3, 5, 5});
    EXPECT_STREQ(dos_getenv("ULTRASND"), "260,5,5,7,7");
    // The port is written in hex and the other fields in decimal.
    EXPECT_EQ(pc::ultrasnd_text(pc::UltraSoundConfig{0x2A0, 3, 0, 12, 0}), "2A0,3,0,12,0");
}

}  // namespace
