// The host side of the virtual PC: scripted keys, the quit sequence, text-screen dumps,
// PNG snapshots, the Y4M video and the final screen on standard output. With a window it
// also shows the scan-out and takes keys and mouse from it; without one (headless) it
// types Enter whenever Morvane waits for a key for a second without a scripted one.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/display/scanout.h"
#include "host/picture/flash_safety.h"
#include "host/picture/picture_path.h"
#include "host/program/host_options.h"
#include "host/recording/first_sample_tap.h"
#include "host/recording/progress.h"
#include "host/recording/recording.h"
#include "host/window/window_title.h"
#include "pc/machine/machine.h"

namespace pc {
class CdDrive;
}

namespace host {

class AudioInputs;
class NowPlaying;
class Window;

// Set by the SIGINT/SIGTERM/SIGHUP handler: end the run in the orderly way.
extern volatile std::sig_atomic_t quit_signal;

// The exit code of a run whose --record file could not be written.
inline constexpr int kRecordingFailedExitCode = 3;

class FrontEnd : public pc::HostHooks {
  public:
    // `window` null: headless.
    FrontEnd(const HostOptions& options, std::unique_ptr<Window> window);
    ~FrontEnd() override;

    // Opens the video file and checks the output directories; false with a message.
    bool start(std::string& error);

    void poll(pc::Machine& machine) override;
    pc::Nanoseconds poll_deadline(pc::Machine& machine) override;
    void before_sleep(pc::Machine& machine, pc::Nanoseconds wake) override;
    void key_wait(pc::Machine& machine) override;
    // A recording that failed turns an orderly exit (0) into kRecordingFailedExitCode.
    int program_exit(pc::Machine& machine, int code) override;

    // Ends the run as the user would: Esc, then keys until Morvane has exited.
    void request_quit() { quitting_ = true; }

    int screens_written() const { return screen_number_; }
    std::uint64_t video_frames() const { return video_.frames_written(); }
    // Where the sound card hands what it sampled (for the video's sound and the song's end).
    pc::SampleTap* sound_tap() { return &first_sample_; }
    // Ends the run `length` after the card started sampling (the length of the song).
    void end_after_sound(pc::Nanoseconds length) { sound_length_ = length; }
    // What the panel of a framed video shows, and the chapters of a disc's video (not owned;
    // null: nothing).
    void show_now_playing(NowPlaying* now_playing) { now_playing_ = now_playing; }
    // The video will get chapters (a disc's render); call before start().
    void expect_chapters() { chapters_expected_ = true; }
    // Inputs held silent until the first picture (--from-first-picture).
    void release_at_first_picture(AudioInputs* inputs) { held_inputs_ = inputs; }
    // The drive of a render's disc. Audio it holds back starts once the card listens (or
    // at the first picture), so the first track played is heard from its start; with
    // `ends_run` the run ends when the disc has played out to its lead-out.
    void render_disc(pc::CdDrive* drive, bool ends_run) {
        disc_drive_ = drive;
        disc_ends_run_ = ends_run;
    }

  private:
    // The machine time of the next scripted key, snapshot, video frame or step of the end.
    pc::Nanoseconds run_deadline() const;
    void push_key(pc::Machine& machine, std::uint16_t code);
    void deliver_mouse(pc::Machine& machine, pc::Nanoseconds now);
    void dump_screen(pc::Machine& machine);
    void take_snapshots(pc::Machine& machine, pc::Nanoseconds now);
    void write_video_frames(pc::Machine& machine, pc::Nanoseconds now);
    void report_record_failure() const;
    // Gives the video its chapters, closes it, and prints the chapters and the loudness.
    void finish_video();
    void check_sound_end(pc::Nanoseconds now);
    void check_disc_end(pc::Nanoseconds now);
    void release_disc_audio(pc::Nanoseconds now);
    void check_first_picture(pc::Machine& machine, pc::Nanoseconds now);
    // Machine time of video frame `frame`.
    pc::Nanoseconds frame_time(std::uint64_t frame) const;
    // The machine time the run ends by itself (song or disc), as far as it is known yet;
    // kNever when it does not, or is not known.
    pc::Nanoseconds planned_end(pc::Nanoseconds now) const;
    void save_screenshot(pc::Machine& machine, pc::Nanoseconds now);
    void update_title(pc::Machine& machine);
    // Shows what a key of the window's own did on the title for a few seconds.
    void show_notice(const std::string& notice,
                     std::chrono::seconds shown = std::chrono::seconds(3));
    void show_progress(pc::Nanoseconds now, bool last);
    // The picture presented at `now`, from the path: a video frame.
    const Picture& presented(pc::Machine& machine, pc::Nanoseconds now);
    // What the path would present at `now`, for a snapshot or a screenshot.
    const Picture& looked_at(pc::Machine& machine, pc::Nanoseconds now);

    HostOptions options_;
    PicturePath path_;
    FlashSafety flash_;
    std::unique_ptr<Window> window_;
    std::size_t next_key_ = 0;
    std::size_t next_mouse_ = 0;
    std::uint64_t keys_pushed_ = 0;
    bool quitting_ = false;
    bool quit_key_sent_ = false;
    pc::Nanoseconds last_quit_key_ = 0;
    std::vector<bool> snap_taken_;

    // Key waits.
    bool waiting_ = false;
    pc::Nanoseconds wait_start_ = 0;
    pc::Nanoseconds last_key_time_ = 0;
    std::uint64_t keys_at_last_wait_ = 0;
    int screen_number_ = 0;

    Recording video_;
    NowPlaying* now_playing_ = nullptr;
    bool chapters_expected_ = false;
    std::uint64_t video_frame_ = 0;
    pc::Nanoseconds video_end_ = pc::kNever;  // no frames from here on: the run is ending
    pc::Nanoseconds sound_length_ = 0;        // 0: the run does not end with the sound
    FirstSampleTap first_sample_;
    pc::CdDrive* disc_drive_ = nullptr;  // null: no disc rendered
    bool disc_ends_run_ = false;
    pc::Nanoseconds disc_end_ = pc::kNever;  // when the running play reaches the lead-out
    pc::Nanoseconds contents_read_at_ = pc::kNever;
    AudioInputs* held_inputs_ = nullptr;
    // Where the video begins: 0, or with --from-first-picture the first picture (kNever
    // until then).
    pc::Nanoseconds video_start_ = 0;
    ProgressLine progress_;
    EffectNames title_effects_;
    std::string notice_;
    std::chrono::steady_clock::time_point notice_until_{};
    bool title_stale_ = false;
    bool keys_shown_ = false;  // the window's own keys were named on the title
    bool exited_ = false;
    bool record_failed_ = false;
};

}  // namespace host
