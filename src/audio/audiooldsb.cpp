/*
 * Drives an old Sound Blaster through a resident voice driver. oldsb_init takes port, IRQ and DMA
 * from the settings, lets the BLASTER variable override them, probes the card, opens the voice
 * driver, allocates the 720-byte record buffer and only then fills audio_driver. Each fetch waits
 * for the voice driver's status word to reach zero, copies two 320-byte stretches of the mono
 * recording into the two channels and starts the next input. Mixer levels go straight to the mixer
 * registers at port+4 and port+5, and oldsb.opened keeps oldsb_stop from releasing anything twice.
 */
#include "audio/audiooldsb.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "audio/audio.h"
#include "audio/audiosbp.h"
#include "config/settings.h"
#include "pc/machine/services.h"
#include "pc/sound/voice_driver.h"
#include "screens/screens.h"

OldSbState oldsb;

namespace {

// Rounded up to whole paragraphs: 720 bytes give (720 + 15) / 16 = 45.
constexpr std::uint16_t kBufferParagraphs = (kOldSbBlockLength + 15) / 16;
constexpr int kCopyStart = 7;
constexpr int kMixerIndex = 0x4, kMixerData = 0x5;

// The register number must reach the index port before the data port is read or written.
std::uint8_t mixer_read(std::uint8_t reg) {
    outp(static_cast<std::uint16_t>(oldsb.port + kMixerIndex), reg);
    return inp(static_cast<std::uint16_t>(oldsb.port + kMixerData));
}

void mixer_write(std::uint8_t reg, std::uint8_t value) {
    outp(static_cast<std::uint16_t>(oldsb.port + kMixerIndex), reg);
    outp(static_cast<std::uint16_t>(oldsb.port + kMixerData), value);
}

// The SB Pro mixer register of a channel, 0 for none.
std::uint8_t mixer_register(int channel) {
    switch (channel) {
        case mixer_master:
            return 0x22;
        case mixer_line:
            return 0x2E;
        case mixer_cd:
            return 0x28;
        case mixer_mic:
            return 0x0A;
        default:
            return 0;
    }
}

// Where the "Unknown BLASTER option" lines go: the rows below the start-up panel that the
// driver's own lines leave free, three messages to a row. A message per token on the lines
// that follow would push the driver's lines off the bottom and scroll the panel.
constexpr int kMessageRows[] = {22, 24};
constexpr int kMessagesPerRow = 3;
constexpr int kMessageWidth = 26;
// 3 x 2 = 6 message slots; unknown tokens past the sixth are neither kept nor shown.
constexpr int kMessageSlots = kMessagesPerRow * static_cast<int>(std::size(kMessageRows));

// Shows the messages for the unknown tokens' letters and puts the cursor back.
void show_unknown_options(const char* letters, int count) {
    if (count == 0)
        return;
    pc::Registers registers;
    // BIOS function 3 returns the cursor in DX (row in the high byte, column in the low), which is
    // put back after the messages.
    registers.ax = 0x0300;  // read the cursor position
    registers.bx = 0;
    int86(0x10, registers);
    for (int i = 0; i < count && i < kMessageSlots; ++i) {
        // Example: the fifth message (i = 4) goes to column 26 of row 24.
        text_goto((i % kMessagesPerRow) * kMessageWidth, kMessageRows[i / kMessagesPerRow]);
        cprintf("Unknown BLASTER option %c", letters[i]);
    }
    bios_set_cursor(static_cast<std::uint8_t>(registers.dx & 0xFF),
                    static_cast<std::uint8_t>(registers.dx >> 8));
}

void read_blaster() {
    const char* blaster = dos_getenv("BLASTER");
    if (blaster == nullptr)
        return;
    char copy[128];
    // strtok writes into its buffer, so it works on a copy cut to 127 characters.
    std::strncpy(copy, blaster, sizeof copy - 1);
    copy[sizeof copy - 1] = '\0';
    char unknown[kMessageSlots];
    int unknown_count = 0;
    for (char* token = std::strtok(copy, " \t"); token; token = std::strtok(nullptr, " \t")) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(token[0])));
        // The address is read in hexadecimal, the rest in decimal: "A220" gives 0x220, "I5" gives
        // 5; a token without digits gives 0.
        const auto value =
            static_cast<std::int16_t>(std::strtol(token + 1, nullptr, letter == 'A' ? 16 : 10));
        switch (letter) {
            case 'A':
                oldsb.port = value;
                break;
            case 'D':
                oldsb.dma = value;
                break;
            case 'I':
                sbp.irq = value;
                break;
            // The type token is accepted and ignored.
            case 'T':
                break;
            default:
                if (unknown_count < kMessageSlots)
                    unknown[unknown_count++] = token[0];
                break;
        }
    }
    show_unknown_options(unknown, unknown_count);
}

