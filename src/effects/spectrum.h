// Spectrum colouring: re-tints the DAC from the samples every frame.
#pragma once

void spectrum_palette();
