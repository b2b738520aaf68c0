// A video of the page's song, made in a worker: Morvane on virtual time (no waiting on the
// clock), as the window's headless renderer runs it, its pictures handed to the page's
// video encoder at the video's frame times.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/machine/machine.h"
#include "web/page_inputs.h"

namespace web {

struct RenderJob {
    int width = 640;
    int height = 480;
    int fps = 30;
    // The video (and the song) begin with the first picture that is not the text-mode
    // start-up screen.
    bool from_first_picture = true;
    pc::Nanoseconds length = 0;  // the song's
};

class RenderHost : public pc::HostHooks {
  public:
    RenderHost(const RenderJob& job, SongInput& song);
    void poll(pc::Machine& machine) override;
    void key_wait(pc::Machine& machine) override;
    int program_exit(pc::Machine& machine, int code) override;

  private:
    pc::Nanoseconds frame_time(std::uint64_t frame) const;
    void write_frame(pc::Machine& machine, pc::Nanoseconds now);
    void push_key(pc::Machine& machine, std::uint16_t code);

    RenderJob job_;
    SongInput& song_;
    pc::Nanoseconds video_start_;  // kNever until the first picture
    bool song_started_ = false;
    std::uint64_t frame_ = 0;
    bool ending_ = false;
    std::vector<std::uint32_t> rgba_;
    // Key waits: Enter after a second of one, as the headless renderer types it; Esc and
    // keys until Morvane has gone once the song has played.
    bool waiting_ = false;
    pc::Nanoseconds wait_start_ = 0;
    std::uint64_t keys_pushed_ = 0, keys_at_wait_ = 0;
    pc::Nanoseconds last_key_time_ = 0;
};

// The job the page's worker gave (Module.renderJob), or none: the page plays live.
bool page_render_job(RenderJob& job);

}  // namespace web
