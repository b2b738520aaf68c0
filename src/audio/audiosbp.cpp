// The Sound Blaster driver: its entries in the driver table, and the probe that reads BLASTER,
// opens the card and starts recording.

#include "audio/audiosbp.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "audio/audio.h"
#include "audio/audiosbp_io.h"
#include "audio/trigger.h"
#include "config/settings.h"
#include "pc/machine/services.h"
#include "screens/screens.h"

// One row per DSP major version, picked through caps(); row 0, all zero, covers dsp_major 0 when
// no version was read. Only rows 3 and 4 have stereo input, so only those cards start in stereo.
const SbCaps sb_caps[5] = {
    {0, 0, 0, 0, 0, 0, 0},
    {4000, 11111, 0, 22222, 0, 0, 0},
    {4000, 15151, 0, 45454, 0, 0, 0},
    {4000, 45454, 22727, 45454, 22727, 0, 0},
    {4000, 45454, 45454, 45454, 45454, 45454, 1},
};

SbState sbp;

using namespace sbp_io;

namespace {

constexpr int kBlockCount = 2;
constexpr std::size_t kVoiceBufferSize = 2 * DMA_BLOCK_LEN;

const SbCaps& caps() {
    // Majors above 4 share row 4; dsp_major comes from an unsigned version / 100, so it is never
    // negative.
    return sb_caps[sbp.dsp_major > 4 ? 4 : sbp.dsp_major];
}

void apply_start() {
    mask_dma8();
    dsp_reset();
    // Stereo is settled before the input is chosen because sbp_select_input writes different
    // registers for stereo and mono on version 4 cards.
    if (settings.stereo && caps().max_stereo_in == 0)
        settings.stereo = 0;
    sbp_select_input(settings.source);
    // Clamped to the mode's range: stereo 44100 on a version 3 card becomes 22727.
    const std::uint16_t max_rate = settings.stereo ? caps().max_stereo_in : caps().max_mono_in;
    if (settings.sample_rate > max_rate)
        settings.sample_rate = max_rate;
    if (settings.sample_rate < caps().min_rate)
        settings.sample_rate = caps().min_rate;
    sbp.actual_rate = dsp_set_record(settings.sample_rate, settings.stereo, 8, 0);
    // A refused rate falls back to mono 11111, which dsp_set_record accepts from version 1 up; a
    // refusal of that too is fatal.
    if (sbp.actual_rate == 0) {
        sbp.actual_rate = dsp_set_record(11111, 0, 8, 0);
        if (sbp.actual_rate == 0) {
            assertion_failed("(actual_rate = dsp_set_record(11111,0,8,0))", "audiosbp", 89);
        }
    }
    actual_rate = sbp.actual_rate;
    // These are the clamped requests, not the card's rate, so sbp_fetch re-applies only when the
    // settings themselves change.
    sbp.applied_rate = settings.sample_rate;
    sbp.applied_stereo = settings.stereo;
}

// Mixer register of each channel: SB Pro (versions up to 3) and SB16 (version 4).
constexpr std::uint8_t kProRegister[11] = {0x22, 0x04, 0x26, 0x2E, 0x28, 0, 0, 0, 0, 0x0A, 0};
constexpr std::uint8_t kSb16Register[11] = {0x30, 0x32, 0x34, 0x38, 0x36, 0x41,
                                            0x44, 0x46, 0x3F, 0x3A, 0x3B};

// 0 means no register: out-of-range channels, and on SB Pro channels 5 to 8 and 10; get and set
// then do nothing.
std::uint8_t mixer_register(int channel) {
    if (channel < 0 || channel > 10)
        return 0;
    return sbp.dsp_major >= 4 ? kSb16Register[channel] : kProRegister[channel];
}

}  // namespace

// Driver table entries

void sbp_stop() {
    // card_ok is cleared by any timed-out DSP read or write, so a card that stopped answering is
    // not reset; the buffer is freed anyway, and sbp_fetch then returns 0.
    if (sbp.card_ok) {
        dsp_reset();
        sb_close();
    }
    std::free(sbp.voice_buffer);
    sbp.voice_buffer = nullptr;
}

void sbp_start() {
    apply_start();
}

