// Fuzzes the INI reader: every input is written as MORVANE.INI into a private directory
// and read on a virtual machine whose host answers every key wait with Enter. Whatever the
// file holds, the [startup] values stay in the ranges their keys keep, the file names stay
// terminated, the saved-line table does not overflow, and the effect counts stay as counted.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/ini.h"
#include "config/saved_settings.h"
#include "config/settings.h"
#include "effects/effect_table.h"
#include "pc/input/keyboard.h"
#include "pc/machine/machine.h"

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
    const int waves = wave_count(), flames = flame_count(), displays = display_count();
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
    const auto within = [](int value, int low, int high) { return value >= low && value <= high; };
    const bool holds = within(settings.randtime, 1, 32000) && within(settings.mintime, 1, 32000) &&
                       (settings.cdtrack == -1 || settings.cdtrack >= 1) && settings.wave >= 0 &&
                       settings.palette >= 0 && settings.flame >= 0 && settings.display >= 0 &&
                       settings.quiet >= 0 && settings.beatframes >= 0 && settings.beatlevel >= 0 &&
                       within(saved_count, 0, kSavedSlots) &&
                       std::memchr(settings.string_file, 0, kPathLength) != nullptr &&
                       std::memchr(settings.table_file, 0, kPathLength) != nullptr &&
                       numwaves == waves && numflames == flames && numdisplays == displays;
    if (!holds) {
        std::abort();
    }
    return 0;
}
