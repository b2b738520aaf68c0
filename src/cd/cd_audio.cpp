// Audio CD control: not part of this build yet; the start-up and exit steps call these.
#include "cd/cd_audio.h"

void cd_startup(int) {}
void cd_exit() {}
void cd_mixer_screen() {}