int sbp_trigger(const std::uint8_t* raw, int stereo) {
    // From byte 6 (also the first "previous" value), 15 positions, channel 0 only.
    const TriggerSearch search{6, stereo ? 2 : 1, 15};
    const int start =
        trigger_start(raw, kVoiceBufferSize, search, raw[search.first], sbp.trigger_level);
    // The byte found becomes the level handed to the next search.
    sbp.trigger_level = raw[start];
    return start;
}

int sbp_fetch(int wait) {
    if (sbp.voice_buffer == nullptr)
        return 0;
    if (settings.sample_rate != sbp.applied_rate || settings.stereo != sbp.applied_stereo) {
        apply_start();
    }
    // sb_record gives 0 or 1 after copying a block, 2 while no block is full and 3 right after
    // starting, so a result above 1 means nothing new was copied.
    while (sb_record(sbp.voice_buffer) > 1) {
        if (!wait) {
            skip_wait = 0;
            return 0;
        }
        if (bios_key_ready())
            break;  // hand over the buffer as it stands
        pc_wait_event();
    }
    // sbp.stereo is what dsp_set_record actually set, which is mono after the 11111 fallback even
    // if the settings ask for stereo.
    const int stereo = sbp.stereo;
    const int start = sbp_trigger(sbp.voice_buffer, stereo);
    const std::uint8_t* raw = sbp.voice_buffer + start;
    if (stereo) {
        for (int k = 0; k < kBlockFrames * 2; ++k)
            sample_block[k] = raw[k];
    } else {
        // Slot 2k takes byte k and slot 2k + 1 takes byte kBlockFrames + k, so slots 0 and 1 hold
        // raw[0] and raw[kBlockFrames].
        for (int k = 0; k < kBlockFrames; ++k) {
            sample_block[2 * k] = raw[k];
            sample_block[2 * k + 1] = raw[kBlockFrames + k];
        }
    }
    return 1;
}

int sbp_get_level(int channel) {
    const std::uint8_t reg = mixer_register(channel);
    if (reg == 0)
        return 0;
    int left = 0, right = 0;
    if (sbp.dsp_major >= 4) {
        left = mixer_read(reg);
        right = channel <= 8 ? mixer_read(static_cast<std::uint8_t>(reg + 1)) : left;
        if (channel > 8)
            return left;
    } else {
        // One byte holds left in the high nibble and right in the low one, both scaled to 0..240:
        // 0xC8 gives 192 and 128, averaged to 160.
        const std::uint8_t value = mixer_read(reg);
        left = value & 0xF0;
        right = (value & 0x0F) * 16;
        if (channel > 8) {
            // On SB Pro only channel 9 has a register above 8, so this path takes its low nibble,
            // doubled for the microphone and capped at 255.
            const int level = channel == mixer_mic ? right * 2 : right;
            return level > 255 ? 255 : level;
        }
    }
    return (left + right) / 2;
}

void sbp_set_level(int channel, int level) {
    const std::uint8_t reg = mixer_register(channel);
    if (reg == 0)
        return;
    level = level < 0 ? 0 : (level > 255 ? 255 : level);
    if (sbp.dsp_major >= 4) {
        mixer_write(reg, static_cast<std::uint8_t>(level));
        if (channel <= 8)
            mixer_write(static_cast<std::uint8_t>(reg + 1), static_cast<std::uint8_t>(level));
        return;
    }
    if (channel == mixer_mic) {
        const std::uint8_t value = mixer_read(reg);
        // Keeps the register's high nibble and puts half the level in the low one: 255 becomes 7.
        mixer_write(reg, static_cast<std::uint8_t>((value & 0xF0) | ((level / 2) / 16)));
    } else {
        // Both nibbles get the level's high nibble: 200 is written as 0xCC and reads back as 192.
        mixer_write(reg, static_cast<std::uint8_t>((level & 0xF0) + level / 16));
    }
}

int sbp_level_step(int channel) {
    if (sbp.dsp_major >= 4) {
        if (channel == 5 || channel == 8 || channel == 10)
            return 64;
        if (channel == 6 || channel == 7)
            return 16;
        return 8;
    }
    return channel == mixer_mic ? 64 : 32;
}

