// The voice driver and its support library on the Sound Blaster model: card test, IRQ
// detection, and the numbered functions recording by single-cycle DMA under the driver's
// interrupt handler.
#include "pc/sound/voice_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/machine/dma.h"
#include "pc/machine/interrupt_table.h"
#include "pc/machine/pic.h"
#include "pc/machine/services.h"
#include "support/cards_fixture.h"

namespace {

using Model = pc::SoundBlasterConfig::Model;
using Bytes = std::vector<std::uint8_t>;

class VoiceDriverTest : public CardsTest {
  protected:
    // Keeps the attached parts so tests can inspect the card and its DMA controller.
    void attach(Model model, int irq = 5) {
        pc::SoundBlasterConfig config;
        config.model = model;
        config.irq = irq;
        parts_ = pc::attach_sound_blaster_parts(machine(), config);
    }
    // Card test, IRQ detection and functions 1, 2, 3 and 5, as a program starts the driver.
    void start_driver() {
        // The library finds the DSP at 220h and detects its IRQ. Both are handed to the driver
        // before voice_initialise, and the status word is registered last so the tests can watch
        // it.
        voice_library_set_port(0x220);
        ASSERT_EQ(voice_card_test(), kVoiceDspFound);
        ASSERT_NE(voice_detect_irq(), 0);
        voice_set_port(voice_library_port());
        voice_set_irq(voice_library_irq());
        ASSERT_EQ(voice_initialise(), 0);
        voice_set_status_address(&status_);
    }
    pc::SoundBlasterParts parts_;
    std::uint16_t status_ = 0;
};

TEST_F(VoiceDriverTest, CardTestAndIrqDetection) {
    const struct {
        Model model;
        int irq;
        int detected;
    } kCases[] = {
        {Model::sb16, 5, 5},  {Model::sbpro, 7, 7}, {Model::sb2, 2, 2},
        {Model::sb1, 10, 10}, {Model::sb1, 3, 3},   {Model::sb16, 11, 0},  // not one it watches
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.irq);
        rebuild(pc::MachineConfig{});
        attach(c.model, c.irq);
        // Detection must leave both PIC masks and vector 0Dh as they were, so they are saved
        // first.
        const std::uint8_t masks[2] = {machine().pic().mask(0), machine().pic().mask(1)};
        const pc::InterruptHandler vector = machine().vectors().get(0x0D);
        voice_library_set_port(0x220);
        EXPECT_EQ(voice_card_test(), kVoiceDspFound);
        EXPECT_EQ(voice_detect_irq(), c.detected);
        EXPECT_EQ(voice_library_irq(), c.detected);
        // Masks and vectors are as they were; the card's interrupt was acknowledged.
        EXPECT_EQ(machine().pic().mask(0), masks[0]);
        EXPECT_EQ(machine().pic().mask(1), masks[1]);
        EXPECT_EQ(machine().vectors().get(0x0D), vector);
        EXPECT_EQ(machine().pic().in_service(0), 0);
        EXPECT_EQ(machine().pic().in_service(1), 0);  // IRQ 10: the slave's EOI as well
    }
    voice_library_set_port(0x240);
    EXPECT_EQ(voice_card_test(), 0) << "no DSP at 240h";
}

