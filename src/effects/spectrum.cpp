// Placeholder until the spectrum colouring lands.
#include "effects/spectrum.h"

void spectrum_palette() {}
