// The card drivers linked into Morvane. A driver joins by naming its probe in its line;
// a null entry counts as a card that is not usable.
#include "audio/audio.h"

const SourceInits linked_source_inits = {
    /* sbpro */ sbpro_init,
    /* gus   */ gus_init,
    /* oldsb */ oldsb_init,
    /* pas   */ pas_init,
};
