// Fuzzes the PCX decoder: every input is written as a picture file into a private
// directory and decoded on a virtual machine whose exits throw, into heap buffers of
// exactly one frame and one palette so that any stray access is caught.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "effects/pictures.h"
#include "images/pcx.h"
#include "pc/machine/machine.h"

namespace {

struct FuzzMachine {
    std::string directory;
    std::unique_ptr<pc::Machine> machine;

    FuzzMachine() {
        char pattern[] = "/tmp/morvane-pcx-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        directory = pattern;
        pc::MachineConfig config;
        config.current_directory = directory;
        config.exit_throws = true;
        machine = std::make_unique<pc::Machine>(config);
        pc::install(machine.get());
    }
};

FuzzMachine& fuzz_machine() {
    static FuzzMachine instance;
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzMachine& fuzz = fuzz_machine();
    const std::string path = fuzz.directory + "/fuzz.pcx";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    // Centring and palette reading as at start-up, or both off for odd-sized inputs.
    reset_pcx();
    if (size % 2 == 0)
        pcx_set_options("-e0 -c");

    std::vector<std::uint8_t> picture(kPictureSize, 0x11);
    std::vector<std::uint8_t> palette(768, 0x22);
    try {
        pcx_decode("FUZZ.PCX", picture.data(), palette.data());
    } catch (const pc::ProgramExit& exit) {
        if (exit.code != 1)
            std::abort();
    }
    for (std::uint8_t component : palette) {
        if (component != 0x22 && component > 63)
            std::abort();
    }
    return 0;
}
