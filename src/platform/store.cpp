#include "platform/store.h"

#include <cstring>

#include "pc/dos/block_manager.h"
#include "pc/machine/machine.h"
#include "pc/machine/services.h"
#include "screens/screens.h"

std::uint8_t store_available = 0;

namespace {
// Conventional-memory cache of the block manager, in paragraphs.
constexpr std::uint16_t kMinCacheParagraphs = 0;
constexpr std::uint16_t kMaxCacheParagraphs = 5000;

// The block start when `offset + length` lies inside the block, else null.
std::uint8_t* lock_range(pc::BlockManager& manager, StoreHandle handle, std::uint16_t offset,
                         std::uint16_t length) {
    const std::uint32_t size = manager.block_size(handle);
    if (size == 0 || std::uint32_t{offset} + length > size)
        return nullptr;
    return manager.lock(handle);
}
}  // namespace

int store_start() {
    const bool started = pc::block_manager().start(kMinCacheParagraphs, kMaxCacheParagraphs,
                                                   pc::BlockManager::kEms | pc::BlockManager::kXms);
    text_goto(0, 23);
    if (!started) {
        cprintf("VM Failed     ");
        store_available = 0;
        return 1;
    }
    cprintf("VM Passed     ");
    store_available = 1;
    return 0;
}

StoreHandle store_alloc(std::uint32_t size) {
    if (!store_available || size > kStoreMaxBlock)
        return 0;
    return pc::block_manager().allocate(size);
}

namespace {
// Copies between a block and memory; refused (1) when the store is not available or the
// range is not inside the block. Either way the block is unlocked marked as changed, as
// the manager is asked to do (it costs nothing here: blocks live in host memory).
int copy_block(StoreHandle handle, std::uint16_t offset, std::uint16_t length, bool into_block,
               void* memory) {
    if (!store_available)
        return 1;
    pc::BlockManager& manager = pc::block_manager();
    std::uint8_t* const block = lock_range(manager, handle, offset, length);
    if (block == nullptr)
        return 1;
    if (length > 0) {
        if (into_block)
            std::memcpy(block + offset, memory, length);
        else
            std::memcpy(memory, block + offset, length);
    }
    manager.unlock(handle, true);
    return 0;
}
}  // namespace

int store_copy_in(StoreHandle handle, std::uint16_t offset, const void* source,
                  std::uint16_t length) {
    return copy_block(handle, offset, length, true, const_cast<void*>(source));
}

int store_copy_out(void* destination, StoreHandle handle, std::uint16_t offset,
                   std::uint16_t length) {
    return copy_block(handle, offset, length, false, destination);
}

int store_free(StoreHandle handle) {
    if (!store_available)
        return 1;
    return pc::block_manager().free(handle) ? 0 : 1;
}

void store_stop() {
    if (pc::machine_installed())
        pc::block_manager().stop();
    store_available = 0;
}

void reset_store() {
    store_available = 0;
}
