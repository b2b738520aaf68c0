// The morvane program: takes the host options, builds the virtual PC, attaches the window
// (or the headless front end) and the sound card, and runs Morvane on it.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "core/startup.h"
#include "host/audio_inputs.h"
#include "host/front_end.h"
#include "host/host_options.h"
#include "host/window.h"
#include "pc/machine.h"
#include "pc/sound_cards.h"

namespace {

// Only sets the flag, since a signal handler can do little else without risk.
void on_quit_signal(int) {
    host::quit_signal = 1;
}

// SIGINT/SIGTERM end the run in the orderly way; a second one ends it at once.
void install_quit_signals() {
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    // SA_RESETHAND restores the default action as the handler is entered; that is what makes a
    // second signal end the process.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    const std::string program = argc > 0 ? args[0] : "morvane";
    host::HostOptions options;
    std::vector<std::string> rest;
    std::string error;
    // Bad options exit with status 2 before anything is built; the arguments not taken here are
    // left in rest for morvane_main.
    if (!host::parse_host_options(args, options, rest, error)) {
        std::fprintf(stderr, "morvane: %s\n", error.c_str());
        std::fprintf(stderr, "Try 'morvane --help' for the list of options.\n");
        return 2;
    }
    // Help, version and the audio device list each answer and exit before any window or machine
    // exists.
    if (options.help) {
        std::fputs(host::help_text("morvane").c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("Morvane 5.3\n");
        return 0;
    }
    if (options.list_audio) {
        return host::list_audio_devices() ? 0 : 1;
    }

    // The window comes before the machine: if it fails, the run turns headless, and headless
    // decides config.virtual_time below.
    std::unique_ptr<host::Window> window;
    if (!options.headless) {
        window = host::Window::create(options.scale, options.fullscreen, error);
        if (!window) {
            std::fprintf(stderr, "morvane: %s, running headless (use --headless to silence this)\n",
                         error.c_str());
            options.headless = true;
        }
    }

    pc::MachineConfig config;
    config.virtual_time = options.headless;
    config.cpu = options.cpu;
    config.vesa = options.vesa;
    config.mouse = options.mouse;
    config.xms = options.xms;
    config.vga_bytes_per_second = options.vga_speed;
    config.epoch_seconds = options.epoch;
    pc::Machine machine(config);
    pc::install(&machine);

    // The front end takes ownership of the window, which is null when headless.
    host::FrontEnd front_end(options, std::move(window));
    if (!front_end.start(error)) {
        std::fprintf(stderr, "morvane: %s\n", error.c_str());
        return 2;
    }
    host::AudioInputs audio_inputs;
    if (!audio_inputs.open(options, &machine.clock(), error)) {
        std::fprintf(stderr, "morvane: %s\n", error.c_str());
        return 2;
    }
    audio_inputs.connect(machine.analogue_inputs());
    machine.set_host(&front_end);
    pc::attach_sound_card(machine, options.card_family, options.sound_blaster);
    install_quit_signals();

    // morvane_argv points into the strings of rest, so rest must stay unchanged until morvane_main
    // returns. The trailing null follows the argv convention and is not counted in the argc
    // passed.
    std::vector<char*> morvane_argv;
    for (std::string& arg : rest) {
        morvane_argv.push_back(arg.data());
    }
    morvane_argv.push_back(nullptr);
    const int result = morvane_main(static_cast<int>(rest.size()), morvane_argv.data());
    machine.exit(result);
}
