// Placeholder until the real store lands: never available.
#include "platform/store.h"

std::uint8_t store_available = 0;

int store_start() { return 1; }
StoreHandle store_alloc(std::uint32_t) { return 0; }
int store_copy_in(StoreHandle, std::uint16_t, const void*, std::uint16_t) { return 1; }
int store_copy_out(void*, StoreHandle, std::uint16_t, std::uint16_t) { return 1; }
int store_free(StoreHandle) { return 1; }
void store_stop() {}
