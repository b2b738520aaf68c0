/*
 * Models the card's mixer as plain arrays of levels and turns the input mixer's levels into the
 * gains SamplingCard records with. The card takes four ports on the bus, but its port reads and
 * writes carry nothing. The kit reaches the mixer and driver state through the member functions
 * instead. attach_pro_audio_spectrum builds the card, maps its ports and hands ownership to the
 * machine.
 */
#include "pc/sound/pro_audio_spectrum.h"

#include <algorithm>
#include <memory>

#include "pc/machine/machine.h"
#include "pc/machine/port_bus.h"

namespace pc {

namespace {

// The level each mixer channel and volume holds when the card is built.
constexpr std::uint8_t kPowerOnLevel = 12;

std::uint8_t clamp_level(int level) {
    // Written levels outside 0..kMaxLevel are clamped: 20 becomes 15 and -3 becomes 0.
    return static_cast<std::uint8_t>(std::clamp(level, 0, ProAudioSpectrum::kMaxLevel));
}

}  // namespace

ProAudioSpectrum::ProAudioSpectrum(Machine& machine) : SamplingCard(machine) {
    std::fill(std::begin(mixer_), std::end(mixer_), kPowerOnLevel);
    std::fill(std::begin(volumes_), std::end(volumes_), kPowerOnLevel);
}

std::uint8_t ProAudioSpectrum::read(std::uint16_t) {
    return 0xFF;  // the kit reaches the card through its own calls
}

void ProAudioSpectrum::write(std::uint16_t, std::uint8_t) {}

int ProAudioSpectrum::mixer_level(int mixer, int channel) const {
    if (mixer != kInputMixer || channel < 0 || channel >= kChannels)
        return 0;
    return mixer_[channel];
}

void ProAudioSpectrum::set_mixer_level(int mixer, int channel, int level) {
    if (mixer == kInputMixer && channel >= 0 && channel < kChannels)
        mixer_[channel] = clamp_level(level);
}

int ProAudioSpectrum::volume(int index) const {
    return index >= 0 && index < kVolumes ? volumes_[index] : 0;
}

void ProAudioSpectrum::set_volume(int index, int level) {
    if (index >= 0 && index < kVolumes)
        volumes_[index] = clamp_level(level);
}

// Every input is mixed into the converter at its level; there is no input selector.
InputGains ProAudioSpectrum::gains() const {
    InputGains g;
    for (int side = 0; side < 2; ++side) {
        // Each level becomes level / 15 of full gain, so 12 gives 0.8, and 0 makes
        // SamplingCard::mix skip that side.
        g.cd[side] = static_cast<float>(mixer_[kCdChannels[side]]) / kMaxLevel;
        g.line[side] = static_cast<float>(mixer_[kLineChannels[side]]) / kMaxLevel;
        g.mic[side] = static_cast<float>(mixer_[kMicChannels[side]]) / kMaxLevel;
    }
    return g;
}

ProAudioSpectrum& attach_pro_audio_spectrum(Machine& machine) {
    auto card = std::make_unique<ProAudioSpectrum>(machine);
    // The reference is taken before the move, since card is empty once add_device owns it.
    ProAudioSpectrum& attached = *card;
    machine.ports().map(ProAudioSpectrum::kPort,
                        static_cast<std::uint16_t>(ProAudioSpectrum::kPort + 3), card.get());
    machine.add_device(std::move(card));
    return attached;
}

}  // namespace pc
