// The DSP side of the Sound Blaster driver: handshakes with time limits, reset, and the
// rate and format of recording.

#include "audio/audiosbp.h"

#include "audio/audiosbp_io.h"
#include "pc/machine/services.h"
#include "platform/pc_services.h"

namespace sbp_io {

namespace {

// Polls the write status until the DSP is ready, at most limit - 1 polls.
void wait_write_ready(std::uint16_t limit) {
    // With the default limit 5000 this is at most 4999 polls; a limit below 2 polls not at all and
    // counts as a timeout.
    for (unsigned polls = 1; polls < limit; ++polls) {
        if ((inp(port(kWriteData)) & 0x80) == 0) {
            sbp.card_ok = 1;
            return;
        }
    }
    sbp.card_ok = 0;
}

}  // namespace

// The signed field plus offset is cut back to 16 bits, so a base from 8000h up still addresses the
// port it was given.
std::uint16_t port(int offset) {
    return static_cast<std::uint16_t>(sbp.port + offset);
}

void settle() {
    delay_ms(50);
}

void dsp_write_limit(std::uint8_t value, std::uint16_t limit) {
    wait_write_ready(limit);
    inp(port(kReadData));  // discard a stale byte
    wait_write_ready(limit);
    // The byte is written even after a timed-out wait; only card_ok records the failure.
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
    // Read even after a timeout, in which case card_ok stays 0.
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

}  // namespace sbp_io

using namespace sbp_io;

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
    // Up to 100 reads wait for 0xAA; without it the result is 0, which sb_open treats as no card.
    for (int i = 0; i < 100 && !ready; ++i) {
        inp(port(kReadStatus));
        ready = inp(port(kReadData)) == 0xAA;
    }
    if (!ready)
        return 0;
    // Asked only while version is 0: up to ten reads skip leftover 0xAA bytes, the first with the
    // long limit 65535; if only 0xAA comes, version and dsp_major stay 0. Version 4.05 is stored
    // as 405.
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
        // On SB16 only rates near 44100, 22050 and 11025 are snapped and sent exactly: 22100
        // becomes 22050 with code 2; others fall through to a time constant.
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
        // Both give about 256 - 1000000 / rate; for 22222 on version 2, 256000000 / 22222 = 11520
        // and (65536 - 11520) >> 8 = 211.
        tc = static_cast<std::uint8_t>((65536u - 256'000'000u / *rate) >> 8);
        sbp.high_speed = 1;
    } else {
        tc = static_cast<std::uint8_t>((256u - 1'000'000u / *rate) & 0xFF);
        sbp.high_speed = 0;
    }
    // The rates of tc and tc + 1 are compared with the request and the nearer one kept: 22222 and
    // 22727 for tc 211, so 22222 stays.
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
    // These version checks return before 0xD0 is sent; the later rejections come after it, after
    // the ring reset and after actual_rate is set to 0.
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
    // SB Pro stereo runs at twice the rate and halves the result: stereo 22727 sets 45454, time
    // constant 234, and returns 22727.
    const std::uint32_t effective = (stereo && sbp.dsp_major == 3) ? 2u * rate : rate;
    if (effective > 45454)
        return 0;

    actual = static_cast<std::uint16_t>(effective);
    dsp_set_rate(&actual);
    if (sbp.dsp_major == 3) {
        const std::uint8_t output = mixer_read(0x0E);
        // Bit 0x02 is cleared first, then written with the stereo choice; the other bits are kept.
        mixer_write(0x0E, output & ~0x02);
        mixer_write(0x0E, static_cast<std::uint8_t>((output & ~0x02) | (stereo ? 0x02 : 0)));
        if (stereo)
            actual = static_cast<std::uint16_t>(actual / 2);
    }
    sbp.actual_rate = actual;
    sbp.sample_bits = static_cast<std::int16_t>(bits);
    sbp.stereo = stereo ? 1 : 0;
    disable();
    // idle 1 makes the next sb_record call start the transfer with these settings.
    sbp.idle = 1;
    sbp.ring_filled = 0;
    enable();
    return actual;
}
