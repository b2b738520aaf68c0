// The flash guard: keeps the presented pictures under the flash limit. A picture whose
// transition would make a one-second period hold more than three flashes is presented
// with each pixel that would complete it blended from the last presented colour toward
// the drawn one only as far as stays short of the threshold; once a period has room, the
// drawn picture is presented again. Pictures that complete no such flash pass on exactly as
// drawn. It checks what it presents, so its analyser is the flash check of its output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/picture/flash_analyser.h"
#include "host/picture/picture_stage.h"

namespace host {

class FlashGuard : public PictureStage {
  public:
    const Picture& pass(const Picture& in, pc::Nanoseconds time) override;
    const Picture& look(const Picture& in, pc::Nanoseconds time) override;
    // Off, the guard passes every picture on as drawn and only checks it (a page turns it
    // on and off as its viewer asks). On from the start.
    void set_active(bool active) { active_ = active; }
    bool active() const { return active_; }
    // True while the last picture presented was not the one drawn.
    bool catching_up() const override { return holding_; }
    const FlashAnalyser& analyser() const { return analyser_; }
    // Pictures presented otherwise than drawn so far.
    std::uint64_t held_pictures() const { return held_pictures_; }

  private:
    // The kinds of transition (analyser marks) `in`, just inspected, must not complete
    // at `time`.
    std::uint8_t kinds_to_hold(const FlashFrame& frame, pc::Nanoseconds time) const;
    // `out`: `in` with the pixels that complete a transition of `kinds` (analyser marks)
    // held within their ranges.
    void hold(const Picture& in, std::uint8_t kinds, Picture& out);
    // pass() for a picture the analyser took in tentatively: completes `frame`.
    const Picture& pass_taken(const Picture& in, FlashFrame& frame, pc::Nanoseconds time);

    // A blend made for a pixel held back, by its colours and history.
    struct Blend {
        std::uint8_t from[3], to[3], out[3];
        FlashPixelState before;
        bool made = false;
    };
    static constexpr std::size_t kBlends = 4096;
    static std::size_t blend_slot(const std::uint8_t* from, const std::uint8_t* to,
                                  const FlashPixelState& before);

    FlashAnalyser analyser_;
    std::vector<Blend> blends_;
    Picture out_;
    Picture looked_;  // what look() hands on, apart from what pass() presented
    bool active_ = true;
    bool holding_ = false;
    std::uint64_t held_pictures_ = 0;
    pc::Nanoseconds held_at_ = pc::kNever;  // the last picture held back
};

// The colour nearest `to` on the way from `from` (in linear light) that `range` holds;
// `from` when none closer does.
void blend_within(const std::uint8_t* from, const std::uint8_t* to, const FlashRange& range,
                  std::uint8_t* out);

}  // namespace host
