#include "pc/machine/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "pc/dos/dos.h"
#include "pc/dos/physical_memory.h"
#include "pc/input/keyboard.h"
#include "pc/input/mouse.h"
#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/cpu_flags.h"
#include "pc/machine/interrupt_table.h"
#include "pc/machine/pic.h"
#include "pc/machine/pit.h"
#include "pc/machine/port_bus.h"
#include "pc/video/vga.h"

namespace pc {

namespace {

Machine* installed_machine = nullptr;

std::shared_ptr<Clock> make_clock(const MachineConfig& config) {
    if (config.virtual_time)
        return std::make_shared<VirtualClock>(config.poll_quantum);
    if (config.live_clock)
        return config.live_clock;
    return std::make_shared<LiveClock>();
}

// How much bus time a live machine may owe before it sleeps it off. Below that, the debt
// is paid at the program's next wait (idle or pause), which would have slept anyway: the
// program's timeline is the same and the host is spared a wake-up per video write.
constexpr Nanoseconds kSleepThreshold = 20 * kMillisecond;
constexpr Nanoseconds kHostPollInterval = kMillisecond;
// The longest a live machine sleeps in one idle call, so that signals are answered.
constexpr Nanoseconds kLiveIdleLongest = 20 * kMillisecond;

}  // namespace

struct Machine::Devices {
    explicit Devices(const MachineConfig& config)
        : clock(make_clock(config)),
          pit(pic),
          vga(config.vesa),
          dos(config.current_directory),
          cpu(config.cpu),
          start_epoch(config.epoch_seconds >= 0 ? config.epoch_seconds
                                                : static_cast<std::int64_t>(std::time(nullptr))) {}

    std::shared_ptr<Clock> clock;
    PortBus ports;
    Pic pic;
    Pit pit;
    Vga vga;
    Keyboard keyboard;
    Mouse mouse;
    Dos dos;
    PhysicalMemory memory;
    InterruptTable vectors;
    CpuFlags cpu;
    std::vector<std::unique_ptr<TimedDevice>> owned;
    std::vector<TimedDevice*> timed;
    Nanoseconds last_host_poll = 0;
    bool host_polled = false;
    Nanoseconds sleep_debt = 0;
    Nanoseconds step_limit = kNever;  // the event being served while handlers run
    std::int64_t start_epoch;

    void advance_to(Nanoseconds to) {
        // Index loop: a device may add another device while it advances.
        for (std::size_t i = 0; i < timed.size(); ++i)
            timed[i]->advance_to(to);
    }
    Nanoseconds next_event() const {
        Nanoseconds next = kNever;
        for (const TimedDevice* device : timed)
            next = std::min(next, device->next_event());
        return next;
    }
    Nanoseconds next_wake() const {
        Nanoseconds next = kNever;
        for (const TimedDevice* device : timed)
            next = std::min(next, device->next_wake());
        return next;
    }
    void run_to(Machine& machine, Nanoseconds target);
};

Machine::Machine(const MachineConfig& config)
    : config_(config), devices_(std::make_unique<Devices>(config)) {
    Devices& d = *devices_;
    d.ports.map(0x20, 0x21, &d.pic);
    d.ports.map(0xA0, 0xA1, &d.pic);
    d.ports.map(0x3C0, 0x3DF, &d.vga);
    d.timed.push_back(&d.pit);
    d.timed.push_back(&d.vga);
    install_bios(*this);
}

Machine::~Machine() {
    if (installed_machine == this)
        installed_machine = nullptr;
}

Clock& Machine::clock() {
    return *devices_->clock;
}
PortBus& Machine::ports() {
    return devices_->ports;
}
Pic& Machine::pic() {
    return devices_->pic;
}
Pit& Machine::pit() {
    return devices_->pit;
}
Vga& Machine::vga() {
    return devices_->vga;
}
Keyboard& Machine::keyboard() {
    return devices_->keyboard;
}
Mouse& Machine::mouse() {
    return devices_->mouse;
}
Dos& Machine::dos() {
    return devices_->dos;
}
PhysicalMemory& Machine::memory() {
    return devices_->memory;
}
InterruptTable& Machine::vectors() {
    return devices_->vectors;
}
CpuFlags& Machine::cpu() {
    return devices_->cpu;
}
std::int64_t Machine::start_epoch() const {
    return devices_->start_epoch;
}

void Machine::add_device(std::unique_ptr<TimedDevice> device) {
    if (!device)
        return;
    devices_->timed.push_back(device.get());
    devices_->owned.push_back(std::move(device));
}

void Machine::add_timed_device(TimedDevice* device) {
    if (device)
        devices_->timed.push_back(device);
}

// Inside a handler the devices catch up no further than the event being served.
void Machine::advance_devices() {
    Devices& d = *devices_;
    d.advance_to(std::min(d.clock->now(), d.step_limit));
}

namespace {

// Marks the machine as inside a poll for as long as the guard lives, so that handlers
// touching ports do not deliver interrupts recursively.
class PollGuard {
  public:
    explicit PollGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~PollGuard() { flag_ = false; }
    PollGuard(const PollGuard&) = delete;
    PollGuard& operator=(const PollGuard&) = delete;

