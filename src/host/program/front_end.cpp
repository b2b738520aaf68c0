#include "host/program/front_end.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include <SDL.h>

#include "host/display/text_screen.h"
#include "host/picture/frame_stage.h"
#include "host/program/pictures_directory.h"
#include "host/program/printable_text.h"
#include "host/program/usage_request.h"
#include "host/program/user_errors.h"
#include "host/recording/chapter_list.h"
#include "host/recording/png_writer.h"
#include "host/songs/now_playing.h"
#include "host/sound/audio_inputs.h"
#include "host/window/window.h"
#include "pc/cd/cd_drive.h"
#include "pc/input/keyboard.h"
#include "pc/input/mouse.h"
#include "pc/machine/clock.h"
#include "pc/video/vga.h"

namespace host {

volatile std::sig_atomic_t quit_signal = 0;

namespace {

constexpr pc::Nanoseconds kQuitKeyInterval = 250 * pc::kMillisecond;
constexpr pc::Nanoseconds kAutoEnterDelay = pc::kSecond;

bool write_text_file(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

FrontEnd::FrontEnd(const HostOptions& options, std::unique_ptr<Window> window)
    : options_(options),
      flash_(path_, options.flash_guard, !options.record.empty() || !options.flash_report.empty()),
      window_(std::move(window)),
      snap_taken_(options.snaps.size(), false),
      video_start_(options.from_first_picture ? pc::kNever : 0) {
    if (window_) {
        window_->show_from(path_);
    }
}

FrontEnd::~FrontEnd() = default;

bool FrontEnd::start(std::string& error) {
    constexpr const char* kWhatToDo = "; choose a directory you can write to";
    struct Output {
        const char* option;
        std::string directory;
        bool used;
    };
    const Output outputs[] = {
        {"--out", options_.out_dir,
         !options_.out_dir.empty() && (!options_.snaps.empty() || options_.out_dir != ".")},
        {"--screens", options_.screens_dir, !options_.screens_dir.empty()},
        {"--record", directory_of(options_.record), !options_.record.empty()},
        {"--flash-report", directory_of(options_.flash_report), !options_.flash_report.empty()},
    };
    for (const Output& output : outputs) {
        if (output.used) {
            const std::string problem = output_directory_problem(output.directory);
            if (!problem.empty()) {
                error = std::string(output.option) + ": " + problem + kWhatToDo;
                return false;
            }
        }
    }
    if (options_.loudness_given) {
        video_.bring_to_loudness(options_.loudness);
    }
    if (chapters_expected_) {
        video_.expect_chapters();
    }
    if (!options_.record.empty() &&
        !video_.open(options_.record, options_.record_width, options_.record_height, options_.fps,
                     options_.quality, VideoExtras{}, error)) {
        error = "--record: " + error;
        return false;
    }
    first_sample_.set_next(video_.sound_tap());
    // A video that is not 4:3 frames the picture: last on the path, after the guard.
    if (video_.is_open() && !is_four_by_three(options_.record_width, options_.record_height)) {
        path_.add_stage(std::make_unique<FrameStage>(
            options_.record_width, options_.record_height, options_.panel,
            [this](pc::Nanoseconds time) {
                return now_playing_ != nullptr
                           ? now_playing_->moment(time, first_sample_.first_sample_time())
                           : PanelMoment{};
            }));
    }
    progress_.enable(!window_ && video_.is_open() && isatty(STDERR_FILENO) != 0);
    return true;
}

void FrontEnd::push_key(pc::Machine& machine, std::uint16_t code) {
    machine.keyboard().push(static_cast<std::uint8_t>(code >> 8),
                            static_cast<std::uint8_t>(code & 0xFF));
    ++keys_pushed_;
    last_key_time_ = machine.clock().now();
}

// Scripted mouse events move the pointer and set the left button; like a key, each one
// counts as the user's input, so no Enter is typed for a screen that is being clicked.
void FrontEnd::deliver_mouse(pc::Machine& machine, pc::Nanoseconds now) {
    while (next_mouse_ < options_.mouse_events.size() &&
           options_.mouse_events[next_mouse_].time <= now) {
        const ScriptedMouse& event = options_.mouse_events[next_mouse_++];
        machine.mouse().set_position(event.x, event.y);
        if (event.action == ScriptedMouse::Action::press) {
            machine.mouse().set_buttons(static_cast<std::uint16_t>(machine.mouse().buttons() | 1));
        } else if (event.action == ScriptedMouse::Action::release) {
            machine.mouse().set_buttons(
                static_cast<std::uint16_t>(machine.mouse().buttons() & ~1u));
        }
        last_key_time_ = now;
    }
}

const Picture& FrontEnd::presented(pc::Machine& machine, pc::Nanoseconds now) {
    return path_.present(machine.vga(), machine.config().mouse ? &machine.mouse() : nullptr, now);
}

const Picture& FrontEnd::looked_at(pc::Machine& machine, pc::Nanoseconds now) {
    return path_.look(machine.vga(), machine.config().mouse ? &machine.mouse() : nullptr, now);
}

void FrontEnd::take_snapshots(pc::Machine& machine, pc::Nanoseconds now) {
    for (std::size_t i = 0; i < options_.snaps.size(); ++i) {
        if (snap_taken_[i] || options_.snaps[i].time > now) {
            continue;
        }
        snap_taken_[i] = true;
        const std::string path =
            (std::filesystem::path(options_.out_dir) / ("snap-" + options_.snaps[i].text + ".png"))
                .string();
        std::string error;
        const Picture& screen = looked_at(machine, now);
        bool written = false;
        if (options_.snap_width > 0) {
            Picture scaled;
            stretch_picture(screen, options_.snap_width, options_.snap_height, scaled);
            written = write_png(path, scaled, error);
        } else {
            written = write_png(path, screen, error);
        }
        if (!written) {
            std::fprintf(stderr, "morvane: snapshot: %s\n", error.c_str());
        }
    }
}

pc::Nanoseconds FrontEnd::frame_time(std::uint64_t frame) const {
    return video_start_ + frame * pc::kSecond / static_cast<pc::Nanoseconds>(options_.fps);
}

// --from-first-picture: the video, the song and the disc begin when the start-up is over
// and the screen first shows graphics.
void FrontEnd::check_first_picture(pc::Machine& machine, pc::Nanoseconds now) {
    if (video_start_ != pc::kNever || machine.vga().mode() == pc::Vga::Mode::text) {
        return;
    }
    video_start_ = now;
    video_.start_at(now);
    first_sample_.count_from(now);
    if (held_inputs_ != nullptr) {
        held_inputs_->release_hold();
    }
}

void FrontEnd::write_video_frames(pc::Machine& machine, pc::Nanoseconds now) {
    if (!video_.is_open() || video_start_ == pc::kNever) {
        return;
    }
    while (frame_time(video_frame_) <= now && frame_time(video_frame_) < video_end_) {
        if (!video_.write_frame(presented(machine, now))) {
            // The rest of the run cannot be recorded: finish the file as far as it goes (the
            // message says whether it could be) and, without a window to watch, end the run.
            video_.close();
            report_record_failure();
            record_failed_ = true;
            quitting_ = quitting_ || !window_;
            return;
        }
        ++video_frame_;
    }
}

void FrontEnd::finish_video() {
    std::vector<Chapter> chapters;
    // A disc's video, not one track's (--track), gets a chapter per track.
    if (now_playing_ != nullptr && now_playing_->has_disc() && options_.track == 0 &&
        video_start_ != pc::kNever) {
        chapters = video_chapters(now_playing_->track_starts(), now_playing_->tracks(),
                                  video_start_, frame_time(video_frame_));
        video_.set_chapters(chapters);
    }
    if (!video_.close()) {
        report_record_failure();
        record_failed_ = true;
        return;
    }
    if (const LoudnessTrack* loudness = video_.loudness()) {
        std::fprintf(stderr,
                     "morvane: loudness: measured %.1f LUFS, now %.1f LUFS (gain %+.1f dB, true "
                     "peak %.1f dBTP)\n",
                     loudness->measured().integrated_lufs, loudness->final().integrated_lufs,
                     loudness->gain_db(), loudness->final().true_peak_dbtp);
    }
    if (!chapters.empty() && video_.is_encoded()) {
        std::printf("Chapters of %s (for the video's description):\n%s", options_.record.c_str(),
                    chapter_lines(chapters).c_str());
    }
}

// "--record: cannot write FILE: reason", the reason without the file name it starts with.
void FrontEnd::report_record_failure() const {
    std::string reason = video_.error();
    const std::string named = options_.record + ": ";
    if (reason.rfind(named, 0) == 0) {
        reason.erase(0, named.size());
    }
    const std::string line =
        "--record: cannot write " + options_.record + (reason.empty() ? "" : ": ") + reason;
    std::fprintf(stderr, "morvane: %s\n", printable(line).c_str());
}

// The sound-length end: the song has played through once the card has sampled it for
// its length.
void FrontEnd::check_sound_end(pc::Nanoseconds now) {
    const pc::Nanoseconds first = first_sample_.first_sample_time();
    if (sound_length_ == 0 || first == pc::kNever || video_start_ == pc::kNever) {
        return;
    }
    const pc::Nanoseconds end = first + sound_length_;
    if (now >= end && !quitting_) {
        quitting_ = true;
        video_end_ = std::min(video_end_, end);
    }
}

// The disc's end: the play from track 1 has reached the lead-out. A play stopped before
// its end forgets it (the disc may be started again).
void FrontEnd::check_disc_end(pc::Nanoseconds now) {
    if (disc_drive_ == nullptr || !disc_ends_run_) {
        return;
    }
    // A single track (--track) ends where its play ends; the disc at its lead-out.
    const pc::Nanoseconds lead_out =
        options_.track > 0 ? disc_drive_->play_end_time() : disc_drive_->lead_out_time();
    if (lead_out != pc::kNever) {
        disc_end_ = lead_out;
    } else if (disc_end_ != pc::kNever && now < disc_end_) {
        disc_end_ = pc::kNever;
    }
    if (disc_end_ != pc::kNever && now >= disc_end_ && !quitting_) {
        quitting_ = true;
        video_end_ = std::min(video_end_, disc_end_);
    }
}

// The held disc starts when the card has sampled for the first time, or a second after
// the table of contents was read when no card samples (debug mode).
void FrontEnd::release_disc_audio(pc::Nanoseconds now) {
    if (disc_drive_ == nullptr || !disc_drive_->audio_held()) {
        return;
    }
    if (contents_read_at_ == pc::kNever && disc_drive_->contents_read()) {
        contents_read_at_ = now;
    }
    // From the first picture on, when the video begins there.
    const bool started = options_.from_first_picture
                             ? video_start_ != pc::kNever
                             : first_sample_.first_sample_time() != pc::kNever;
    if (started || (contents_read_at_ != pc::kNever && now - contents_read_at_ >= pc::kSecond)) {
        disc_drive_->release_audio();
    }
}

pc::Nanoseconds FrontEnd::planned_end(pc::Nanoseconds now) const {
    pc::Nanoseconds end = pc::kNever;
    if (sound_length_ != 0) {
        const pc::Nanoseconds first = first_sample_.first_sample_time();
        end = sound_length_ + (first != pc::kNever ? first : now);
    }
    if (disc_drive_ != nullptr && disc_ends_run_) {
        pc::Nanoseconds disc = disc_end_;
        const pc::AudioDisc* in_drive = disc_drive_->disc();
        if (disc == pc::kNever && in_drive != nullptr && in_drive->track_count() > 0) {
            // Not started yet: from now on, the whole disc or the track.
            const int count = in_drive->track_count();
            const int track = options_.track >= 1 && options_.track <= count ? options_.track : 1;
            const std::uint32_t end = options_.track == track && track < count
                                          ? in_drive->track_start(track + 1)
                                          : in_drive->lead_out();
            const std::uint64_t sectors = end - in_drive->track_start(track);
            disc =
                now + static_cast<pc::Nanoseconds>(sectors * pc::kSecond / pc::kCdSectorsPerSecond);
        }
        end = end == pc::kNever ? disc : std::max(end, disc);
    }
    return end;
}

void FrontEnd::show_progress(pc::Nanoseconds now, bool last) {
    if (last) {
        progress_.finish();
        return;
    }
    pc::Nanoseconds total = options_.quit_after_given ? options_.quit_after : planned_end(now);
    progress_.update(now, total == pc::kNever ? 0 : total);
}

// The scan-out at the size the window shows it, into the output directory.
void FrontEnd::save_screenshot(pc::Machine& machine, pc::Nanoseconds now) {
    const PictureBox box = window_->shown_box();
    Picture scaled;
    stretch_picture(looked_at(machine, now), box.width > 0 ? box.width : 640,
                    box.height > 0 ? box.height : 480, scaled);
    // In the desktop's pictures folder unless --out names one; the title shows the full path.
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::absolute(options_.out_given ? options_.out_dir : pictures_directory(), ec);
    const std::string path = screenshot_path(folder.string(), std::time(nullptr));
    std::string error;
    if (write_png(path, scaled, error)) {
        std::fprintf(stderr, "morvane: screenshot saved as %s\n", path.c_str());
        show_notice("screenshot saved as " + path + " (F12)");
    } else {
        std::fprintf(stderr, "morvane: screenshot: %s\n", error.c_str());
        show_notice("no screenshot: " + error);
    }
}

void FrontEnd::show_notice(const std::string& notice, std::chrono::seconds shown) {
    notice_ = notice;
    notice_until_ = std::chrono::steady_clock::now() + shown;
    title_stale_ = true;
}

void FrontEnd::update_title(pc::Machine& machine) {
    if (!keys_shown_) {
        // The window's own keys, for the first seconds of the run (unless one already acted).
        keys_shown_ = true;
        if (notice_.empty()) {
            show_notice(window_keys_notice(machine.cd_drive() != nullptr), std::chrono::seconds(8));
        }
    }
    if (std::string notice = window_->take_notice(); !notice.empty()) {
        show_notice(notice);
    }
    if (!notice_.empty() && std::chrono::steady_clock::now() >= notice_until_) {
        notice_.clear();
        title_stale_ = true;
    }
    const EffectNames effects =
        machine.vga().mode() == pc::Vga::Mode::text ? EffectNames{} : current_effects();
    if (title_stale_ || !(effects == title_effects_)) {
        title_stale_ = false;
        title_effects_ = effects;
        window_->set_title(window_title(effects, notice_));
    }
}

void FrontEnd::poll(pc::Machine& machine) {
    const pc::Nanoseconds now = machine.clock().now();
    while (next_key_ < options_.keys.size() && options_.keys[next_key_].time <= now) {
        push_key(machine, options_.keys[next_key_].code);
        ++next_key_;
    }
    deliver_mouse(machine, now);
    if ((options_.quit_after_given && now >= options_.quit_after) || quit_signal != 0) {
        quitting_ = true;
    }
    check_first_picture(machine, now);
    check_sound_end(now);
    release_disc_audio(now);
    check_disc_end(now);
    if (now_playing_ != nullptr) {
        now_playing_->moment(now, first_sample_.first_sample_time());  // notes track starts
    }
    if (window_) {
        bool close_requested = false;
        keys_pushed_ += static_cast<std::uint64_t>(window_->poll(machine, close_requested));
        if (close_requested) {
            quitting_ = true;
        }
        if (window_->take_screenshot_request()) {
            save_screenshot(machine, now);
        }
        update_title(machine);
    }
    if (quitting_ && !machine.keyboard().has_key() &&
        (!quit_key_sent_ || now - last_quit_key_ >= kQuitKeyInterval)) {
        push_key(machine, kKeyEscape);
        quit_key_sent_ = true;
        last_quit_key_ = now;
    }
    if (quitting_ && video_end_ == pc::kNever && video_.is_encoded()) {
        // A video to share ends where the run was asked to end, without the closing
        // screens (a Y4M recording keeps them).
        video_end_ = options_.quit_after_given ? std::min(now, options_.quit_after) : now;
    }
    take_snapshots(machine, now);
    write_video_frames(machine, now);
    show_progress(now, false);
}

pc::Nanoseconds FrontEnd::poll_deadline(pc::Machine& machine) {
    return std::min(window_ ? window_->deadline(machine) : pc::kNever, run_deadline());
}

void FrontEnd::before_sleep(pc::Machine& machine, pc::Nanoseconds wake) {
    // The program next runs at the machine's wake or at a deadline of the run (a scripted
    // key, the end): until then the picture cannot change.
    if (window_) {
        window_->show_ahead(machine, std::min(wake, run_deadline()));
    }
}

pc::Nanoseconds FrontEnd::run_deadline() const {
    pc::Nanoseconds next = pc::kNever;
    if (next_key_ < options_.keys.size()) {
        next = std::min(next, options_.keys[next_key_].time);
    }
    if (options_.quit_after_given && !quitting_) {
        next = std::min(next, options_.quit_after);
    }
    if (quitting_) {
        next = std::min(next, last_quit_key_ + kQuitKeyInterval);
    }
    for (std::size_t i = 0; i < options_.snaps.size(); ++i) {
        if (!snap_taken_[i]) {
            next = std::min(next, options_.snaps[i].time);
        }
    }
    if (video_.is_open() && video_start_ != pc::kNever) {
        next = std::min(next, frame_time(video_frame_));
    }
    return next;
}

void FrontEnd::dump_screen(pc::Machine& machine) {
    if (options_.screens_dir.empty() || machine.vga().mode() != pc::Vga::Mode::text) {
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "screen-%03d.txt", screen_number_++);
    const std::string path = (std::filesystem::path(options_.screens_dir) / name).string();
    if (!write_text_file(path, text_screen_utf8(std::as_const(machine.vga()).video_memory()))) {
        std::fprintf(stderr, "morvane: --screens: cannot write %s\n", path.c_str());
    }
}

void FrontEnd::key_wait(pc::Machine& machine) {
    const pc::Nanoseconds now = machine.clock().now();
    // A wait starts with the first call and after every key; a screen that polls the
    // keyboard calls this over and over during one wait.
    if (!waiting_ || keys_pushed_ != keys_at_last_wait_) {
        waiting_ = true;
        wait_start_ = now;
        dump_screen(machine);
    }
    // A key typed here ends this wait; the next call then starts a new one.
    keys_at_last_wait_ = keys_pushed_;
    if (quitting_) {
        push_key(machine, kKeyEscape);
        last_quit_key_ = now;
        quit_key_sent_ = true;
    } else if (!window_ && now - std::max(wait_start_, last_key_time_) >= kAutoEnterDelay) {
        push_key(machine, kKeyEnter);
    }
}

int FrontEnd::program_exit(pc::Machine& machine, int code) {
    if (exited_) {
        return code;
    }
    exited_ = true;
    const pc::Nanoseconds now = machine.clock().now();
    take_snapshots(machine, now);
    write_video_frames(machine, now);
    show_progress(now, true);
    if (video_.is_open()) {
        finish_video();
    }
    flash_.report(options_.flash_report);
    if (machine.vga().mode() == pc::Vga::Mode::text) {
        dump_screen(machine);
        const std::string text =
            text_screen_non_blank_rows(std::as_const(machine.vga()).video_memory());
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (code == 1 && shows_usage_lines(text)) {
            std::fputs(kUsagePointer, stdout);
        }
    }
    std::fflush(stdout);
    if (window_) {
        window_->close();
    }
    // The process ends next: release SDL (window, capture devices, its D-Bus connection).
    if (SDL_WasInit(0) != 0) {
        SDL_Quit();
    }
    return record_failed_ && code == 0 ? kRecordingFailedExitCode : code;
}

}  // namespace host
