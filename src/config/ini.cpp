// Placeholder until the real INI reader lands.
#include "config/ini.h"

void ini_read(const char*) {}
