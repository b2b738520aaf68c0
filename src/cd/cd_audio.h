// Audio CD control through the CD-ROM extensions.
#pragma once

void cd_startup(int track);
void cd_exit();
void cd_mixer_screen();
