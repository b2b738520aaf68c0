// The run-time library's virtual-memory block manager: large blocks kept in expanded or
// extended memory (EMS/XMS drivers) and reached by locking them. Here the blocks live in
// host memory; the drivers' presence comes from MachineConfig::xms.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "pc/machine/types.h"

namespace pc {

class Machine;

class BlockManager : public TimedDevice {
  public:
    // Back-ends the manager may use; disk swapping is modelled as never available.
    static constexpr unsigned kEms = 1;
    static constexpr unsigned kXms = 2;
    static constexpr unsigned kDisk = 4;
    static constexpr std::uint16_t kMaxCacheParagraphs = 0xFFFF;
    // Extended memory of a 16 MiB machine, less the first megabyte.
    static constexpr std::uint32_t kDefaultCapacity = 15u * 1024 * 1024;
    // Largest block one handle can hold.
    static constexpr std::uint32_t kMaxBlock = 65535;

    explicit BlockManager(bool drivers_present, std::uint32_t capacity = kDefaultCapacity);
    ~BlockManager() override;

    // Starts the manager with a conventional-memory cache of min..max paragraphs over the
    // given back-ends. Fails without EMS/XMS drivers, without an EMS or XMS back-end, with
    // min > max, or when already started.
    bool start(std::uint16_t min_cache_paragraphs, std::uint16_t max_cache_paragraphs,
               unsigned backends);
    bool started() const { return started_; }
    std::uint16_t cache_paragraphs() const { return cache_paragraphs_; }

    // A zero-filled block of `size` bytes (1..kMaxBlock): its handle, or 0 when the manager
    // is not started or the memory is used up.
    std::uint32_t allocate(std::uint32_t size);
    // Makes the whole block addressable until unlocked; null for an unknown handle.
    std::uint8_t* lock(std::uint32_t handle);
    // Ends one lock; `changed` marks the contents as written.
    bool unlock(std::uint32_t handle, bool changed);
    bool free(std::uint32_t handle);
    // Releases every block and stops the manager.
    void stop();

    // State for tests and the host.
    std::uint32_t block_size(std::uint32_t handle) const;  // 0 for an unknown handle
    int lock_count(std::uint32_t handle) const;
    bool changed(std::uint32_t handle) const;
    std::size_t blocks_in_use() const { return blocks_.size(); }
    std::uint32_t bytes_in_use() const { return bytes_in_use_; }
    std::uint32_t capacity() const { return capacity_; }
    void set_capacity(std::uint32_t bytes) { capacity_ = bytes; }
    bool drivers_present() const { return drivers_present_; }

    // TimedDevice: the manager has no timed behaviour.
    void advance_to(Nanoseconds) override {}
    Nanoseconds next_event() const override { return kNever; }

  private:
    struct Block {
        std::vector<std::uint8_t> bytes;
        int locks = 0;
        bool changed = false;
    };
    bool drivers_present_;
    std::uint32_t capacity_;
    bool started_ = false;
    std::uint16_t cache_paragraphs_ = 0;
    std::uint32_t next_handle_ = 1;
    std::uint32_t bytes_in_use_ = 0;
    std::map<std::uint32_t, Block> blocks_;
    Machine* owner_ = nullptr;
    friend BlockManager& block_manager(Machine& machine);
};

// The block manager of `machine`, made on first use and owned by the machine (it goes
// with it). The one-argument-less form uses the installed machine.
BlockManager& block_manager(Machine& machine);
BlockManager& block_manager();

}  // namespace pc
