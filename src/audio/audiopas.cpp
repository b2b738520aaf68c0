#include "audio/audiopas.h"

#include "audio/audio.h"
#include "config/settings.h"
#include "pc/machine/services.h"
#include "pc/sound/pas_kit.h"

PasState pas;

namespace {

constexpr std::uint16_t kBufferParagraphs = kPasBlockLength / 16;
constexpr int kCopyStart = 7;
constexpr int kInputMixer = 0x40;

// The two places of a mixer channel: a channel of mixer 0x40 or a volume index.
struct Place {
    bool volume;  // a volume index rather than a mixer channel
    int number;
};
struct ChannelPlaces {
    Place read[2];
    int writes;  // how many of the places a level is written to
};

ChannelPlaces places(int channel) {
    switch (channel) {
        case mixer_master:
            return {{{true, 4}, {true, 5}}, 2};
        case mixer_line:
            return {{{false, 6}, {false, 13}}, 2};
        case mixer_cd:
            return {{{false, 0}, {false, 15}}, 2};
        case mixer_treble:
            return {{{true, 3}, {true, 3}}, 1};
        case mixer_bass:
            return {{{true, 2}, {true, 2}}, 1};
        case mixer_mic:
            return {{{false, 5}, {false, 12}}, 2};
        default:
            return {{{true, 3}, {true, 3}}, 0};
    }
}

int read_place(const Place& place) {
    return place.volume ? pas_read_volume(place.number) : pas_read_mixer(kInputMixer, place.number);
}

void write_place(const Place& place, int level) {
    if (place.volume)
        pas_write_volume(level, place.number);
    else
        pas_write_mixer(level, kInputMixer, place.number);
}

// The rates the card records at. The rate keys change only the requested rate on this card,
// but it is kept in this range as on the others.
constexpr std::uint16_t kMinRate = 4000, kMaxRate = 44100;

}  // namespace

int pas_init() {
    if (pas_hardware_version(0) == -1)
        return -1;
    pas_set_block_size(kPasBlockLength);
    pas_save_mixer();
    std::uint16_t largest = 0;
    const std::uint16_t segment = dos_allocate(kBufferParagraphs, &largest);
    if (segment == 0)
        return -2;
    if (pas_open_pcm(-1, -1, 4, 4) != 0) {
        dos_free(segment);  // not kept for a card that is not used
        return -3;
    }
    pas.buffer_segment = segment;
    pas.record_buffer = real_pointer(segment, 0);
    clamp_sample_rate(kMinRate, kMaxRate);
    pas_set_pcm_state(settings.sample_rate, settings.stereo, 0, 8);
    pas.opened = 1;

    audio_driver = {pas_stop,      pas_start,      pas_fetch,       pas_get_level,
                    pas_set_level, pas_level_step, pas_select_input};
    return 0;
}

void pas_start() {
    pas_select_input(settings.source);
    clamp_sample_rate(kMinRate, kMaxRate);
    last_rate = settings.sample_rate;
    pas_set_pcm_state(settings.sample_rate, settings.stereo, 0, 8);
    pas_start_block_input();
    pas_continue_block_input(pas.record_buffer);
}

int pas_fetch(int /*wait*/) {
    if (pas.record_buffer == nullptr)
        return 0;
    clamp_sample_rate(kMinRate, kMaxRate);
    while (!pas_continue_block_input(pas.record_buffer)) {
        if (bios_key_ready()) {
            // The kit delivers nothing after a stop: hand over the buffer as it stands.
            pas_stop_block_transfer();
            break;
        }
        pc_wait_event();
    }
    const std::uint8_t* raw = pas.record_buffer + kCopyStart;
    for (int k = 0; k < kBlockFrames; ++k) {
        sample_block[2 * k] = raw[k];
        sample_block[2 * k + 1] = raw[kBlockFrames + k];
    }
    pas.trigger_level = pas.record_buffer[kCopyStart];
    pas_start_block_input();
    pas_continue_block_input(pas.record_buffer);
    return 1;
}

void pas_stop() {
    if (!pas.opened)
        return;
    pas_close_pcm();
    pas_restore_mixer();
    dos_free(pas.buffer_segment);
    pas.buffer_segment = 0;
    pas.record_buffer = nullptr;
    pas.opened = 0;
}

int pas_get_level(int channel) {
    const ChannelPlaces p = places(channel);
    const int a = read_place(p.read[0]);
    const int b = read_place(p.read[1]);
    return ((a + b) / 2) * 16;
}

// Levels 0..255 become the kit's 0..15.
void pas_set_level(int channel, int level) {
    const ChannelPlaces p = places(channel);
    const int kit_level = (level < 0 ? 0 : (level > 255 ? 255 : level)) / 16;
    for (int i = 0; i < p.writes; ++i)
        write_place(p.read[i], kit_level);
}

int pas_level_step(int channel) {
    return channel == mixer_mic ? 64 : 32;
}

void pas_select_input(int /*input_source*/) {}

void reset_audiopas() {
    pas = PasState{};
}
