// The sound card the host puts in the machine: a Sound Blaster model, an UltraSound or a
// Pro AudioSpectrum.
#pragma once

#include <string>

#include "pc/sound/sound_blaster.h"

namespace pc {

class Machine;

enum class CardFamily { sound_blaster, ultrasound, pro_audio_spectrum };

// "gus", "pas", "oldsb" (a first Sound Blaster whose DSP does not report its version, so
// that only the voice driver can use it), or a Sound Blaster model name (parse_card_model);
// false on anything else.
bool parse_sound_card(const std::string& text, CardFamily& family, SoundBlasterConfig& config);
// Puts the DMA controller and the chosen card on the machine (the Sound Blaster with
// `config`, the other families at their usual resources), with its environment variable.
void attach_sound_card(Machine& machine, CardFamily family, const SoundBlasterConfig& config);

}  // namespace pc
