// Morvane in a web page: the virtual PC with a Sound Blaster and a CD-ROM drive, its time the
// page's clock, its picture on the page's canvas, its line input the song dropped on the page
// (or the microphone) and its disc the songs dropped together. The page's script passes
// Morvane's options as the program's arguments. In the page's video worker the same program
// renders the song on virtual time instead (web/page_render.h).
#include <emscripten.h>

#include <cstdint>
#include <memory>

#include "core/startup.h"
#include "pc/cd/cd_drive.h"
#include "pc/cd/mscdex.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "pc/sound/sound_cards.h"
#include "web/browser_clock.h"
#include "web/page_render.h"
#include "web/page_session.h"

namespace {

// The page's folder: MORVANE.INI, palettes, pictures and tables, kept in the browser's
// storage by the page's script.
constexpr const char* kSettingsFolder = "/morvane";
// Video memory writes at the speed the Linux front end gives them.
constexpr std::uint32_t kVgaBytesPerSecond = 32'000'000;

}  // namespace

// The song dropped on the page rendered to a video: no speakers or keys; the machine as the
// window's headless renderer builds it, with its CD-ROM drive (empty: Morvane looks for it as
// it does there, so its timeline is the same).
int render(const web::RenderJob& job, int argc, char** argv) {
    pc::MachineConfig config;
    config.virtual_time = true;
    config.current_directory = kSettingsFolder;
    config.vga_bytes_per_second = kVgaBytesPerSecond;
    config.epoch_seconds =
        static_cast<std::int64_t>(EM_ASM_DOUBLE({ return Module.renderJob.epoch; }));
    pc::Machine machine(config);
    pc::install(&machine);
    web::SongInput song(machine.clock());
    web::RenderHost host(job, song);
    machine.set_host(&host);
    machine.analogue_inputs().line = &song;
    pc::attach_cd_drive(machine);
    pc::attach_sound_card(machine, pc::CardFamily::sound_blaster, pc::SoundBlasterConfig{});

    web::PageSession session;
    session.machine = &machine;
    session.song = &song;
    web::set_page_session(&session);
    EM_ASM({ Module.renderReady(); });
    const int result = morvane_main(argc, argv);
    machine.exit(result);
}

int main(int argc, char** argv) {
    web::RenderJob job;
    if (web::page_render_job(job)) {
        return render(job, argc, argv);
    }
    auto clock = std::make_shared<web::BrowserClock>();
    pc::MachineConfig config;
    config.virtual_time = false;
    config.live_clock = clock;
    config.current_directory = kSettingsFolder;
    config.vga_bytes_per_second = kVgaBytesPerSecond;
    pc::Machine machine(config);
    pc::install(&machine);

    web::PageHost host(*clock);
    machine.set_host(&host);
    web::SongInput song(machine.clock());
    web::LiveInput live;
    machine.analogue_inputs().line = &song;

    web::CdAudio cd_audio(machine.analogue_inputs());
    pc::CdDrive& drive = pc::attach_cd_drive(machine);
    drive.set_sink(&cd_audio);
    machine.analogue_inputs().cd = &cd_audio;
    pc::attach_sound_card(machine, pc::CardFamily::sound_blaster, pc::SoundBlasterConfig{});

    web::PageSession session;
    session.machine = &machine;
    session.host = &host;
    session.song = &song;
    session.live = &live;
    session.cd_audio = &cd_audio;
    web::set_page_session(&session);
    web::listen_to_keys_and_mouse();

    const int result = morvane_main(argc, argv);
    machine.exit(result);
}
