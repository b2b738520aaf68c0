#include "host/sound/live_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr std::uint32_t kDeviceRate = 48000;
constexpr std::size_t kFragment = 512;

// A device pushing fragments of a rising ramp (each frame's value is its number) and a card
// reading them back in small pieces, as the live machine does.
class LiveInputRun {
  public:
    LiveInputRun() : input_(kDeviceRate, kFragment) {}

    void push_fragments(int count) {
        for (int n = 0; n < count; ++n) {
            std::vector<float> frames(kFragment * 2);
            for (std::size_t i = 0; i < kFragment; ++i) {
                frames[2 * i] = frames[2 * i + 1] = static_cast<float>(pushed_++);
            }
            input_.push(frames.data(), kFragment);
        }
    }
    // Reads `frames` at `rate` in pieces of 17 frames; the left channel is kept.
    void read(std::size_t frames, std::uint32_t rate = kDeviceRate) {
        while (frames > 0) {
            const std::size_t piece = std::min<std::size_t>(frames, 17);
            float out[17 * 2];
            input_.read(out, piece, rate);
            for (std::size_t i = 0; i < piece; ++i) {
                heard.push_back(out[2 * i]);
            }
            frames -= piece;
        }
    }

    host::LiveInput& input() { return input_; }
    std::vector<float> heard;

  private:
    host::LiveInput input_;
    std::size_t pushed_ = 1;  // frame 0 would read as silence
};

TEST(LiveInput, PassesFramesUnchangedAtTheDeviceRate) {
    LiveInputRun run;
    for (int step = 0; step < 100; ++step) {
        run.push_fragments(1);
        run.read(kFragment);
    }
    ASSERT_EQ(run.heard.size(), 100 * kFragment);
    for (std::size_t i = 0; i < run.heard.size(); ++i) {
        ASSERT_EQ(run.heard[i], static_cast<float>(i + 1)) << i;
    }
}

// Whatever made the delay grow (a late start, a late fragment that left the card reading
// silence), it comes back within a second to a fragment and a 2 ms margin; the frames heard
// keep their order and none repeats.
TEST(LiveInput, BringsTheDelayBackToWhatTheDeviceTimingNeeds) {
    const std::size_t margin = kDeviceRate / 500;
    for (const int late_step : {-1, 20}) {
        LiveInputRun run;
        run.push_fragments(2);  // a backlog from the start
        std::size_t most_waiting_at_end = 0;
        for (int step = 0; step < 200; ++step) {
            if (step == late_step) {
                run.read(kFragment * 3 / 2);  // the fragment comes late: silence is read
            }
            run.push_fragments(1);
            run.read(kFragment);
            if (step >= 190)
                most_waiting_at_end = std::max(most_waiting_at_end, run.input().waiting());
        }
        EXPECT_LE(most_waiting_at_end, margin) << late_step;
        float last = 0.0f;
        for (const float value : run.heard) {
            if (value != 0.0f) {
                ASSERT_GT(value, last) << late_step;
                last = value;
            }
        }
    }
}

TEST(LiveInput, DropsAllButAFragmentWhenFarBehind) {
    LiveInputRun run;
    run.push_fragments(4);
    run.read(1);
    EXPECT_EQ(run.input().waiting(), kFragment - 1);
    EXPECT_EQ(run.heard[0], static_cast<float>(3 * kFragment + 1));  // the newest fragment
}

TEST(LiveInput, ConvertsOtherRatesThenPassesFramesAgain) {
    host::LiveInput input(kDeviceRate, kFragment);
    const std::vector<float> half(kFragment * 2, 0.5f);
    std::vector<float> out(441 * 2);
    std::size_t pushed = 0;
    // 0.5 s at 44.1 kHz takes 0.5 s of device frames.
    for (int step = 0; step < 50; ++step) {
        while (pushed < static_cast<std::size_t>(step + 1) * 480 + kFragment) {
            input.push(half.data(), kFragment);
            pushed += kFragment;
        }
        input.read(out.data(), 441, 44100);
        if (step > 0) {
            for (const float value : out) {
                ASSERT_NEAR(value, 0.5f, 0.01f) << step;
            }
        }
    }
    EXPECT_NEAR(static_cast<double>(pushed - input.waiting()), 50 * 480.0, 2 * 480.0);
    input.push(half.data(), kFragment);
    input.read(out.data(), 441, kDeviceRate);
    for (const float value : out) {
        ASSERT_EQ(value, 0.5f);
    }
}

TEST(FrameRing, KeepsOrderAcrossTheWrapAndRefusesOverflow) {
    host::FrameRing ring(4);
    const float in[] = {1, -1, 2, -2, 3, -3};
    EXPECT_EQ(ring.write(in, 3), 3u);
    float out[8] = {};
    EXPECT_EQ(ring.read(out, 2), 2u);
    EXPECT_EQ(ring.write(in, 3), 3u);
    EXPECT_EQ(ring.write(in, 1), 0u);  // full
    ring.drop(1);
    EXPECT_EQ(ring.available(), 3u);
    EXPECT_EQ(ring.read(out, 4), 3u);
    const float expected[] = {1, -1, 2, -2, 3, -3};  // the dropped 3 was the oldest
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out[i], expected[i]) << i;
    }
}

}  // namespace
