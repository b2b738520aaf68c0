// The extended-memory block store: large blocks kept outside conventional memory. When the
// store failed to start, every operation is a harmless no-op.
#pragma once

#include <cstdint>

using StoreHandle = std::uint32_t;  // 0 = no block

extern std::uint8_t store_available;

int store_start();
StoreHandle store_alloc(std::uint32_t size);
int store_copy_in(StoreHandle handle, std::uint16_t offset, const void* source,
                  std::uint16_t length);
int store_copy_out(void* destination, StoreHandle handle, std::uint16_t offset,
                   std::uint16_t length);
int store_free(StoreHandle handle);
void store_stop();
