// The extended-memory block store: large blocks (pictures, their palettes, translation
// tables) kept outside conventional memory. When the store failed to start every
// operation is a harmless no-op, so callers need no checks of their own.
#pragma once

#include <cstdint>

using StoreHandle = std::uint32_t;  // 0: no block

constexpr std::uint32_t kStoreMaxBlock = 65280;

extern std::uint8_t store_available;

// 0 = started, 1 = failed. Prints "VM Passed     " or "VM Failed     " at (0, 23).
int store_start();
// A block of `size` bytes (1..65280); 0 on failure or when the store is not available.
StoreHandle store_alloc(std::uint32_t size);
// Copies between a block and memory. 0 when copied; 1 when the store is not available,
// the handle is unknown, or offset + length passes the end of the block (nothing copied).
int store_copy_in(StoreHandle handle, std::uint16_t offset, const void* source,
                  std::uint16_t length);
int store_copy_out(void* destination, StoreHandle handle, std::uint16_t offset,
                   std::uint16_t length);
// 1 when the store is not available or the handle is unknown, else 0.
int store_free(StoreHandle handle);
// Shuts the store down: every block goes, and the store is no longer available.
void store_stop();

// Back to the start-up state (tests start clean); does not touch the machine.
void reset_store();