// The rates the voice driver records at: it refuses rates below 3,922 Hz (a time constant
// below 1), and the keys would wrap the rate past 65,535 to one it refuses.
constexpr std::uint16_t kMinRate = 4000, kMaxRate = 44100;

void start_voice_input() {
    clamp_sample_rate(kMinRate, kMaxRate);
    voice_speaker(0);
    voice_input(oldsb.record_buffer, kOldSbBlockLength, settings.sample_rate);
}

}  // namespace

int oldsb_init() {
    // Non-zero settings replace the defaults, but read_blaster runs afterwards, so a BLASTER token
    // for the same field wins.
    if (settings.audio_port)
        oldsb.port = settings.audio_port;
    if (settings.audio_irq)
        sbp.irq = settings.audio_irq;
    if (settings.audio_dma)
        oldsb.dma = settings.audio_dma;
    read_blaster();

    cprintf("\n\nGot Params....\n\n");
    voice_library_set_port(static_cast<std::uint16_t>(oldsb.port));

    // Returns -1 without a DSP and 1 without a detected IRQ; any non-zero result marks the card
    // unusable.
    if (!(voice_card_test() & kVoiceDspFound))
        return -1;
    if (voice_detect_irq() == 0)
        return 1;
    cprintf("\n\nA%x I%d D%d\n", oldsb.port, sbp.irq, oldsb.dma);

    voice_set_port(voice_library_port());
    voice_set_irq(voice_library_irq());
    if (voice_initialise() != 0) {
        cprintf("Failed to init driver\n");
        return 1;
    }
    // The voice driver writes this word while recording; oldsb_fetch polls it.
    voice_set_status_address(&oldsb.status);

    std::uint16_t largest = 0;
    const std::uint16_t segment = dos_allocate(kBufferParagraphs, &largest);
    if (segment == 0) {
        // The voice driver is shut down before -2 is returned.
        voice_terminate();
        return -2;
    }
    oldsb.buffer_segment = segment;
    oldsb.record_buffer = real_pointer(segment, 0);
    oldsb.opened = 1;

    // Filled only on success, so a failed probe leaves audio_driver as it was.
    audio_driver = {oldsb_stop,      oldsb_start,      oldsb_fetch,       oldsb_get_level,
                    oldsb_set_level, oldsb_level_step, oldsb_select_input};
    return 0;
}

void oldsb_start() {
    oldsb_select_input(settings.source);
    start_voice_input();
    // Stores the rate after start_voice_input has clamped it into 4000..44100.
    last_rate = settings.sample_rate;
}

int oldsb_fetch(int /*wait*/) {
    if (oldsb.record_buffer == nullptr)
        return 0;
    while (oldsb.status != 0) {
        if (bios_key_ready())
            voice_stop();  // clears the status word: the block ends where it stands
        else
            pc_wait_event();
    }
    // Left channel from bytes 7..326, right from 327..646, all inside the 720-byte block.
    const std::uint8_t* raw = oldsb.record_buffer + kCopyStart;
    for (int k = 0; k < kBlockFrames; ++k) {
        sample_block[2 * k] = raw[k];
        sample_block[2 * k + 1] = raw[kBlockFrames + k];
    }
    oldsb.trigger_level = oldsb.record_buffer[kCopyStart];
    start_voice_input();
    return 1;
}

void oldsb_stop() {
    if (!oldsb.opened)
        return;
    voice_stop();
    dos_free(oldsb.buffer_segment);
    oldsb.buffer_segment = 0;
    oldsb.record_buffer = nullptr;
    voice_speaker(0);
    voice_terminate();
    oldsb.opened = 0;
}

int oldsb_get_level(int channel) {
    const std::uint8_t reg = mixer_register(channel);
    if (reg == 0)
        return 0;
    const std::uint8_t value = mixer_read(reg);
    // The two nibbles are averaged and scaled: 0xF9 gives (9 + 15) / 2 = 12, returned as 192.
    return ((value & 0x0F) + value / 16) / 2 * 16;
}

void oldsb_set_level(int channel, int level) {
    const std::uint8_t reg = mixer_register(channel);
    if (reg == 0)
        return;
    level = level < 0 ? 0 : (level > 255 ? 255 : level);
    if (channel == mixer_mic)
        mixer_write(reg, static_cast<std::uint8_t>(((level / 16) + (level & 0xF0)) / 2));
    else
        mixer_write(reg, static_cast<std::uint8_t>((level / 16) * 17));
}

int oldsb_level_step(int channel) {
    return channel == mixer_mic ? 64 : 32;
}

void oldsb_select_input(int source) {
    // CD and mic each have their own value; line and any other source share the third.
    const std::uint8_t value = source == input_cd ? 0x13 : source == input_mic ? 0x11 : 0x17;
    mixer_write(0x0C, value);
}

void reset_audiooldsb() {
    oldsb = OldSbState{};
}
