/*
 * Keeps one BlockManager per Machine in a process-wide map. block_manager creates it on first
 * request, records the machine as owner and hands ownership to the machine as a device; the
 * destructor removes the entry, so a later lookup builds a fresh manager. Inside a manager, start
 * must succeed before allocate hands out handles. Blocks are host byte vectors keyed by handle,
 * each with a lock count and a changed flag, and bytes_in_use_ is checked against capacity_.
 */
#include "pc/dos/block_manager.h"

#include <utility>

#include "pc/machine/machine.h"

namespace pc {

namespace {
// One manager per machine; entries leave with their manager. Never destroyed, so a
// machine that outlives static destruction can still release its manager.
std::map<Machine*, BlockManager*>& registry() {
    static auto* const managers = new std::map<Machine*, BlockManager*>;
    return *managers;
}
}  // namespace

BlockManager::BlockManager(bool drivers_present, std::uint32_t capacity)
    : drivers_present_(drivers_present), capacity_(capacity) {}

BlockManager::~BlockManager() {
    // A manager built directly, with no owner, leaves the registry alone.
    if (owner_ != nullptr)
        registry().erase(owner_);
}

bool BlockManager::start(std::uint16_t min_cache_paragraphs, std::uint16_t max_cache_paragraphs,
                         unsigned backends) {
    // A second start fails whatever its arguments, and kDisk alone is refused by the next test.
    if (started_ || !drivers_present_)
        return false;
    if ((backends & (kEms | kXms)) == 0)
        return false;
    if (min_cache_paragraphs > max_cache_paragraphs)
        return false;
    // Only the maximum is kept; the minimum is just validated.
    cache_paragraphs_ = max_cache_paragraphs;
    started_ = true;
    return true;
}

std::uint32_t BlockManager::allocate(std::uint32_t size) {
    if (!started_ || size == 0 || size > kMaxBlock)
        return 0;
    // Written as a subtraction to avoid overflow: with capacity 100, 60 in use and size 50, 60 >
    // 50 fails.
    if (size > capacity_ || bytes_in_use_ > capacity_ - size)
        return 0;
    // Handles only count up and are never reused, and stop does not reset them. Once 0xFFFFFFFF
    // has been handed out, the counter wraps to 0 and allocation fails from then on.
    if (next_handle_ == 0)
        return 0;  // handles used up
    const std::uint32_t handle = next_handle_++;
    blocks_[handle].bytes.assign(size, 0);
    bytes_in_use_ += size;
    return handle;
}

std::uint8_t* BlockManager::lock(std::uint32_t handle) {
    const auto found = blocks_.find(handle);
    if (found == blocks_.end())
        return nullptr;
    // Locking does not require started_. The pointer stays valid until free or stop, since the
    // vector is never resized.
    ++found->second.locks;
    return found->second.bytes.data();
}

bool BlockManager::unlock(std::uint32_t handle, bool changed) {
    const auto found = blocks_.find(handle);
    // Unlocking a block with no locks fails rather than going negative.
    if (found == blocks_.end() || found->second.locks == 0)
        return false;
    --found->second.locks;
    // The flag is sticky: a later unlock with false does not clear it.
    if (changed)
        found->second.changed = true;
    return true;
}

bool BlockManager::free(std::uint32_t handle) {
    const auto found = blocks_.find(handle);
    if (found == blocks_.end())
        return false;
    // Free ignores the lock count, so a locked block is released too.
    bytes_in_use_ -= static_cast<std::uint32_t>(found->second.bytes.size());
    blocks_.erase(found);
    return true;
}

void BlockManager::stop() {
    blocks_.clear();
    bytes_in_use_ = 0;
    cache_paragraphs_ = 0;
    started_ = false;
}

std::uint32_t BlockManager::block_size(std::uint32_t handle) const {
    const auto found = blocks_.find(handle);
    return found == blocks_.end() ? 0 : static_cast<std::uint32_t>(found->second.bytes.size());
}

int BlockManager::lock_count(std::uint32_t handle) const {
    const auto found = blocks_.find(handle);
    return found == blocks_.end() ? 0 : found->second.locks;
}

bool BlockManager::changed(std::uint32_t handle) const {
    const auto found = blocks_.find(handle);
    return found != blocks_.end() && found->second.changed;
}

BlockManager& block_manager(Machine& machine) {
    auto& managers = registry();
    const auto found = managers.find(&machine);
    if (found != managers.end())
        return *found->second;
    // Driver presence comes from the machine's xms setting; capacity takes its default.
    auto manager = std::make_unique<BlockManager>(machine.config().xms);
    BlockManager* const raw = manager.get();
    raw->owner_ = &machine;
    managers[&machine] = raw;
    machine.add_device(std::move(manager));
    return *raw;
}

BlockManager& block_manager() {
    return block_manager(machine());
}

}  // namespace pc
