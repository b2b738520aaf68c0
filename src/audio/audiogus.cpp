#include "audio/audiogus.h"

#include <cctype>

#include "audio/audio.h"
#include "audio/trigger.h"
#include "config/settings.h"
#include "pc/machine/services.h"

GusState gus;

namespace {

constexpr int kVoices = 14;
constexpr std::uint16_t kMinRate = 4000, kMaxRate = 44100;
// 720 bytes plus a paragraph, so that a paragraph boundary with a whole block after it
// lies inside the allocation.
constexpr std::uint16_t kBufferParagraphs = (kGusBlockLength + 16) / 16;

// One numeric conversion: white space, an optional sign, digits of `base` (16 may start
// with 0x). False, with `p` where the field began, when no digit follows.
bool scan_field(const char*& p, unsigned base, std::uint16_t& out) {
    const char* s = p;
    while (std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    auto digit = [base](char c) -> int {
        const int lower = std::tolower(static_cast<unsigned char>(c));
        const int value = std::isdigit(lower)              ? lower - '0'
                          : (lower >= 'a' && lower <= 'f') ? lower - 'a' + 10
                                                           : 99;
        return value < static_cast<int>(base) ? value : -1;
    };
    if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && digit(s[2]) >= 0)
        s += 2;
    if (digit(*s) < 0)
        return false;
    std::uint32_t value = 0;
    for (; digit(*s) >= 0; ++s)
        value = (value * base + static_cast<std::uint32_t>(digit(*s))) & 0xFFFF;
    out = static_cast<std::uint16_t>(negative ? (0x10000 - value) & 0xFFFF : value);
    p = s;
    return true;
}

void no_mixer_set(int, int) {}
int no_mixer(int) {
    return 0;
}

// Asks the kit for the next block; a refusal ends Morvane.
void record_block() {
    gus.block_stereo = settings.stereo != 0;
    const int accepted = UltraRecordData(
        gus.record_buffer, static_cast<std::uint8_t>(2 * settings.stereo), kGusBlockLength, 0, 0);
    if (!accepted)
        assertion_failed("UltraRecordData(buffer,2*sample_stereo,bufsize,0,0)", "audiogus", 67);
}

}  // namespace

int parse_ultrasnd(const char* text, UltraCardConfig& config) {
    if (text == nullptr)
        return 0;
    std::uint16_t fields[5] = {config.base_port, static_cast<std::uint16_t>(config.dma1),
                               static_cast<std::uint16_t>(config.dma2),
                               static_cast<std::uint16_t>(config.irq1),
                               static_cast<std::uint16_t>(config.irq2)};
    const char* p = text;
    int read = 0;
    while (read < 5) {
        if (read > 0) {
            if (*p != ',')
                break;
            ++p;
        }
        if (!scan_field(p, read == 0 ? 16 : 10, fields[read]))
            break;
        ++read;
    }
    config.base_port = fields[0];
    config.dma1 = static_cast<std::int16_t>(fields[1]);
    config.dma2 = static_cast<std::int16_t>(fields[2]);
    config.irq1 = static_cast<std::int16_t>(fields[3]);
    config.irq2 = static_cast<std::int16_t>(fields[4]);
    return read;
}

int gus_init() {
    audio_driver = {gus_stop,     gus_start, gus_fetch,       no_mixer,
                    no_mixer_set, no_mixer,  gus_select_input};

    const char* ultrasnd = dos_getenv("ULTRASND");
    if (ultrasnd == nullptr)
        return -1;
    parse_ultrasnd(ultrasnd, gus.config);

    if (ultra_probe(gus.config.base_port) == kUltraFailure)
        return -1;
    if (ultra_open(gus.config, kVoices) == kUltraFailure)
        return 1;

    std::uint16_t largest = 0;
    const std::uint16_t segment = dos_allocate(kBufferParagraphs, &largest);
    if (segment == 0) {
        cputs("Failed to init driver\n");
        ultra_close();  // not left open for the cards probed after this one
        return -2;
    }
    gus.buffer_segment = segment;
    gus.record_buffer = real_pointer(segment, 0);  // a DOS block starts on a paragraph

    if (settings.source == input_line)
        ultra_line_in_on();
    else if (settings.source == input_mic)
        ultra_mic_in_on();
    return 0;
}

void gus_start() {
    ultra_set_record_frequency(settings.sample_rate);
    record_block();
}

int gus_fetch(int wait) {
    if (gus.record_buffer == nullptr)
        return 0;
    if (settings.sample_rate != actual_rate) {
        // A new rate: the block being recorded is taken as it stands.
        clamp_sample_rate(kMinRate, kMaxRate);
        actual_rate = settings.sample_rate;
        ultra_set_record_frequency(actual_rate);
    } else if (!wait) {
        if (ultra_recording())
            return 0;
    } else {
        while (ultra_recording() && !bios_key_ready())
            pc_wait_event();
    }

    const std::uint8_t* raw = gus.record_buffer;
    // In steps of 2, 15 positions; the value before the first is byte 6 read as signed,
    // later ones the bytes examined, read as unsigned. Mono starts at byte 7. The kit records
    // stereo left first, so a stereo block starts at byte 8: frames then begin on a left
    // sample, which becomes channel 0.
    const TriggerSearch search{gus.block_stereo ? 8 : 7, 2, 15};
    const int start = trigger_start(raw, kGusBlockLength, search, static_cast<std::int8_t>(raw[6]),
                                    gus.trigger_level);
    gus.trigger_level = static_cast<std::int8_t>(raw[start]);
    for (int k = 0; k < kBlockFrames * 2; ++k)
        sample_block[k] = static_cast<std::int16_t>(raw[start + k] ^ 0x80);

    record_block();
    return 1;
}

void gus_select_input(int source) {
    ultra_output_on();
    switch (source) {
        case input_cd:
            ultra_line_in_off();
            ultra_mic_in_off();
            break;
        case input_line:
            ultra_line_in_on();
            ultra_mic_in_off();
            break;
        case input_mic:
            ultra_line_in_off();
            ultra_mic_in_on();
            break;
        default:
            break;
    }
}

void gus_stop() {
    if (gus.buffer_segment != 0) {
        dos_free(gus.buffer_segment);
        gus.buffer_segment = 0;
        gus.record_buffer = nullptr;
    }
    ultra_close();
}

void reset_audiogus() {
    gus = GusState{};
}
