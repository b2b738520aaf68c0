// The morvane program: takes the host options, builds the virtual PC, attaches the window
// (or the headless front end) and the sound card, and runs Morvane on it.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/startup.h"
#include "host/disc/cd_audio_path.h"
#include "host/disc/disc_sources.h"
#include "host/disc/file_disc.h"
#include "host/disc/file_kind.h"
#include "host/program/front_end.h"
#include "host/program/host_options.h"
#include "host/program/printable_text.h"
#include "host/program/settings_directory.h"
#include "host/program/start_input.h"
#include "host/program/track_renders.h"
#include "host/program/usage_request.h"
#include "host/program/user_errors.h"
#include "host/songs/now_playing.h"
#include "host/songs/song_tags.h"
#include "host/sound/audio_inputs.h"
#include "host/sound/auto_level.h"
#include "host/sound/quiet_watch.h"
#include "host/sound/speaker_output.h"
#include "host/window/window.h"
#include "pc/cd/cd_drive.h"
#include "pc/cd/mscdex.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "pc/sound/sound_cards.h"

namespace {

void on_quit_signal(int) {
    host::quit_signal = 1;
}

// SIGINT/SIGTERM/SIGHUP (a closed terminal) end the run in the orderly way, so a video is
// finished. A second Ctrl+C or SIGTERM ends it at once; hang-ups never do, because a closed
// terminal often sends more than one (the shell forwards its own to its jobs, the kernel
// signals the foreground group when the shell exits).
void install_quit_signals() {
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Everything after Morvane's options names the disc, unless --cd did.
bool open_disc(const host::HostOptions& options, const std::vector<std::string>& rest,
               std::unique_ptr<host::FileDisc>& disc, std::vector<host::DiscFile>& sources,
               std::string& error) {
    const std::size_t first = host::first_file_argument(rest);
    const std::vector<std::string> files(rest.begin() + static_cast<std::ptrdiff_t>(first),
                                         rest.end());
    if (!options.cdrom) {
        if (!options.cd.empty() || !files.empty()) {
            error = "--no-cdrom leaves no CD drive for the disc";
            return false;
        }
        return true;
    }
    if (!host::disc_files(options.cd, files, sources, error)) {
        return false;
    }
    if (!sources.empty()) {
        disc = host::FileDisc::open(sources, error);
    }
    return sources.empty() || disc != nullptr;
}

// "morvane: MESSAGE" on standard error, with what came from the user (option words, file
// names) made safe to show on a terminal.
void say(const std::string& message) {
    std::fprintf(stderr, "morvane: %s\n", host::printable(message).c_str());
}

// A file the virtual DOS refused (a FIFO or device where Morvane opens a file): said once.
void say_refused_file(const std::string& path, std::uint32_t mode) {
    static std::set<std::string> said;
    const std::string shown = std::filesystem::path(path).lexically_normal().string();
    if (said.insert(shown).second) {
        const char* kind = host::file_kind(mode);
        say(shown + ": " + (kind != nullptr ? kind : "a special file") +
            ", not a regular file; not opened");
    }
}

// The song file a render plays: the line input's, else the microphone's; empty: none.
std::string song_file(const host::HostOptions& options) {
    for (const std::string& spec : {options.line, options.mic}) {
        if (spec.rfind("file:", 0) == 0) {
            return spec.substr(5);
        }
    }
    return {};
}

std::unique_ptr<host::SpeakerOutput> speakers;
const host::CdAudioPath* cd_audio_path = nullptr;

// MORVANE_CD_DELAY set: how long the CD audio waits on its way to the speakers and to the
// card, printed at exit.
void report_cd_delay() {
    const host::SpeakerOutput::Delay d =
        speakers ? speakers->delay() : host::SpeakerOutput::Delay{};
    if (d.callbacks == 0 || cd_audio_path == nullptr) {
        std::fprintf(stderr, "morvane: CD delay: nothing reached the speakers\n");
        return;
    }
    const double card_ms = cd_audio_path->mean_card_backlog_ms();
    const double speaker_ms = d.mean_wait_ms + d.device_ms;
    std::fprintf(stderr,
                 "morvane: CD delay: speakers %.1f ms after the drive (ring %.1f ms mean, %.1f ms "
                 "max, starting at %.1f ms, device buffer %.1f ms), card %.1f ms after the drive: "
                 "the speakers are %.1f ms behind the card; %llu callbacks, %llu underruns\n",
                 speaker_ms, d.mean_wait_ms, d.max_wait_ms, d.start_ms, d.device_ms, card_ms,
                 speaker_ms - card_ms, static_cast<unsigned long long>(d.callbacks),
                 static_cast<unsigned long long>(d.underruns));
}

}  // namespace

int main(int argc, char** argv) {
    // Past the file size limit a write fails with EFBIG, which the writers report, rather
    // than killing the process with a video left without its index.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv, argv + argc);
    const std::string program = argc > 0 ? args[0] : "morvane";
    host::HostOptions options;
    std::vector<std::string> rest;
    std::string error;
    if (!host::parse_host_options(args, options, rest, error)) {
        say(error);
        if (error.rfind("unknown option", 0) != 0) {  // that one says where to look itself
            std::fprintf(stderr, "Try 'morvane --help' for the list of options.\n");
        }
        return 2;
    }
    if (options.from_desktop) {
        host::apply_desktop_start(options.cd, rest);
    }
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

    // The CD drive's disc, checked before anything starts.
    std::unique_ptr<host::FileDisc> disc;
    std::vector<host::DiscFile> disc_sources;
    if (!open_disc(options, rest, disc, disc_sources, error)) {
        say(error);
        return 2;
    }

    if (options.each_track) {
        if (options.record.empty() || disc == nullptr || options.track > 0) {
            std::fprintf(stderr,
                         "morvane: --each-track needs --record=FILE and a disc (audio "
                         "files or --cd), and no --track\n");
            return 2;
        }
        install_quit_signals();
        return host::render_each_track("/proc/self/exe", args, options.record,
                                       host::read_disc_details(disc_sources, *disc));
    }
    if (options.track > 0 && (disc == nullptr || options.track > disc->track_count())) {
        std::fprintf(stderr, "morvane: --track=%d: %s\n", options.track,
                     disc == nullptr ? "there is no disc (audio files or --cd)"
                                     : "the disc has no such track");
        return 2;
    }
    if (!options.headless && host::asks_for_usage_lines(rest)) {
        // Morvane stops at its usage lines before it uses a window or an input: none opens.
        options.headless = true;
        options.line = options.mic = "silence";
    }
    std::unique_ptr<host::Window> window;
    if (!options.headless) {
        // Only the window systems the environment names: otherwise SDL falls back to an
        // invisible off-screen window when the display cannot be reached.
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", wayland != nullptr && *wayland != '\0' ? "wayland,x11" : "x11",
               0);
        window = host::Window::create(options.scale, options.fullscreen, error);
        if (!window) {
            const std::string problem = host::no_window_problem(error);
            // A run that asked for files can make them without a window; any other needs one.
            if (options.record.empty() && options.snaps.empty()) {
                std::fprintf(stderr,
                             "morvane: %s: run it in a desktop session, or render without a "
                             "window with --headless --record=FILE.mp4\n",
                             problem.c_str());
                return 2;
            }
            std::fprintf(stderr, "morvane: %s: rendering headless\n", problem.c_str());
            options.headless = true;
        }
    }
    if (!options.headless) {
        host::say_start_hints(options, rest, disc != nullptr);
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
    machine.dos().set_settings_directory(host::settings_directory());
    machine.dos().set_write_directory(host::write_directory());
    machine.dos().set_refused_file_notice(say_refused_file);

    host::FrontEnd front_end(options, std::move(window));
    if (disc != nullptr && options.track == 0) {
        front_end.expect_chapters();
    }
    if (!front_end.start(error)) {
        say(error);
        return 2;
    }
    host::AudioInputs audio_inputs;
    if (!audio_inputs.open(options, &machine.clock(), error)) {
        say(error);
        return 2;
    }
    if (options.from_first_picture) {
        audio_inputs.hold();
        front_end.release_at_first_picture(&audio_inputs);
    }
    audio_inputs.connect(machine.analogue_inputs());
    // A window run suggests --auto-level once when the music it hears is too quiet to draw.
    host::QuietWatchTap quiet_watch(front_end.sound_tap());
    machine.analogue_inputs().tap =
        options.headless || options.auto_level ? front_end.sound_tap() : &quiet_watch;
    // A headless render of a song ends with the song (the longer one, when both inputs play
    // a file).
    const bool ends_by_itself = options.headless && !options.quit_after_given;
    if (ends_by_itself) {
        front_end.end_after_sound(audio_inputs.song_length());
    }
    machine.set_host(&front_end);

    // The drive goes on before the card, so that the card hears what it played up to now.
    // The speakers play the CD and, unless --no-playback, a song file on an input.
    if (!options.headless) {
        speakers = std::make_unique<host::SpeakerOutput>();
        if (options.playback) {
            audio_inputs.play_songs(speakers->songs());
        }
    }
    host::CdAudioPath cd_audio(machine.analogue_inputs(), speakers.get());
    pc::CdDrive* cd_drive = nullptr;
    cd_audio_path = &cd_audio;
    if (options.cdrom) {
        pc::CdDrive& drive = pc::attach_cd_drive(machine);
        cd_drive = &drive;
        drive.set_sink(&cd_audio);
        drive.insert(disc.get());
        drive.set_autoplay(options.autoplay && disc != nullptr);
        drive.set_autoplay_track(options.track);
        // A render of an album starts the disc (by itself or at -c N) once the card
        // listens (or at the first picture), and a headless one that plays by itself ends
        // when the disc has played out.
        if ((options.headless || options.from_first_picture) && disc != nullptr) {
            drive.hold_audio();
            front_end.render_disc(&drive, ends_by_itself && options.autoplay);
        }
        machine.analogue_inputs().cd = &cd_audio;
    }
    // The card hears the CD through the automatic level too; the speakers play it as it is.
    host::AutoLevelSource cd_level(cd_audio);
    if (options.cdrom && options.auto_level) {
        machine.analogue_inputs().cd = &cd_level;
    }
    if (std::getenv("MORVANE_CD_DELAY") != nullptr) {
        std::atexit(report_cd_delay);
    }
    // What the panel of a framed video says, the chapters and the track files.
    host::NowPlaying now_playing;
    if (!options.record.empty()) {
        if (cd_drive != nullptr && disc != nullptr) {
            now_playing.set_disc(cd_drive, host::read_disc_details(disc_sources, *disc));
        } else if (const std::string song = song_file(options); !song.empty()) {
            host::SongDetails details = host::read_song_details(song);
            details.length = audio_inputs.song_length();
            now_playing.set_song(std::move(details));
        }
        front_end.show_now_playing(&now_playing);
    }
    pc::attach_sound_card(machine, options.card_family, options.sound_blaster);
    install_quit_signals();

    std::vector<char*> morvane_argv;
    for (std::string& arg : rest) {
        morvane_argv.push_back(arg.data());
    }
    morvane_argv.push_back(nullptr);
    const int result = morvane_main(static_cast<int>(rest.size()), morvane_argv.data());
    machine.exit(result);
}
