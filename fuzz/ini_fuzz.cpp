// Fuzzes the INI reader: every input is written as MORVANE.INI into a private directory
// and read on a fresh virtual machine whose host answers every key wait with Enter.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/ini.h"
#include "config/saved_settings.h"
#include "config/settings.h"
#include "effects/effect_table.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace {

class EnterHost : public pc::HostHooks {
  public:
    void key_wait(pc::Machine& machine) override {
        machine.keyboard().push(pc::scan::kEnter, '\r');
    }
};

// A memory-backed directory where there is one: a disk file per input is far slower.
std::string fuzz_directory() {
    static std::string directory = [] {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/morvane-ini-fuzz-XXXXXX";
            if (mkdtemp(pattern.data()) != nullptr) {
                return pattern;
            }
        }
        std::abort();
    }();
    return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string directory = fuzz_directory();
    const std::string file = directory + "/MORVANE.INI";
    if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    } else {
        std::abort();
    }

    reset_settings();
    reset_effect_tables();
    reset_saved_settings();
    // One machine for the whole run: building one per input would dominate the time.
    static pc::Machine* machine = [&directory] {
        pc::MachineConfig config;
        config.current_directory = directory;
        config.exit_throws = true;
        auto* built = new pc::Machine(config);
        static EnterHost host;
        built->set_host(&host);
        pc::install(built);
        return built;
    }();
    machine->keyboard().clear();
    try {
        ini_read("MORVANE.INI");
    } catch (const pc::ProgramExit&) {
        // The reader never ends the program; an exit here is still no crash.
    }
    return 0;
}