TEST_F(VoiceDriverTest, FunctionsRecordABlockAndTheInterruptClearsTheStatus) {
    ToneSource tone(500.0, 0.5f, 0.5f);
    machine().analogue_inputs().mic = &tone;  // the SB 2.0 records its microphone jack
    attach(Model::sb2);
    // Saved so termination can be checked to restore it.
    const pc::InterruptHandler vector = machine().vectors().get(0x0D);
    start_driver();
    EXPECT_FALSE(machine().pic().mask(0) & (1 << 5)) << "IRQ 5 unmasked";
    EXPECT_NE(machine().vectors().get(0x0D), vector);
    voice_speaker(1);
    EXPECT_TRUE(parts_.card->speaker_on());
    voice_speaker(0);
    EXPECT_FALSE(parts_.card->speaker_on());

    // Logs every DSP command from here on.
    parts_.card->set_command_log(true);
    std::uint8_t* buffer = real_pointer(0x2000, 0);
    ASSERT_EQ(voice_input(buffer, 720, 8000), 0);
    // D0h comes first, then time constant 131 = 256 - 1000000/8000, then 24h with 719 sent low
    // byte first (CFh, 02h).
    EXPECT_EQ(parts_.card->command_log(), (Bytes{0xD0, 0x40, 131, 0x24, 0xCF, 0x02}));
    EXPECT_EQ(parts_.dma->channel(1).mode, 0x45) << "single transfers to memory";
    // The status word reads FFFFh while a block is recording.
    EXPECT_EQ(status_, 0xFFFF);
    // 720 bytes at 8000 Hz (time constant 131) take 90 ms.
    run_for(89 * pc::kMillisecond);
    EXPECT_EQ(status_, 0xFFFF);
    // 91 ms is past the 90 ms the block needs.
    run_for(2 * pc::kMillisecond);
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(tone.frames_read, 720u);
    // Unsigned silence is 128, and the tone is at zero phase at byte 0.
    EXPECT_EQ(buffer[0], 128);
    // Amplitude 0.5 gives a spread near 127.
    EXPECT_NEAR(*std::max_element(buffer, buffer + 720) - *std::min_element(buffer, buffer + 720),
                127, 3);

    // Function 8 ends a block early; function 9 puts the vector back and masks the IRQ.
    ASSERT_EQ(voice_input(buffer, 720, 8000), 0);
    run_for(30 * pc::kMillisecond);
    // Stopped at 30 ms: the status clears, input stops and channel 1 is masked.
    voice_stop();
    EXPECT_EQ(status_, 0);
    EXPECT_FALSE(parts_.card->input_running());
    EXPECT_TRUE(parts_.dma->channel(1).masked);
    voice_terminate();
    EXPECT_TRUE(machine().pic().mask(0) & (1 << 5));
    EXPECT_EQ(machine().vectors().get(0x0D), vector);
}

TEST_F(VoiceDriverTest, BlockAcrossADmaPageIsRecordedInTwoParts) {
    ToneSource tone(1000.0);
    machine().analogue_inputs().line = &tone;
    attach(Model::sb1);
    start_driver();
    // 292 bytes below 30000h and 428 above.
    std::uint8_t* buffer = real_pointer(0x2FED, 0xC);
    std::fill(buffer, buffer + 720, 0);
    // 720 bytes at 10 kHz take 72 ms. The first 292 bytes end at 29.2 ms, so at 40 ms the second
    // part is still running, and by 75 ms both are done.
    ASSERT_EQ(voice_input(buffer, 720, 10000), 0);
    run_for(40 * pc::kMillisecond);
    EXPECT_EQ(status_, 0xFFFF) << "the first part alone does not end the block";
    run_for(35 * pc::kMillisecond);
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(std::count(buffer, buffer + 720, 0), 0) << "every byte recorded";
    EXPECT_EQ(tone.frames_read, 720u);
}

TEST_F(VoiceDriverTest, RefusalsAndFailures) {
    attach(Model::sbpro);
    std::uint8_t* buffer = real_pointer(0x2000, 0);
    std::uint8_t host_memory[720];
    // A request before voice_initialise is refused.
    EXPECT_NE(voice_input(buffer, 720, 8000), 0) << "not initialised";
    voice_set_port(0x220);
    // IRQ 4 is not one the driver accepts.
    voice_set_irq(4);
    EXPECT_NE(voice_initialise(), 0) << "an IRQ the driver cannot use";
    voice_set_port(0x240);
    voice_set_irq(5);
    EXPECT_NE(voice_initialise(), 0) << "no DSP there";
    start_driver();
    // A rate of 3900 Hz is refused, where 8000 is accepted.
    EXPECT_NE(voice_input(buffer, 720, 3900), 0);
    EXPECT_NE(voice_input(host_memory, 720, 8000), 0);
    EXPECT_NE(voice_input(nullptr, 720, 8000), 0);
    // No refused request started a block, so the status stays 0.
    EXPECT_EQ(status_, 0);
}

}  // namespace
