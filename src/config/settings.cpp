/*
 * Defines the one shared settings record and restores its defaults.
 */
#include "config/settings.h"

Settings settings;

void reset_settings() {
    settings = Settings{};
}
