// Minimal entry point: Morvane on a headless virtual machine.
#include "core/startup.h"
#include "pc/machine.h"

int main(int argc, char** argv) {
    pc::MachineConfig config;
    pc::Machine machine(config);
    pc::install(&machine);
    const int result = morvane_main(argc, argv);
    machine.exit(result);
}
