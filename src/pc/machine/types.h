// Basic types shared by the devices of the virtual PC.
#pragma once

#include <cstdint>

namespace pc {

// Machine time in nanoseconds since the machine was built.
using Nanoseconds = std::uint64_t;

constexpr Nanoseconds kMicrosecond = 1000;
constexpr Nanoseconds kMillisecond = 1000 * kMicrosecond;
constexpr Nanoseconds kSecond = 1000 * kMillisecond;
constexpr Nanoseconds kNever = ~Nanoseconds{0};

// The register file handed to software interrupt handlers (int 10h, 16h, 1Ah, 2Fh, 33h).
// Hardware interrupt handlers get an empty set and ignore it.
struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::uint16_t si = 0, di = 0, ds = 0, es = 0;
    bool carry = false;
    bool zero = false;  // ZF on return (int 16h service 1: set when no key is waiting)
};

// An interrupt vector holds a C++ handler; chaining handlers call the previous one themselves.
using InterruptHandler = void (*)(Registers&);

// A device on the I/O port bus.
class IoDevice {
  public:
    virtual ~IoDevice() = default;
    virtual std::uint8_t read(std::uint16_t port) = 0;
    virtual void write(std::uint16_t port, std::uint8_t value) = 0;
};

// A device whose state moves with time (timer, retrace, DMA transfers, CD audio).
class TimedDevice {
  public:
    virtual ~TimedDevice() = default;
    // Bring the device up to machine time `now` (never goes backwards).
    virtual void advance_to(Nanoseconds now) = 0;
    // The next moment the device will do something visible, or kNever.
    virtual Nanoseconds next_event() const = 0;
    // The next event a sleeping live machine must wake for. Most events raise interrupts
    // or move data, so by default every one; a device whose events only change what its
    // ports read needs waking only while a program watches those ports.
    virtual Nanoseconds next_wake() const { return next_event(); }
};

}  // namespace pc
