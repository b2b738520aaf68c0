#include "audio/audiosbp.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "audio/audio.h"
#include "audio/trigger.h"
#include "config/settings.h"
#include "pc/machine/services.h"
#include "platform/pc_services.h"
#include "screens/screens.h"

const SbCaps sb_caps[5] = {
    {0, 0, 0, 0, 0, 0, 0},
    {4000, 11111, 0, 22222, 0, 0, 0},
    {4000, 15151, 0, 45454, 0, 0, 0},
    {4000, 45454, 22727, 45454, 22727, 0, 0},
    {4000, 45454, 45454, 45454, 45454, 45454, 1},
};

SbState sbp;

namespace {

// Port offsets from the base.
constexpr int kMixerIndex = 0x4, kMixerData = 0x5, kReset = 0x6, kReadData = 0xA, kWriteData = 0xC,
              kReadStatus = 0xE;
constexpr int kBlockCount = 2;
constexpr std::size_t kVoiceBufferSize = 2 * DMA_BLOCK_LEN;
constexpr std::uint16_t kMaxTotal = 64000;
constexpr int kOverrunLimit = 16;

std::uint16_t port(int offset) {
    return static_cast<std::uint16_t>(sbp.port + offset);
}

const SbCaps& caps() {
    return sb_caps[sbp.dsp_major > 4 ? 4 : sbp.dsp_major];
}

// A delay of at least 50 ms after a DSP reset and a speaker change.
void settle() {
    delay_ms(50);
}

// Polls the write status until the DSP is ready, at most limit - 1 polls.
void wait_write_ready(std::uint16_t limit) {
    for (unsigned polls = 1; polls < limit; ++polls) {
        if ((inp(port(kWriteData)) & 0x80) == 0) {
            sbp.card_ok = 1;
            return;
        }
    }
    sbp.card_ok = 0;
}

void dsp_write_limit(std::uint8_t value, std::uint16_t limit) {
    wait_write_ready(limit);
    inp(port(kReadData));  // discard a stale byte
    wait_write_ready(limit);
    outp(port(kWriteData), value);
}

std::uint8_t dsp_read_limit(std::uint16_t limit) {
    sbp.card_ok = 0;
    for (unsigned polls = 1; polls < limit; ++polls) {
        if (inp(port(kReadStatus)) & 0x80) {
            sbp.card_ok = 1;
            break;
        }
    }
    return inp(port(kReadData));
}

std::uint8_t mixer_read(std::uint8_t reg) {
    outp(port(kMixerIndex), reg);
    return inp(port(kMixerData));
}

void mixer_write(std::uint8_t reg, std::uint8_t value) {
    outp(port(kMixerIndex), reg);
    outp(port(kMixerData), value);
}

void speaker_off() {
    if (sbp.speaker_on) {
        dsp_write(0xD3);
        sbp.speaker_on = 0;
    }
    settle();
}

// 8237 registers of the 8-bit channels 0-3.
constexpr std::uint16_t kDmaAddress[4] = {0x00, 0x02, 0x04, 0x06};
constexpr std::uint16_t kDmaCount[4] = {0x01, 0x03, 0x05, 0x07};
constexpr std::uint16_t kDmaPage[4] = {0x87, 0x83, 0x81, 0x82};
constexpr std::uint16_t kDmaMask8 = 0x0A, kDmaMode8 = 0x0B, kDmaFlipFlop8 = 0x0C;
constexpr std::uint16_t kDmaMask16 = 0xD4;

void mask_dma8() {
    if (sbp.dma8 >= 0 && sbp.dma8 <= 3)
        outp(kDmaMask8, static_cast<std::uint8_t>(4 | sbp.dma8));
}

void mask_dma16() {
    if (sbp.dma16 >= 5 && sbp.dma16 <= 7) {
        outp(kDmaMask16, static_cast<std::uint8_t>(4 | (sbp.dma16 - 4)));
    }
}

// Single transfers, auto-initialised, device to memory, over the whole ring.
void program_dma8() {
    if (sbp.dma8 < 0 || sbp.dma8 > 3)
        return;
    const int ch = sbp.dma8;
    const std::uint16_t count = static_cast<std::uint16_t>(sbp.total - 1);
    outp(kDmaMask8, static_cast<std::uint8_t>(4 | ch));
    outp(kDmaFlipFlop8, 0);
    outp(kDmaMode8, static_cast<std::uint8_t>(0x54 + ch));
    outp(kDmaAddress[ch], static_cast<std::uint8_t>(sbp.ring_linear & 0xFF));
    outp(kDmaAddress[ch], static_cast<std::uint8_t>((sbp.ring_linear >> 8) & 0xFF));
    outp(kDmaPage[ch], static_cast<std::uint8_t>(sbp.ring_linear >> 16));
    outp(kDmaCount[ch], static_cast<std::uint8_t>(count & 0xFF));
    outp(kDmaCount[ch], static_cast<std::uint8_t>(count >> 8));
    outp(kDmaMask8, static_cast<std::uint8_t>(ch));
}

bool irq_is_high() {
    return sbp.irq >= 8;
}

void end_of_interrupt() {
    if (irq_is_high())
        outp(0xA0, 0x20);
    outp(0x20, 0x20);
}

void acknowledge_handler(pc::Registers&) {
    inp(port(kReadStatus));
    end_of_interrupt();
}

void send_block_length() {
    const std::uint16_t n = static_cast<std::uint16_t>(sbp.block_length - 1);
    dsp_write(static_cast<std::uint8_t>(n & 0xFF));
    dsp_write(static_cast<std::uint8_t>(n >> 8));
}

// The DMA fills block `ring_write`; blocks `ring_read` onwards, `ring_filled` of them, are
// complete and unread. At a block end the DMA moves on to the next block, and so does
// `ring_write`, always by one. When that next block is the oldest unread one (all other
// blocks are full), that block is dropped by advancing `ring_read`, so the foreground never
// copies the block the DMA is writing.
void record_handler(pc::Registers&) {
    enable();
    inp(port(kReadStatus));
    bool gave_up = false;
    if (sbp.ring_filled >= sbp.block_count - 1) {
        ++sbp.overruns;
        ++sbp.lost_blocks;
        sbp.ring_read = static_cast<std::uint8_t>((sbp.ring_read + 1) % sbp.block_count);
        if (sbp.overruns > kOverrunLimit) {
            dsp_write(0xD0);
            mask_dma8();
            sbp.idle = 1;
            sbp.ring_read = sbp.ring_write = 0;
            sbp.ring_filled = 0;
            setvect(sbp.vector_number, acknowledge_handler);
            dsp_write(0xA0);
            gave_up = true;
        }
    } else {
        ++sbp.ring_filled;
    }
    if (!gave_up) {
        sbp.ring_write = static_cast<std::uint8_t>((sbp.ring_write + 1) % sbp.block_count);
        if (sbp.dsp_major < 4) {
            if (sbp.high_speed) {
                dsp_write(0x99);
            } else {
                dsp_write(0x24);
                send_block_length();
            }
        }
    }
    end_of_interrupt();
}

// Stops the controller from asking for an IRQ that nobody will service.
void mask_irq() {
    if (irq_is_high()) {
        outp(0xA1, static_cast<std::uint8_t>(inp(0xA1) | (1 << (sbp.irq - 8))));
    } else {
        outp(0x21, static_cast<std::uint8_t>(inp(0x21) | (1 << sbp.irq)));
    }
}

void unmask_irq() {
    if (irq_is_high()) {
        outp(0xA1, static_cast<std::uint8_t>(inp(0xA1) & ~(1 << (sbp.irq - 8))));
        outp(0x21, static_cast<std::uint8_t>(inp(0x21) & ~(1 << 2)));  // the cascade
    } else {
        outp(0x21, static_cast<std::uint8_t>(inp(0x21) & ~(1 << sbp.irq)));
    }
}

// Shrinks a DOS block in place (int 21h function 4Ah).
bool dos_shrink(std::uint16_t segment, std::uint16_t paragraphs) {
    std::uint16_t largest = 0;
    return dos_resize(segment, paragraphs, &largest);
}

[[noreturn]] void no_page_safe_ring() {
    cputs("Unable to allocate page-safe buffer\n");
    dos_exit(100);
}

bool crosses_page(std::uint16_t segment, std::uint16_t total) {
    const std::uint32_t linear = std::uint32_t{segment} << 4;
    return (linear & 0xFFFF) + total > 0xFFFF;
}

// total + 1 bytes within one 64 KiB physical page, or the program ends with code 100.
void allocate_ring() {
    const std::uint16_t paragraphs = static_cast<std::uint16_t>((sbp.total + 1 + 15) / 16);
    std::uint16_t largest = 0;
    std::uint16_t segment = dos_allocate(paragraphs, &largest);
    if (segment == 0)
        no_page_safe_ring();
    if (crosses_page(segment, sbp.total)) {
        // Keep the part below the boundary allocated so that the next block lands above it.
        const std::uint32_t linear = std::uint32_t{segment} << 4;
        const std::uint16_t below = static_cast<std::uint16_t>((0x10000 - (linear & 0xFFFF)) / 16);
        dos_shrink(segment, below);
        const std::uint16_t second = dos_allocate(paragraphs, &largest);
        dos_free(segment);
        if (second == 0 || crosses_page(second, sbp.total)) {
            if (second != 0)
                dos_free(second);
            no_page_safe_ring();
        }
        segment = second;
    }
    sbp.ring_segment = segment;
    sbp.ring_linear = std::uint32_t{segment} << 4;
}

void apply_start() {
    mask_dma8();
    dsp_reset();
    if (settings.stereo && caps().max_stereo_in == 0)
        settings.stereo = 0;
    sbp_select_input(settings.source);
    const std::uint16_t max_rate = settings.stereo ? caps().max_stereo_in : caps().max_mono_in;
    if (settings.sample_rate > max_rate)
        settings.sample_rate = max_rate;
    if (settings.sample_rate < caps().min_rate)
        settings.sample_rate = caps().min_rate;
    sbp.actual_rate = dsp_set_record(settings.sample_rate, settings.stereo, 8, 0);
    if (sbp.actual_rate == 0) {
        sbp.actual_rate = dsp_set_record(11111, 0, 8, 0);
        if (sbp.actual_rate == 0) {
            assertion_failed("(actual_rate = dsp_set_record(11111,0,8,0))", "audiosbp", 89);
        }
    }
    actual_rate = sbp.actual_rate;
    sbp.applied_rate = settings.sample_rate;
    sbp.applied_stereo = settings.stereo;
}

// Mixer register of each channel: SB Pro (versions up to 3) and SB16 (version 4).
constexpr std::uint8_t kProRegister[11] = {0x22, 0x04, 0x26, 0x2E, 0x28, 0, 0, 0, 0, 0x0A, 0};
constexpr std::uint8_t kSb16Register[11] = {0x30, 0x32, 0x34, 0x38, 0x36, 0x41,
                                            0x44, 0x46, 0x3F, 0x3A, 0x3B};

std::uint8_t mixer_register(int channel) {
    if (channel < 0 || channel > 10)
        return 0;
    return sbp.dsp_major >= 4 ? kSb16Register[channel] : kProRegister[channel];
}

}  // namespace

