/*
 * Models the two 8237 DMA controllers. Controller 0 on ports 00h..0Fh serves byte channels 0..3;
 * controller 1 on the even ports from kHighFirst to kHighLast serves word channels 4..7; page
 * registers supply the upper address bits. Port accesses go through register_read and
 * register_write, which share a per-controller flip-flop that selects the low or high byte of the
 * 16-bit address and count registers. Devices deliver data with transfer_to_memory or
 * transfer_words_to_memory, which store into physical memory while the channel is unmasked and in
 * write mode, stepping address and count toward terminal count.
 */
#include "pc/machine/dma.h"

#include "pc/dos/physical_memory.h"

namespace pc {

namespace {

// Page register port of each channel (channel 4 is the cascade and has none in use).
constexpr std::uint16_t kPagePorts[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

// Mode bits 2-3 give the transfer type, with 01b (04h) meaning a write to memory. Bit 4 selects
// auto-initialise and bit 5 address decrement.
constexpr std::uint8_t kModeTransferMask = 0x0C;
constexpr std::uint8_t kModeWriteToMemory = 0x04;
constexpr std::uint8_t kModeAutoInit = 0x10;
constexpr std::uint8_t kModeDecrement = 0x20;

}  // namespace

std::uint8_t Dma8237::read(std::uint16_t port) {
    if (port <= 0x0F)
        return register_read(0, port);
    if (port >= kHighFirst && port <= kHighLast) {
        // Odd ports of the second controller read FFh. Even port p maps to register (p -
        // kHighFirst) / 2, so its registers sit two ports apart.
        return (port & 1) ? 0xFF : register_read(1, (port - kHighFirst) >> 1);
    }
    // Remaining ports are looked up among the page registers, and unmatched ports read FFh.
    for (int ch = 0; ch < 8; ++ch) {
        if (kPagePorts[ch] == port)
            return channels_[ch].page;
    }
    return 0xFF;
}

void Dma8237::write(std::uint16_t port, std::uint8_t value) {
    if (port <= 0x0F) {
        register_write(0, port, value);
        return;
    }
    if (port >= kHighFirst && port <= kHighLast) {
        if ((port & 1) == 0)
            register_write(1, (port - kHighFirst) >> 1, value);
        return;
    }
    for (int ch = 0; ch < 8; ++ch) {
        if (kPagePorts[ch] == port)
            channels_[ch].page = value;
    }
}

std::uint8_t Dma8237::register_read(int controller, int reg) {
    // Channels 0..3 belong to controller 0 and 4..7 to controller 1.
    Channel* const group = channels_ + 4 * controller;
    if (reg < 8) {
        // Registers 0..7 come in pairs per channel, even for the address and odd for the count, so
        // register 5 is channel 2's count.
        const Channel& ch = group[reg >> 1];
        const std::uint16_t value = (reg & 1) ? ch.count : ch.address;
        // Every access toggles the flip-flop: address 1234h reads as 34h, then 12h.
        const bool high = flip_flop_[controller];
        flip_flop_[controller] = !high;
        return static_cast<std::uint8_t>(high ? value >> 8 : value & 0xFF);
    }
    if (reg == 8) {  // status: terminal-count bits, cleared by the read
        std::uint8_t status = 0;
        for (int i = 0; i < 4; ++i) {
            if (group[i].terminal_count)
                status |= static_cast<std::uint8_t>(1 << i);
            group[i].terminal_count = false;
        }
        return status;
    }
    if (reg == 15) {  // mask register (readable on later chipsets)
        // The upper four bits read as 1, and bit i is set while channel i is masked.
        std::uint8_t masks = 0xF0;
        for (int i = 0; i < 4; ++i) {
            if (group[i].masked)
                masks |= static_cast<std::uint8_t>(1 << i);
        }
        return masks;
    }
    return 0xFF;
}

void Dma8237::register_write(int controller, int reg, std::uint8_t value) {
    Channel* const group = channels_ + 4 * controller;
    switch (reg) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7: {
            Channel& ch = group[reg >> 1];
            std::uint16_t& base = (reg & 1) ? ch.base_count : ch.base_address;
            std::uint16_t& current = (reg & 1) ? ch.count : ch.address;
            const bool high = flip_flop_[controller];
            flip_flop_[controller] = !high;
            // A write sets one byte of the base register and copies the whole base into the
            // current register, so after the low byte and then the high byte both hold the new
            // value.
            base = high ? static_cast<std::uint16_t>((base & 0x00FF) | (value << 8))
                        : static_cast<std::uint16_t>((base & 0xFF00) | value);
            current = base;
            break;
        }
        case 10:  // single mask bit
            // Bits 0-1 pick the channel, and bit 2 sets or clears its mask.
            group[value & 3].masked = (value & 4) != 0;
            break;
        case 11:  // mode
            // The whole byte is stored, but only bits 2-5 (transfer type, auto-initialise,
            // decrement) are used here.
            group[value & 3].mode = value;
            break;
        case 12:  // clear the byte-pointer flip-flop
            flip_flop_[controller] = false;
            break;
        case 13:  // master clear
            for (int i = 0; i < 4; ++i) {
                // Master clear masks all four channels and resets the flip-flop, leaving addresses
                // and counts as they were.
                group[i].masked = true;
                group[i].terminal_count = false;
            }
            flip_flop_[controller] = false;
            break;
        case 14:  // clear all masks
            for (int i = 0; i < 4; ++i)
                group[i].masked = false;
            break;
        case 15:  // write all mask bits
            for (int i = 0; i < 4; ++i)
                group[i].masked = (value >> i) & 1;
            break;
        default:  // command and request registers: nothing Morvane relies on
            break;
    }
}

bool Dma8237::accepts_writes(const Channel& ch) const {
    // Only an unmasked channel programmed for memory writes takes data.
    return !ch.masked && (ch.mode & kModeTransferMask) == kModeWriteToMemory;
}

bool Dma8237::acknowledges(int channel) const {
    // Channel 4 is the cascade and never acknowledges.
    return channel >= 0 && channel < 8 && channel != 4 && accepts_writes(channels_[channel]);
}

// One transfer done: the address moves on and the count runs down to terminal count.
void Dma8237::step(Channel& ch) {
    ch.address =
        static_cast<std::uint16_t>((ch.mode & kModeDecrement) ? ch.address - 1 : ch.address + 1);
    // The count is one less than the number of transfers. A count of 2 allows three bytes, and the
    // third reaches terminal count.
    if (ch.count == 0) {
        reach_terminal_count(ch);
    } else {
        --ch.count;
    }
}

void Dma8237::reach_terminal_count(Channel& ch) {
    ch.terminal_count = true;
    // Auto-initialise reloads address and count from the base registers and keeps going; otherwise
    // the channel masks itself, which stops the transfer loops.
    if (ch.mode & kModeAutoInit) {
        ch.address = ch.base_address;
        ch.count = ch.base_count;
    } else {
        ch.masked = true;
    }
}

std::size_t Dma8237::transfer_to_memory(int channel, const std::uint8_t* bytes, std::size_t count) {
    if (channel < 0 || channel > 3)
        return 0;
    Channel& ch = channels_[channel];
    std::size_t done = 0;
    // The loop stops early once the channel masks itself or is not in write mode, and the return
    // value tells how many bytes were taken.
    while (done < count && accepts_writes(ch)) {
        // The address counts in 16 bits: it wraps inside the page, it never carries into it.
        const std::uint32_t linear = (std::uint32_t{ch.page} << 16) | ch.address;
        // Addresses beyond the first megabyte still use up a transfer, but nothing is stored.
        if (linear < PhysicalMemory::kSize)
            *memory_.at(linear) = bytes[done];
        ++done;
        step(ch);
    }
    return done;
}

std::size_t Dma8237::transfer_words_to_memory(int channel, const std::uint16_t* words,
                                              std::size_t count) {
    // Only channels 5..7 carry words.
    if (channel < 5 || channel > 7)
        return 0;
    Channel& ch = channels_[channel];
    std::size_t done = 0;
    // With page 03h and word address 8000h, bit 0 of the page is dropped, giving 20000h + 10000h =
    // 30000h.
    while (done < count && accepts_writes(ch)) {
        // Word address within a 128 KiB page; bit 0 of the page register is not used.
        const std::uint32_t linear =
            (std::uint32_t{static_cast<std::uint8_t>(ch.page & 0xFE)} << 16) |
            (std::uint32_t{ch.address} << 1);
        // The low byte goes first. A word that would reach past 1 MiB still counts as a transfer
        // but is dropped.
        if (linear + 1 < PhysicalMemory::kSize) {
            *memory_.at(linear) = static_cast<std::uint8_t>(words[done] & 0xFF);
            *memory_.at(linear + 1) = static_cast<std::uint8_t>(words[done] >> 8);
        }
        ++done;
        step(ch);
    }
    return done;
}

}  // namespace pc
