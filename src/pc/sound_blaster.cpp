// Placeholder until the card model lands: no card.
#include "pc/sound_blaster.h"

namespace pc {

bool parse_card_model(const std::string& text, SoundBlasterConfig& config) {
    if (text == "none") {
        config.model = SoundBlasterConfig::Model::none;
        return true;
    }
    return false;
}
bool parse_sb_resources(const std::string&, SoundBlasterConfig&) {
    return false;
}
void attach_sound_blaster(Machine&, const SoundBlasterConfig&) {}

}  // namespace pc
