// Shared by the fuzz targets: one virtual machine for the whole run whose exits throw, on a
// private directory (memory-backed where there is one) that inputs are written into, and a
// host that answers every key wait with Enter.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/input/keyboard.h"
#include "pc/machine/machine.h"

namespace fuzz {

class EnterHost : public pc::HostHooks {
  public:
    void key_wait(pc::Machine& machine) override {
        machine.keyboard().push(pc::scan::kEnter, '\r');
    }
};

// Ends the run with a crash libFuzzer reports, and the reason on stderr.
[[noreturn]] inline void fail(const char* reason) {
    std::fprintf(stderr, "property broken: %s\n", reason);
    std::abort();
}

inline void check(bool holds, const char* property) {
    if (!holds) {
        fail(property);
    }
}

inline const std::string& directory() {
    static const std::string path = [] {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/morvane-fuzz-XXXXXX";
            if (mkdtemp(pattern.data()) != nullptr) {
                return pattern;
            }
        }
        fail("no private directory");
    }();
    return path;
}

// Writes `size` bytes as the file `name` (lower case) of the private directory.
inline void write_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen((directory() + "/" + name).c_str(), "wb");
    if (out == nullptr) {
        fail("cannot write an input file");
    }
    if (size > 0) {
        std::fwrite(data, 1, size, out);
    }
    std::fclose(out);
}

// The machine, built on first use; the keyboard emptied for each input. A target whose code
// waits on the clock may ask for a coarser poll quantum on the first call, so that its
// waits take fewer polls.
inline pc::Machine& machine(pc::Nanoseconds poll_quantum = 0) {
    static pc::Machine* built = [poll_quantum] {
        pc::MachineConfig config;
        if (poll_quantum > 0) {
            config.poll_quantum = poll_quantum;
        }
        config.current_directory = directory();
        config.exit_throws = true;
        auto* made = new pc::Machine(config);
        static EnterHost host;
        made->set_host(&host);
        pc::install(made);
        return made;
    }();
    built->keyboard().clear();
    return *built;
}

}  // namespace fuzz
