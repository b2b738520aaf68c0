#include "web/page_render.h"

#include <emscripten.h>

#include <algorithm>

#include "host/display/scanout.h"
#include "host/program/key_names.h"
#include "pc/input/keyboard.h"
#include "pc/video/vga.h"

namespace web {
namespace {

// As the window's headless renderer: Enter for a screen that waits a second for a key.
constexpr pc::Nanoseconds kAutoEnterDelay = pc::kSecond;
// A video that waits for the first picture begins by this machine time in any case (options
// that keep Morvane on its text screens must not leave the render running for ever).
constexpr pc::Nanoseconds kLongestWaitForPicture = 30 * pc::kSecond;
// Pixels as VideoFrame's RGBX takes them: bytes R, G, B, A.
constexpr host::PixelLayout kFrameLayout{0, 8, 16, 0xFF000000};

// Hands a picture to the page's encoder, which returns once it has room for the next.
EM_ASYNC_JS(void, hand_frame, (const std::uint32_t* rgba, int width, int height, double micros), {
    await Module.renderFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                             micros);
});

}  // namespace

bool page_render_job(RenderJob& job) {
    if (EM_ASM_INT({ return Module.renderJob ? 1 : 0; }) == 0) {
        return false;
    }
    job.width = EM_ASM_INT({ return Module.renderJob.width; });
    job.height = EM_ASM_INT({ return Module.renderJob.height; });
    job.fps = EM_ASM_INT({ return Module.renderJob.fps; });
    job.from_first_picture = EM_ASM_INT({ return Module.renderJob.fromFirstPicture ? 1 : 0; }) != 0;
    job.length = static_cast<pc::Nanoseconds>(EM_ASM_DOUBLE({ return Module.renderJob.seconds; }) *
                                              static_cast<double>(pc::kSecond));
    job.width = std::clamp(job.width, 16, 3840) & ~1;
    job.height = std::clamp(job.height, 16, 2160) & ~1;
    job.fps = std::clamp(job.fps, 1, 120);
    return true;
}

RenderHost::RenderHost(const RenderJob& job, SongInput& song)
    : job_(job), song_(song), video_start_(job.from_first_picture ? pc::kNever : 0) {
    rgba_.resize(static_cast<std::size_t>(job_.width) * static_cast<std::size_t>(job_.height));
}

pc::Nanoseconds RenderHost::frame_time(std::uint64_t frame) const {
    return video_start_ +
           static_cast<pc::Nanoseconds>(frame * pc::kSecond / static_cast<std::uint64_t>(job_.fps));
}

void RenderHost::poll(pc::Machine& machine) {
    const pc::Nanoseconds now = machine.clock().now();
    if (video_start_ == pc::kNever) {
        if (machine.vga().mode() == pc::Vga::Mode::text && now < kLongestWaitForPicture) {
            return;
        }
        video_start_ = now;
    }
    if (!song_started_) {
        song_started_ = true;
        song_.start(false);
    }
    while (!ending_ && frame_time(frame_) <= now) {
        if (frame_time(frame_) >= video_start_ + job_.length) {
            ending_ = true;  // the song has played: Morvane is asked to end
            push_key(machine, host::kKeyEscape);
            break;
        }
        write_frame(machine, now);
    }
}

void RenderHost::write_frame(pc::Machine& machine, pc::Nanoseconds now) {
    const auto pitch = static_cast<std::size_t>(job_.width);
    if (!host::render_scanout_stretched(machine.vga(), kFrameLayout, rgba_.data(), pitch,
                                        job_.width, job_.height)) {
        int width = 0, height = 0;
        host::scanout_size(machine.vga(), width, height);
        std::vector<std::uint32_t> own(static_cast<std::size_t>(width) *
                                       static_cast<std::size_t>(height));
        host::render_scanout(machine.vga(), nullptr, now, kFrameLayout, own.data(),
                             static_cast<std::size_t>(width));
        host::stretch_pixels(own.data(), width, height, static_cast<std::size_t>(width),
                             rgba_.data(), job_.width, job_.height, pitch);
    }
    const double micros = static_cast<double>(frame_time(frame_) - video_start_) / pc::kMicrosecond;
    hand_frame(rgba_.data(), job_.width, job_.height, micros);
    ++frame_;
}

void RenderHost::push_key(pc::Machine& machine, std::uint16_t code) {
    machine.keyboard().push(static_cast<std::uint8_t>(code >> 8),
                            static_cast<std::uint8_t>(code & 0xFF));
    ++keys_pushed_;
    last_key_time_ = machine.clock().now();
}

void RenderHost::key_wait(pc::Machine& machine) {
    const pc::Nanoseconds now = machine.clock().now();
    if (!waiting_ || keys_pushed_ != keys_at_wait_) {
        waiting_ = true;
        wait_start_ = now;
    }
    keys_at_wait_ = keys_pushed_;
    if (now - std::max(wait_start_, last_key_time_) >= kAutoEnterDelay) {
        push_key(machine, ending_ ? host::kKeyEscape : host::kKeyEnter);
    }
}

int RenderHost::program_exit(pc::Machine& /*machine*/, int code) {
    EM_ASM({ Module.renderEnded($0, $1); }, code, static_cast<double>(frame_));
    return code;
}

}  // namespace web
