#include "host/sound/demo_tune.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace host {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kSixteenth = 0.125;  // seconds, at 120 beats a minute
constexpr double kEighth = 2 * kSixteenth;
constexpr int kSixteenthsPerBar = 16;
constexpr int kMelodyFirstBar = 4;
constexpr double kMasterGain = 2.5;

// A minor, F major, C major, G major: three chord notes (MIDI numbers) and the bass root.
constexpr std::array<std::array<int, 3>, 4> kChords = {
    {{57, 60, 64}, {57, 60, 65}, {55, 60, 64}, {55, 59, 62}}};
constexpr std::array<int, 4> kBassRoots = {45, 41, 36, 43};
// Chord notes of the arpeggio's sixteenths (3 is the lowest note an octave up).
constexpr std::array<int, 8> kArpeggio = {0, 1, 2, 3, 2, 1, 0, 1};

struct MelodyNote {
    int first_eighth;  // counted from the start of the melody's first bar
    int eighths;
    int midi;
};
constexpr std::array<MelodyNote, 17> kMelody = {{{0, 2, 76},
                                                 {2, 1, 72},
                                                 {3, 1, 74},
                                                 {4, 2, 76},
                                                 {6, 2, 79},
                                                 {8, 3, 77},
                                                 {11, 1, 76},
                                                 {12, 2, 72},
                                                 {14, 2, 69},
                                                 {16, 2, 67},
                                                 {18, 2, 72},
                                                 {20, 2, 76},
                                                 {22, 2, 74},
                                                 {24, 3, 74},
                                                 {27, 1, 71},
                                                 {28, 2, 67},
                                                 {30, 2, 69}}};

double hertz(int midi) {
    return 440.0 * std::exp2((midi - 69) / 12.0);
}

// A note's loudness `age` seconds after it starts: a short rise, an exponential fall with
// time constant `decay`, and a short fade before `length` so that no note ends in a click.
double envelope(double age, double length, double decay) {
    const double rise = std::min(1.0, age / 0.004);
    const double fade = std::clamp((length - age) / 0.01, 0.0, 1.0);
    return rise * fade * std::exp(-age / decay);
}

// White noise in -1 .. 1 from a sample number (a 32-bit integer hash).
double noise(std::uint64_t sample) {
    auto x = static_cast<std::uint32_t>(sample * 0x9E3779B1u);
    x ^= x >> 15;
    x *= 0x85EBCA77u;
    x ^= x >> 13;
    x *= 0xC2B2AE3Du;
    x ^= x >> 16;
    return x / 2147483648.0 - 1.0;
}

// A square-like pluck: odd harmonics.
double pluck(double age, int midi) {
    const double phase = kTwoPi * hertz(midi) * age;
    return std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5;
}

// A saw-like bass: the first four harmonics.
double bass(double age, int midi) {
    const double phase = kTwoPi * hertz(midi) * age;
    return std::sin(phase) + std::sin(2 * phase) / 2 + std::sin(3 * phase) / 3 +
           std::sin(4 * phase) / 4;
}

// A sine whose pitch falls from 160 Hz to 45 Hz.
double kick(double age) {
    constexpr double kLow = 45.0, kHigh = 160.0, kFall = 0.04;
    return std::sin(kTwoPi * (kLow * age + (kHigh - kLow) * kFall * (1 - std::exp(-age / kFall))));
}

// The melody's note at `seconds` into its bars, or 0 between notes.
double melody(double seconds) {
    for (const MelodyNote& note : kMelody) {
        const double start = note.first_eighth * kEighth;
        const double length = note.eighths * kEighth;
        if (seconds >= start && seconds < start + length) {
            const double age = seconds - start;
            // A little vibrato: the phase swings at 5 Hz.
            const double phase =
                kTwoPi * hertz(note.midi) * age + 0.15 * std::sin(kTwoPi * 5 * age);
            return (std::sin(phase) + 0.3 * std::sin(2 * phase)) * envelope(age, length, 0.6);
        }
    }
    return 0.0;
}

// The mix made as loud as a record: a soft limiter that keeps the peaks below full scale.
double master(double mix) {
    return 0.95 * std::tanh(kMasterGain * mix);
}

}  // namespace

StereoSample demo_tune_sample(std::uint64_t sample, std::uint32_t rate) {
    if (rate == 0) {
        return {};
    }
    sample %= std::uint64_t{kDemoTuneSeconds} * rate;
    const double t = static_cast<double>(sample) / rate;
    const int sixteenth = static_cast<int>(t / kSixteenth);
    const int bar = sixteenth / kSixteenthsPerBar;
    const int chord = bar % static_cast<int>(kChords.size());

    // The arpeggio moves between the left and the right on every sixteenth.
    const double arp_age = t - sixteenth * kSixteenth;
    const int arp_index = kArpeggio[sixteenth % kArpeggio.size()];
    const int arp_note = arp_index < 3 ? kChords[chord][arp_index] + 12 : kChords[chord][0] + 24;
    const double arp = 0.13 * pluck(arp_age, arp_note) * envelope(arp_age, kSixteenth, 0.08);
    const double arp_left = sixteenth % 2 == 0 ? 1.0 : 0.5;

    // The bass plays eighths, every other one an octave up.
    const int eighth = static_cast<int>(t / kEighth);
    const double bass_age = t - eighth * kEighth;
    const int bass_note = kBassRoots[chord] + (eighth % 2 == 0 ? 0 : 12);
    const double low = 0.16 * bass(bass_age, bass_note) * envelope(bass_age, kEighth, 0.25);

    // Kick on beats 1 and 3, snare on 2 and 4, hi-hat on the off-beats.
    const double kick_age = std::fmod(t, 1.0);
    const double drum = 0.42 * kick(kick_age) * envelope(kick_age, 1.0, 0.15);
    const double snare_age = std::fmod(t + 0.5, 1.0);
    const double snare = 0.16 * noise(sample) * envelope(snare_age, 1.0, 0.06) +
                         0.1 * std::sin(kTwoPi * 180 * snare_age) * envelope(snare_age, 1.0, 0.04);
    const double hat_age = std::fmod(t + kEighth, 2 * kEighth);
    const double hat = 0.05 * (noise(sample) - noise(sample + 1)) * envelope(hat_age, 0.5, 0.015);

    const double melody_seconds = t - kMelodyFirstBar * kSixteenthsPerBar * kSixteenth;
    const double lead = melody_seconds >= 0.0 ? 0.17 * melody(melody_seconds) : 0.0;

    const double centre = drum + snare + low;
    const double left = centre + arp * arp_left + 0.7 * hat + 0.8 * lead;
    const double right = centre + arp * (1.5 - arp_left) + hat + lead;
    return {static_cast<float>(master(left)), static_cast<float>(master(right))};
}

void DemoTuneSource::read(float* out, std::size_t frames, std::uint32_t rate) {
    if (rate != rate_) {
        sample_ = rate_ == 0 ? 0 : sample_ * rate / rate_;
        rate_ = rate;
    }
    const std::uint64_t length = std::uint64_t{kDemoTuneSeconds} * rate;
    for (std::size_t n = 0; n < frames; ++n) {
        const StereoSample sample = demo_tune_sample(sample_, rate);
        out[2 * n] = sample.left;
        out[2 * n + 1] = sample.right;
        sample_ = length == 0 ? 0 : (sample_ + 1) % length;
    }
}

}  // namespace host