void sbp_select_input(int source) {
    // Out-of-range sources become input_cd, and the tables below are indexed by the source itself;
    // versions 1 and 2 get no mixer write at all.
    if (source < input_cd || source > input_mic)
        source = input_cd;
    if (sbp.dsp_major == 3) {
        static constexpr std::uint8_t kBits[3] = {0x02, 0x06, 0x00};  // cd 01, line 11, mic 00
        const std::uint8_t value = mixer_read(0x0C);
        mixer_write(0x0C, static_cast<std::uint8_t>((value & ~0x06) | 0x20 | kBits[source]));
    } else if (sbp.dsp_major >= 4) {
        if (settings.stereo) {
            static constexpr std::uint8_t kLeft[3] = {0x04, 0x10, 0x01};
            static constexpr std::uint8_t kRight[3] = {0x02, 0x08, 0x01};
            mixer_write(0x3D, kLeft[source]);
            mixer_write(0x3E, kRight[source]);
        } else {
            // Mono writes the union of the two stereo masks to both registers, e.g. 0x06 from 0x04
            // and 0x02 for the first source.
            static constexpr std::uint8_t kBoth[3] = {0x06, 0x18, 0x01};
            mixer_write(0x3E, kBoth[source]);
            mixer_write(0x3D, kBoth[source]);
        }
    }
}

// Probe

void read_blaster(int& base, int& dma8, int& irq, int& dma16) {
    const char* blaster = dos_getenv("BLASTER");
    if (blaster == nullptr)
        return;
    char copy[128];
    std::strncpy(copy, blaster, sizeof copy - 1);
    copy[sizeof copy - 1] = '\0';
    // strtok writes into its string, hence the local copy, cut at 127 characters. A is hex and the
    // rest decimal, in either case: "A220 I7 D1 H5 T6" sets 0x220, 7, 1 and 5 and ignores T6; a
    // known letter without digits sets 0.
    for (char* token = std::strtok(copy, " \t"); token; token = std::strtok(nullptr, " \t")) {
        const int base_of = std::toupper(static_cast<unsigned char>(token[0])) == 'A' ? 16 : 10;
        const long value = std::strtol(token + 1, nullptr, base_of);
        switch (std::toupper(static_cast<unsigned char>(token[0]))) {
            case 'A':
                base = static_cast<int>(value);
                break;
            case 'D':
                dma8 = static_cast<int>(value);
                break;
            case 'I':
                irq = static_cast<int>(value);
                break;
            case 'H':
                dma16 = static_cast<int>(value);
                break;
            default:
                break;
        }
    }
}

int sbpro_init() {
    int base = 0x220, irq = 5, dma8 = 1, dma16 = 5;
    if (settings.audio_port)
        base = static_cast<std::uint16_t>(settings.audio_port);  // ports from 8000h up too
    if (settings.audio_irq)
        irq = settings.audio_irq;
    if (settings.audio_dma)
        dma8 = settings.audio_dma;
    if (settings.audio_dma16)
        dma16 = settings.audio_dma16;
    read_blaster(base, dma8, irq, dma16);

    text_goto(23, 17);
    cprintf("%x", static_cast<unsigned>(base) & 0xFFFFu);  // a port is 16 bits wide
    text_goto(33, 17);
    cprintf("%d", dma8);
    text_goto(42, 17);
    cprintf("%d", irq);

    // sb_open returns the DSP major version, or 0 on failure, so 1 here means no card was opened.
    if (sb_open(base, dma8, irq, dma16, DMA_BLOCK_LEN, kBlockCount) == 0)
        return 1;
    const SbCaps& c = caps();
    // The card starts in its best input mode: version 3 records stereo at 22727 Hz, version 2 mono
    // at 15151 Hz.
    if (c.max_stereo_in != 0) {
        settings.sample_rate = c.max_stereo_in;
        settings.stereo = 1;
    } else {
        settings.sample_rate = c.max_mono_in;
        settings.stereo = 0;
    }
    if (sbp.voice_buffer == nullptr) {
        sbp.voice_buffer = static_cast<std::uint8_t*>(std::calloc(kVoiceBufferSize, 1));
    }
    if (sbp.voice_buffer == nullptr)
        assertion_failed("voice_buffer != NULL", "audiosbp", 269);
    // Installed only once the card is open and the voice buffer exists.
    audio_driver = {sbp_stop,      sbp_start,      sbp_fetch,       sbp_get_level,
                    sbp_set_level, sbp_level_step, sbp_select_input};
    return 0;
}

void reset_audiosbp() {
    std::free(sbp.voice_buffer);
    sbp = SbState{};
}