// ---------------------------------------------------------------------------------------
// DSP handshakes

void dsp_write(std::uint8_t value) {
    dsp_write_limit(value, sbp.wait_limit);
}

std::uint8_t dsp_read() {
    return dsp_read_limit(sbp.wait_limit);
}

int dsp_reset() {
    sbp.speaker_on = 0;
    outp(port(kReset), 1);
    settle();
    outp(port(kReset), 0);
    bool ready = false;
    for (int i = 0; i < 100 && !ready; ++i) {
        inp(port(kReadStatus));
        ready = inp(port(kReadData)) == 0xAA;
    }
    if (!ready)
        return 0;
    if (sbp.version == 0) {
        dsp_write(0xE1);
        std::uint8_t major = dsp_read_limit(65535);
        for (int i = 1; i < 10 && major == 0xAA; ++i)
            major = dsp_read();
        if (major != 0xAA) {
            const std::uint8_t minor = dsp_read();
            sbp.version_major = major;
            sbp.version_minor = minor;
            sbp.version = static_cast<std::uint16_t>(major * 100 + minor);
        }
    }
    sbp.dsp_major = static_cast<std::int16_t>(sbp.version / 100);
    return sbp.dsp_major;
}

// ---------------------------------------------------------------------------------------
// Rates

void dsp_set_rate(std::uint16_t* rate) {
    if (*rate == 0) {  // repeat the last rate command (after an SB16 reset)
        switch (sbp.rate_code) {
            case 1:
            case 2:
            case 3: {
                static constexpr std::uint16_t kExact[4] = {0, 44100, 22050, 11025};
                dsp_write(0x42);
                dsp_write(static_cast<std::uint8_t>(kExact[sbp.rate_code] >> 8));
                dsp_write(static_cast<std::uint8_t>(kExact[sbp.rate_code] & 0xFF));
                break;
            }
            default:
                dsp_write(0x40);
                dsp_write_limit(sbp.rate_code, static_cast<std::uint16_t>(sbp.wait_limit * 5));
                break;
        }
        return;
    }
    if (sbp.dsp_major >= 4) {
        std::uint8_t code = 0;
        if (*rate >= 44000 && *rate < 44700) {
            *rate = 44100;
            code = 1;
        } else if (*rate >= 22000 && *rate < 22120) {
            *rate = 22050;
            code = 2;
        } else if (*rate >= 11000 && *rate < 11080) {
            *rate = 11025;
            code = 3;
        }
        if (code != 0) {
            sbp.rate_code = code;
            dsp_write(0x42);
            dsp_write(static_cast<std::uint8_t>(*rate >> 8));
            dsp_write(static_cast<std::uint8_t>(*rate & 0xFF));
            return;
        }
    }
    std::uint8_t tc = 0;
    if (sbp.dsp_major >= 2) {
        tc = static_cast<std::uint8_t>((65536u - 256'000'000u / *rate) >> 8);
        sbp.high_speed = 1;
    } else {
        tc = static_cast<std::uint8_t>((256u - 1'000'000u / *rate) & 0xFF);
        sbp.high_speed = 0;
    }
    const std::uint16_t rate_a = static_cast<std::uint16_t>(1'000'000u / (256u - tc));
    if (tc < 255) {
        const std::uint16_t rate_b = static_cast<std::uint16_t>(1'000'000u / (255u - tc));
        const std::uint16_t above = static_cast<std::uint16_t>(rate_b - *rate);
        const std::uint16_t below = static_cast<std::uint16_t>(*rate - rate_a);
        if (above < below) {
            ++tc;
            *rate = rate_b;
        } else {
            *rate = rate_a;
        }
    } else {
        *rate = rate_a;
    }
    sbp.rate_code = tc;
    dsp_write(0x40);
    dsp_write_limit(tc, static_cast<std::uint16_t>(sbp.wait_limit * 5));
}

