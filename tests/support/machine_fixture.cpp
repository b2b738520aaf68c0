/*
 * Gives each test a freshly built virtual machine over Morvane's reset state, can rebuild that
 * machine on request, and reads the VGA text screen back as strings.
 */
#include "support/machine_fixture.h"

#include "audio/audio.h"
#include "config/settings.h"
#include "core/idle.h"
#include "core/random.h"
#include "core/state.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"
#include "effects/translate.h"
#include "pc/machine/services.h"
#include "pc/video/vga.h"

void MachineTest::SetUp() {
    reset_settings();
    reset_core_state();
    reset_pictures();
    reset_effect_tables();
    reset_audio();
    reset_translation();
    reset_idle_messages();
    // A fixed seed makes each test's random choices repeat from run to run.
    morvane_srand(1);
    rebuild(pc::MachineConfig{});
}

void MachineTest::TearDown() {
    pc::install(nullptr);
    machine_.reset();
}

void MachineTest::rebuild(pc::MachineConfig config) {
    config.exit_throws = true;
    // The old machine is uninstalled before it is destroyed, so the installed pointer never refers
    // to a destroyed machine.
    pc::install(nullptr);
    machine_.reset();
    machine_ = std::make_unique<pc::Machine>(config);
    pc::install(machine_.get());
}

std::string MachineTest::text_row(int row) {
    const std::uint8_t* cells = machine_->vga().text_memory();
    std::string text;
    for (int column = 0; column < 80; ++column) {
        // Each cell is two bytes, character then attribute; row 1, column 2 reads byte (80 + 2) *
        // 2 = 164.
        text += static_cast<char>(cells[(row * 80 + column) * 2]);
    }
    return text;
}
