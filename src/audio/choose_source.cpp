// Start-up choice of the sound source: the card named by `soundcard`, or the first card
// found in a fixed order; none in debug mode.
#include "audio/audio.h"
#include "config/settings.h"
#include "pc/machine/services.h"
#include "screens/screens.h"

namespace {

constexpr int kPromptColumn = 11;
constexpr int kPromptRow = 17;
constexpr char kCheckMark = static_cast<char>(0xFB);

struct Candidate {
    const char* prompt;
    SourceInit SourceInits::*init;
};

constexpr Candidate kSbpro = {"SBpro?", &SourceInits::sbpro};
constexpr Candidate kGus = {"GUS  ?", &SourceInits::gus};
constexpr Candidate kOldsbNamed = {"OldSB?", &SourceInits::oldsb};
constexpr Candidate kOldsbProbed = {"OLDSB?", &SourceInits::oldsb};
constexpr Candidate kPas = {"PAS  ?", &SourceInits::pas};

// Shows the prompt and probes; true when the card is usable and bound.
bool try_card(const Candidate& candidate) {
    text_goto(kPromptColumn, kPromptRow);
    cprintf("%s", candidate.prompt);
    const SourceInit init = source_inits.*candidate.init;
    return init != nullptr && init() == 0;
}

[[noreturn]] void no_source() {
    text_goto(0, 23);
    cprintf("No Sound source, exiting  ");
    dos_exit(1);
}

// The mixer channel that feeds the sampling circuit from `source`, or -1.
int input_channel(int source) {
    switch (source) {
        case input_cd:
            return mixer_cd;
        case input_line:
            return mixer_line;
        case input_mic:
            return mixer_mic;
        default:
            return -1;
    }
}

}  // namespace

void choose_source() {
    if (settings.debug != 0)
        return;

    bool found = false;
    switch (settings.soundcard) {
        case 0:
            found = try_card(kSbpro);
            break;
        case 1:
            found = try_card(kGus);
            break;
        case 2:
            found = try_card(kOldsbNamed);
            break;
        case 3:
            found = try_card(kPas);
            break;
        default:
            found = try_card(kGus) || try_card(kPas) || try_card(kSbpro) || try_card(kOldsbProbed);
            break;
    }
    if (!found)
        no_source();

    text_goto(kPromptColumn + 5, kPromptRow);
    cprintf("%c", kCheckMark);

    if (settings.input_vol > 0) {
        if (settings.input_vol > 255)
            settings.input_vol = 255;
        const int channel = input_channel(settings.source);
        if (channel >= 0 && audio_driver.set_level != nullptr) {
            audio_driver.set_level(channel, settings.input_vol);
        }
    }
}