  private:
    bool& flag_;
};

}  // namespace

void Machine::deliver_interrupts() {
    Pic& pic = devices_->pic;
    while (interrupt_flag_) {
        const int irq = pic.next_deliverable();
        if (irq < 0)
            break;
        pic.begin_service(irq);
        // The processor clears IF on entry; IRET restores it.
        interrupt_flag_ = false;
        Registers registers;
        try {
            devices_->vectors.call(Pic::vector_for(irq), registers);
        } catch (...) {
            interrupt_flag_ = true;
            throw;
        }
        interrupt_flag_ = true;
    }
}

// Brings the devices to `target` one device event at a time. At each event the devices
// stand at its time (the virtual clock too) and the interrupts it raised are delivered
// before the next event happens, as real hardware interrupts whatever the processor is
// doing. Called outside handlers; handlers that touch ports advance the devices no further
// than the event being served.
void Machine::Devices::run_to(Machine& machine, Nanoseconds target) {
    const bool virtual_clock = clock->is_virtual();
    PollGuard guard(machine.in_poll_);
    for (;;) {
        const Nanoseconds event = next_event();
        if (event > target)
            break;
        const Nanoseconds at = virtual_clock ? std::max(event, clock->now()) : event;
        if (virtual_clock)
            clock->wait_until(at);
        step_limit = at;
        advance_to(at);
        machine.deliver_interrupts();
        if (next_event() <= at)
            break;  // a device that does not move on must not stall the machine
    }
    step_limit = kNever;
    if (virtual_clock)
        clock->wait_until(target);
    advance_to(virtual_clock ? clock->now() : target);
    machine.deliver_interrupts();
}

void Machine::poll() {
    Devices& d = *devices_;
    d.clock->tick();
    if (in_poll_) {
        // Inside a handler: the devices catch up, interrupts wait for it to return.
        advance_devices();
        return;
    }
    // One reading of a live clock serves the whole poll: reading it is not free.
    const Nanoseconds now = d.clock->now();
    d.run_to(*this, now);
    if (host_ && (!d.host_polled || now - d.last_host_poll >= kHostPollInterval))
        poll_host(now);
}

void Machine::poll_host(Nanoseconds now) {
    Devices& d = *devices_;
    PollGuard guard(in_poll_);
    d.host_polled = true;
    d.last_host_poll = now;
    host_->poll(*this);
}

void Machine::idle(Nanoseconds limit) {
    Devices& d = *devices_;
    const Nanoseconds now = d.clock->now();
    if (d.clock->is_virtual()) {
        const Nanoseconds until_limit = limit > kNever - now ? kNever : now + limit;
        d.clock->wait_until(std::min(d.next_event(), until_limit));
    } else {
        // A host deadline already due (a picture to show) is served at once rather than
        // after a sleep; the host is polled at most every kHostPollInterval.
        const bool host_may_poll = !d.host_polled || now - d.last_host_poll >= kHostPollInterval;
        if (host_ && !in_poll_ && host_may_poll && host_->poll_deadline(*this) <= now) {
            poll_host(now);
            poll();
            return;
        }
        // Nothing can happen before the next device event or host deadline: sleep till
        // then (the wait's own limit serves virtual time, where jumps must stay short).
        // Bus time owed is slept at least.
        Nanoseconds wake = std::min(d.next_wake(), now + kLiveIdleLongest);
        if (host_ && !in_poll_) {
            PollGuard guard(in_poll_);
            host_->before_sleep(*this, wake);
        }
        if (host_)
            wake = std::min(
                wake, std::max(host_->poll_deadline(*this), d.last_host_poll + kHostPollInterval));
        wake = std::max(wake, now + d.sleep_debt);
        d.sleep_debt = 0;
        if (wake > now)
            d.clock->wait_until(wake);
    }
    poll();
}

void Machine::pause(Nanoseconds ns) {
    Devices& d = *devices_;
    if (d.clock->is_virtual()) {
        spend(ns);
        return;
    }
    d.clock->wait_until(d.clock->now() + std::max(ns, d.sleep_debt));
    d.sleep_debt = 0;
}

// Virtual time moves on through the device events inside the spent time, each with its
// interrupts delivered at its moment.
void Machine::spend(Nanoseconds ns) {
    Devices& d = *devices_;
    if (ns == 0)
        return;
    if (d.clock->is_virtual()) {
        const Nanoseconds target = d.clock->now() + ns;
        if (in_poll_) {
            d.clock->wait_until(target);
            advance_devices();
        } else {
            d.run_to(*this, target);
        }
        return;
    }
    d.sleep_debt += ns;
    if (d.sleep_debt >= kSleepThreshold) {
        d.clock->wait_until(d.clock->now() + d.sleep_debt);
        d.sleep_debt = 0;
    }
}

void Machine::set_interrupts_enabled(bool on) {
    interrupt_flag_ = on;
    if (on && !in_poll_) {
        PollGuard guard(in_poll_);
        deliver_interrupts();
    }
}

void Machine::exit(int code) {
    // Each function runs once, even if one of them ends the program again.
    while (!exit_list_.empty()) {
        void (*function)() = exit_list_.back();
        exit_list_.pop_back();
        function();
    }
    if (host_)
        code = host_->program_exit(*this, code);
    if (config_.exit_throws)
        throw ProgramExit{code};
    std::fflush(nullptr);
    std::exit(code);
}

void Machine::register_exit_function(void (*function)()) {
    if (function)
        exit_list_.push_back(function);
}

void install(Machine* machine) {
    installed_machine = machine;
}

Machine& machine() {
    if (!installed_machine) {
        std::fputs("virtual PC: no machine installed\n", stderr);
        std::abort();
    }
    return *installed_machine;
}

bool machine_installed() {
    return installed_machine != nullptr;
}

}  // namespace pc
