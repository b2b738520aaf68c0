// Placeholder front end until the real one lands: no block, no driver.
#include "audio/audio.h"

std::int16_t sample_block[kBlockFrames * 2];
AudioDriver audio_driver{};
std::int16_t beat_flag = 0;

int get_audio_block() { return -1; }
int measure_levels(int&, int&) { return 0; }
void choose_source() {}
void reset_audio() { audio_driver = AudioDriver{}; }
