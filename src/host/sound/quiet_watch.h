// Notices quiet music: sound the card samples that clearly arrives but which Morvane, block
// by block, mostly takes for silence (it then shows its idle messages instead of drawing).
// Such an input is what --auto-level is for, so the run suggests it, once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/sound/analogue.h"

namespace host {

class QuietWatch {
  public:
    // Frames in one of Morvane's sound blocks, and the heard time judged at once.
    static constexpr std::size_t kBlockFrames = 320;
    static constexpr double kJudgedSeconds = 10.0;
    // Sound "arrives" in a block whose level is above this (-50 dB), as the automatic
    // level counts it: below, the level would hold and --auto-level would not help.
    static constexpr float kArrivingRms = 0.003f;

    // Watches `frames` interleaved stereo frames at `rate` Hz. `silence_level` is Morvane's
    // (a block is silence when no channel's peak-to-peak passes it, in 8-bit steps).
    // True once, when a judged stretch had sound arriving in most of its blocks and Morvane
    // took most of those for silence.
    bool heard(const float* stereo, std::size_t frames, std::uint32_t rate, int silence_level);
    // The loudest sample of the stretch judged quiet, in dB of full scale.
    double peak_db() const;

  private:
    void end_block(int silence_level);

    bool suggested_ = false;
    std::size_t block_filled_ = 0;
    float block_low_[2] = {0, 0}, block_high_[2] = {0, 0};
    double block_square_ = 0;
    std::size_t blocks_ = 0, arriving_ = 0, quiet_arriving_ = 0;
    double stretch_seconds_ = 0;
    float stretch_peak_ = 0, quiet_peak_ = 0;
};

// What the sound card sampled, watched by a QuietWatch before it goes on to `next`; the
// suggestion goes to standard error.
class QuietWatchTap : public pc::SampleTap {
  public:
    explicit QuietWatchTap(pc::SampleTap* next) : next_(next) {}
    void sampled(pc::Nanoseconds start, const float* stereo, std::size_t frames,
                 std::uint32_t rate) override;

  private:
    pc::SampleTap* next_;
    QuietWatch watch_;
};

}  // namespace host
