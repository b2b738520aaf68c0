// The virtual PC: one object holding every device Morvane talks to. Morvane reaches it
// through the DOS-style free functions of services.h; tests build their own machine,
// install it, and inspect the devices directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine/types.h"
#include "pc/sound/analogue.h"

namespace pc {

class Clock;
class PortBus;
class Pic;
class Pit;
class Vga;
class Keyboard;
class Mouse;
class Dos;
class PhysicalMemory;
class InterruptTable;
class CpuFlags;
class CdDrive;
class Machine;

enum class CpuClass : int { i86 = 86, i186 = 186, i286 = 286, i386 = 386, i486 = 486 };

// What the host front end does for the machine. All calls come on Morvane's thread.
class HostHooks {
  public:
    virtual ~HostHooks() = default;
    // Called at poll points, at most every ~1 ms of machine time: pump window events,
    // deliver scripted keys, present the scan-out, write video frames.
    virtual void poll(Machine& /*machine*/) {}
    // The machine time by which the host wants its next poll; an idle live machine sleeps
    // no longer than that.
    virtual Nanoseconds poll_deadline(Machine& /*machine*/) { return kNever; }
    // An idle live machine is about to sleep until `wake` at the latest, its next device
    // event: the program cannot change the screen before then. Called before the machine
    // asks for the poll deadline, so a picture shown here needs no wake of its own.
    virtual void before_sleep(Machine& /*machine*/, Nanoseconds /*wake*/) {}
    // Morvane is waiting for a key (blocking read or polling on a text screen) and the
    // keyboard buffer is empty. Headless hosts dump the text screen and, after one second
    // of virtual time without a scripted key, type Enter.
    virtual void key_wait(Machine& /*machine*/) {}
    // The program is ending with `code` (after the exit list ran): print the final text
    // screen, close the video file. Returns the process's exit code (a host whose own
    // output failed may replace a 0).
    virtual int program_exit(Machine& /*machine*/, int code) { return code; }
};

// Thrown by Machine::exit when the machine was built with exit_throws (tests only), so a
// test can observe an exit code without ending the test process.
struct ProgramExit {
    int code;
};

struct MachineConfig {
    bool virtual_time = true;                     // headless and tests: virtual clock
    Nanoseconds poll_quantum = 2 * kMicrosecond;  // virtual time added per poll point
    CpuClass cpu = CpuClass::i486;
    bool vesa = true;                                // VBE 1.2 BIOS with mode 100h present
    bool mouse = true;                               // mouse driver on int 33h
    std::uint32_t vga_bytes_per_second = 8'000'000;  // ISA bus cost of video writes, 0 = free
    std::int64_t epoch_seconds = -1;      // time of day at machine start; -1 = host clock
    std::string current_directory = ".";  // DOS current directory on the host file system
    bool exit_throws = false;             // Machine::exit throws ProgramExit instead of exiting
    bool xms = true;                      // EMS/XMS drivers with extended memory present
    // The live clock, when the host keeps time itself (its waits must return to the host's
    // event loop); null: the host's monotonic clock. Unused with virtual time.
    std::shared_ptr<Clock> live_clock;
};

class Machine {
  public:
    explicit Machine(const MachineConfig& config);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& config() const { return config_; }

    Clock& clock();
    PortBus& ports();
    Pic& pic();
    Pit& pit();
    Vga& vga();
    Keyboard& keyboard();
    Mouse& mouse();
    Dos& dos();
    PhysicalMemory& memory();
    InterruptTable& vectors();
    CpuFlags& cpu();

    // What feeds the sound card inputs; set by the host, read by the card.
    AnalogueInputs& analogue_inputs() { return analogue_inputs_; }

    // The CD-ROM drive behind the CD-ROM extensions (null: none); owned as a device.
    CdDrive* cd_drive() const { return cd_drive_; }
    void set_cd_drive(CdDrive* drive) { cd_drive_ = drive; }

    void set_host(HostHooks* host) { host_ = host; }
    HostHooks* host() const { return host_; }

    // Devices added by later hardware (sound cards, CD drive) are owned by the machine.
    void add_device(std::unique_ptr<TimedDevice> device);
    void add_timed_device(TimedDevice* device);  // not owned

    // A poll point: the clock moves on (a quantum in virtual time, the wall clock live),
    // devices catch up, pending interrupts are delivered while the flag is set, and the
    // host is polled.
    void poll();
    // A poll point of a program that waits for something external: virtual time jumps to
    // the next device event (at most `limit` ahead); live, the host sleeps until the next
    // device event or the host's poll deadline, whichever comes first.
    void idle(Nanoseconds limit = kMillisecond);
    // Spend `ns` of machine time without running Morvane (bus cost of a video write):
    // virtual time moves on; live, the time is owed and slept at the next wait (or once
    // the debt grows past a threshold).
    void spend(Nanoseconds ns);
    // A busy program's short rest: virtual time moves on `ns`; live, the host sleeps `ns`
    // or the bus time owed, whichever is longer.
    void pause(Nanoseconds ns);

    bool interrupts_enabled() const { return interrupt_flag_; }
    void set_interrupts_enabled(bool on);

    // Run the exit list (last registered first), tell the host, then end the process (or
    // throw ProgramExit when configured so).
    [[noreturn]] void exit(int code);
    void register_exit_function(void (*function)());

    // The time of day (seconds since the epoch) at which the machine started.
    std::int64_t start_epoch() const;

    // State the run-time library keeps for the program: the scan code getch still owes
    // after returning 0 for an extended key (-1 when none).
    struct RuntimeState {
        int pending_scan = -1;
    };
    RuntimeState& runtime() { return runtime_; }

  private:
    void advance_devices();
    void deliver_interrupts();
    void poll_host(Nanoseconds now);

    struct Devices;
    MachineConfig config_;
    std::unique_ptr<Devices> devices_;
    HostHooks* host_ = nullptr;
    AnalogueInputs analogue_inputs_;
    CdDrive* cd_drive_ = nullptr;
    bool interrupt_flag_ = true;
    bool in_poll_ = false;
    std::vector<void (*)()> exit_list_;
    RuntimeState runtime_;
};

// The machine Morvane runs on. Exactly one is installed at a time.
void install(Machine* machine);
Machine& machine();
bool machine_installed();

}  // namespace pc