std::uint16_t dsp_set_record(std::uint16_t rate, int stereo, int bits, int is_signed) {
    if (sbp.dsp_major < 4)
        speaker_off();
    if (sbp.dsp_major == 2 && rate > 15151)
        return 0;
    if (sbp.dsp_major == 1 && rate > 11111)
        return 0;
    if (sbp.dsp_major < 1)
        return 0;

    dsp_write(0xD0);
    if (!sbp.idle)
        mask_dma8();
    disable();
    sbp.ring_read = sbp.ring_write = 0;
    enable();
    sbp.actual_rate = 0;
    std::uint16_t actual = 0;

    if (is_signed && sbp.dsp_major < 4)
        return 0;
    if (rate < 4000)
        return 0;
    if (stereo && sbp.dsp_major < 3)
        return 0;
    if (sbp.dsp_major < 4 && bits != 8)
        return 0;
    if (bits != 8 && bits != 16)
        return 0;
    if (sbp.dsp_major == 1 && rate > 22222)
        return 0;
    const std::uint32_t effective = (stereo && sbp.dsp_major == 3) ? 2u * rate : rate;
    if (effective > 45454)
        return 0;

    actual = static_cast<std::uint16_t>(effective);
    dsp_set_rate(&actual);
    if (sbp.dsp_major == 3) {
        const std::uint8_t output = mixer_read(0x0E);
        mixer_write(0x0E, output & ~0x02);
        mixer_write(0x0E, static_cast<std::uint8_t>((output & ~0x02) | (stereo ? 0x02 : 0)));
        if (stereo)
            actual = static_cast<std::uint16_t>(actual / 2);
    }
    sbp.actual_rate = actual;
    sbp.sample_bits = static_cast<std::int16_t>(bits);
    sbp.stereo = stereo ? 1 : 0;
    disable();
    sbp.idle = 1;
    sbp.ring_filled = 0;
    enable();
    return actual;
}

