/*
 * Turns the host's card name into a family and Sound Blaster settings, then attaches the devices
 * for that family. Parsing works on a copy, so a rejected name leaves the caller's settings
 * untouched.
 */
#include "pc/sound/sound_cards.h"

#include "pc/sound/pro_audio_spectrum.h"
#include "pc/sound/ultrasound.h"

namespace pc {

bool parse_sound_card(const std::string& text, CardFamily& family, SoundBlasterConfig& config) {
    if (text == "gus") {
        family = CardFamily::ultrasound;
        return true;
    }
    if (text == "pas") {
        family = CardFamily::pro_audio_spectrum;
        return true;
    }
    SoundBlasterConfig chosen = config;
    const bool oldsb = text == "oldsb";
    // "oldsb" is parsed as the first model and marked apart only by the version flag; every other
    // accepted model reports its version.
    if (!parse_card_model(oldsb ? "sb1" : text, chosen))
        return false;
    chosen.reports_version = !oldsb;
    family = CardFamily::sound_blaster;
    config = chosen;
    return true;
}

void attach_sound_card(Machine& machine, CardFamily family, const SoundBlasterConfig& config) {
    if (family == CardFamily::sound_blaster) {
        attach_sound_blaster(machine, config);
        return;
    }
    // The DMA controller belongs to the board; no Sound Blaster sits on it.
    SoundBlasterConfig no_card = config;
    no_card.model = SoundBlasterConfig::Model::none;
    attach_sound_blaster(machine, no_card);
    // The UltraSound takes its default resources; the one family left is the Pro AudioSpectrum.
    if (family == CardFamily::ultrasound)
        attach_ultrasound(machine, UltraSoundConfig{});
    else
        attach_pro_audio_spectrum(machine);
}

}  // namespace pc
