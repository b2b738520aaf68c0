// The CD player and mixer screen: not built yet.
#include "cd/cd_audio.h"

void cd_mixer_screen() {}