// ---------------------------------------------------------------------------------------
// Recording

int sb_record(std::uint8_t* destination) {
    if (destination == nullptr) {
        setvect(sbp.vector_number, acknowledge_handler);
        mask_dma8();
        if (sbp.dsp_major == 3)
            dsp_write(0xA0);
        return 4;
    }
    if (sbp.idle) {
        if (sbp.dsp_major < 4)
            speaker_off();
        if (sbp.dsp_major == 3) {
            std::uint8_t input = mixer_read(0x0C);
            if (sbp.stereo) {
                dsp_write(0xA8);
                input |= 0x20;
            } else {
                dsp_write(0xA0);
                input = sbp.actual_rate > 8000 ? (input | 0x20) : (input & ~0x20);
            }
            mixer_write(0x0E, mixer_read(0x0E) & ~0x02);
            mixer_write(0x0C, input);
        }
        disable();
        sbp.ring_read = sbp.ring_write = 0;
        sbp.ring_filled = 0;
        sbp.overruns = 0;
        sbp.idle = 0;
        enable();
        setvect(sbp.vector_number, record_handler);
        if (sbp.dsp_major >= 4) {
            dsp_reset();
            std::uint16_t again = 0;
            dsp_set_rate(&again);
            dsp_write(0xCE);
            dsp_write(static_cast<std::uint8_t>(sbp.stereo * 0x20));
            send_block_length();
        } else if (sbp.high_speed) {
            dsp_write(0x48);
            send_block_length();
            dsp_write(0x99);
        } else {
            dsp_write(0x24);
            send_block_length();
        }
        program_dma8();
        return 3;
    }
    if (sbp.ring_filled <= 0)
        return 2;
    std::memcpy(destination, sbp.block_table[sbp.ring_read], sbp.block_length);
    disable();
    sbp.ring_read = static_cast<std::uint8_t>((sbp.ring_read + 1) % sbp.block_count);
    --sbp.ring_filled;
    enable();
    if (sbp.overruns > 0) {
        sbp.overruns = 0;
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Open and close

int sb_open(int base, int dma8, int irq, int dma16, int block_length, int block_count) {
    if (irq == 2)
        irq = 9;
    if (sbp.ring_segment != 0 &&
        (block_count != sbp.block_count || block_length != sbp.block_length)) {
        return 0;
    }
    if (block_count < 2 || block_count > kSbMaxBlocks)
        return 0;
    if (block_length < 128 || block_length > 31774)
        return 0;
    block_length = (block_length + 3) & ~3;
    if (block_length * block_count > kMaxTotal)
        return 0;
    if (irq < 0 || irq > 15)
        return 0;

    sbp.port = static_cast<std::int16_t>(base);
    sbp.dma8 = static_cast<std::int16_t>(dma8);
    sbp.irq = static_cast<std::int16_t>(irq);
    sbp.dma16 = static_cast<std::int16_t>(dma16);
    sbp.block_length = static_cast<std::uint16_t>(block_length);
    sbp.block_count = static_cast<std::uint16_t>(block_count);
    sbp.total = static_cast<std::uint16_t>(block_length * block_count);

    if (dsp_reset() == 0)
        return 0;
    if (!sbp.exit_registered) {
        dos_atexit(sb_close);
        sbp.exit_registered = true;
    }
    if (sbp.ring_segment == 0)
        allocate_ring();
    std::uint8_t* const ring = real_pointer(sbp.ring_segment, 0);
    for (int i = 0; i < kSbMaxBlocks; ++i) {
        sbp.block_table[i] = i < block_count ? ring + i * block_length : nullptr;
    }
    sbp.vector_number = static_cast<std::uint8_t>(irq < 8 ? irq + 8 : irq + 0x68);
    if (!sbp.vector_saved) {
        sbp.saved_vector = getvect(sbp.vector_number);
        sbp.vector_saved = true;
    }
    setvect(sbp.vector_number, acknowledge_handler);
    disable();
    sbp.ring_read = sbp.ring_write = 0;
    sbp.ring_filled = 0;
    sbp.idle = 1;
    enable();
    unmask_irq();
    if (sbp.dsp_major < 4) {
        if (!sbp.speaker_on) {
            dsp_write(0xD1);
            sbp.speaker_on = 1;
        }
        settle();
    }
    sbp.card_ok = sbp.dsp_major;
    return sbp.dsp_major;
}

void sb_close() {
    if (!sbp.vector_saved)
        return;  // never opened, or closed already
    dsp_write(0xD0);
    mask_dma8();
    mask_dma16();
    dsp_reset();
    if (sbp.dsp_major <= 3)
        dsp_write(0xA0);
    disable();
    mask_irq();
    enable();
    setvect(sbp.vector_number, sbp.saved_vector);
    sbp.vector_saved = false;
    sbp.idle = 1;
}

// ---------------------------------------------------------------------------------------
// Driver table entries

void sbp_stop() {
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
    sbp.trigger_level = raw[start];
    return start;
}

int sbp_fetch(int wait) {
    if (sbp.voice_buffer == nullptr)
        return 0;
    if (settings.sample_rate != sbp.applied_rate || settings.stereo != sbp.applied_stereo) {
        apply_start();
    }
    while (sb_record(sbp.voice_buffer) > 1) {
        if (!wait) {
            skip_wait = 0;
            return 0;
        }
        if (bios_key_ready())
            break;  // hand over the buffer as it stands
        pc_wait_event();
    }
    const int stereo = sbp.stereo;
    const int start = sbp_trigger(sbp.voice_buffer, stereo);
    const std::uint8_t* raw = sbp.voice_buffer + start;
    if (stereo) {
        for (int k = 0; k < kBlockFrames * 2; ++k)
            sample_block[k] = raw[k];
    } else {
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
        const std::uint8_t value = mixer_read(reg);
        left = value & 0xF0;
        right = (value & 0x0F) * 16;
        if (channel > 8) {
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
        mixer_write(reg, static_cast<std::uint8_t>((value & 0xF0) | ((level / 2) / 16)));
    } else {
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
            static constexpr std::uint8_t kBoth[3] = {0x06, 0x18, 0x01};
            mixer_write(0x3E, kBoth[source]);
            mixer_write(0x3D, kBoth[source]);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Probe

void read_blaster(int& base, int& dma8, int& irq, int& dma16) {
    const char* blaster = dos_getenv("BLASTER");
    if (blaster == nullptr)
        return;
    char copy[128];
    std::strncpy(copy, blaster, sizeof copy - 1);
    copy[sizeof copy - 1] = '\0';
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

    if (sb_open(base, dma8, irq, dma16, DMA_BLOCK_LEN, kBlockCount) == 0)
        return 1;
    const SbCaps& c = caps();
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
    audio_driver = {sbp_stop,      sbp_start,      sbp_fetch,       sbp_get_level,
                    sbp_set_level, sbp_level_step, sbp_select_input};
    return 0;
}

void reset_audiosbp() {
    std::free(sbp.voice_buffer);
    sbp = SbState{};
}
