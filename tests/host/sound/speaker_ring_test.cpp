// The speakers' ring: playback waits for its start level, a dry run is heard as silence
// and raises the level, a long backlog is cut back, and frames come out in order.
#include "host/sound/speaker_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using host::SpeakerRing;

constexpr std::size_t kDevice = 1024;

// Stereo frames whose left and right samples are `first`, `first + 1`, ...
class Frames {
  public:
    void write(SpeakerRing& ring, std::size_t count) {
        std::vector<float> frames(count * 2);
        for (std::size_t i = 0; i < count; ++i)
            frames[2 * i] = frames[2 * i + 1] = static_cast<float>(next_++);
        ring.write(frames.data(), count);
    }

  private:
    std::size_t next_ = 1;
};

std::vector<float> fill(SpeakerRing& ring) {
    std::vector<float> out(kDevice * 2, -1.0f);
    ring.fill(out.data(), kDevice);
    return out;
}

TEST(SpeakerRing, PlaysOnlyOnceTheStartLevelWaitsThenInOrder) {
    SpeakerRing ring;
    Frames frames;
    frames.write(ring, SpeakerRing::kFirstStart - 1);
    const std::vector<float> early = fill(ring);
    EXPECT_EQ(early.front(), 0.0f);
    EXPECT_EQ(early.back(), 0.0f);
    EXPECT_EQ(ring.stats().callbacks, 0u);

    frames.write(ring, 1);
    const std::vector<float> heard = fill(ring);
    for (std::size_t i = 0; i < kDevice; ++i)
        ASSERT_EQ(heard[2 * i], static_cast<float>(i + 1)) << i;
    EXPECT_EQ(ring.stats().underruns, 0u);
    EXPECT_EQ(ring.stats().wait_max, SpeakerRing::kFirstStart);
}

TEST(SpeakerRing, ADryRunIsSilenceAndRaisesTheLevelUpToItsLargest) {
    SpeakerRing ring;
    Frames frames;
    std::size_t level = SpeakerRing::kFirstStart;
    for (std::uint64_t dry = 1; dry <= 8; ++dry) {
        frames.write(ring, level - 1);  // one short of the level: silence still
        EXPECT_EQ(fill(ring).front(), 0.0f);
        frames.write(ring, 1);
        std::size_t left = level;  // played in whole device buffers, then dry
        for (; left >= kDevice; left -= kDevice)
            EXPECT_NE(fill(ring).front(), 0.0f);
        const std::vector<float> out = fill(ring);
        if (left > 0) {
            EXPECT_NE(out[2 * (left - 1)], 0.0f) << "the frames that waited are heard";
        }
        EXPECT_EQ(out[2 * left], 0.0f) << "then silence";
        EXPECT_EQ(ring.stats().underruns, dry);
        level = std::min(level + SpeakerRing::kStartStep, SpeakerRing::kLargestStart);
        EXPECT_EQ(ring.stats().start_level, level);
    }
    EXPECT_EQ(level, SpeakerRing::kLargestStart);
}

TEST(SpeakerRing, ABacklogFarAboveTheLevelIsCutBackToItsNewestFrames) {
    SpeakerRing ring;
    Frames frames;
    const std::size_t written = SpeakerRing::kFirstStart + SpeakerRing::kHeadroom + 100;
    frames.write(ring, written);
    const std::vector<float> heard = fill(ring);
    // The oldest were dropped: what plays is the newest kFirstStart frames.
    EXPECT_EQ(heard[0], static_cast<float>(written - SpeakerRing::kFirstStart + 1));
    EXPECT_EQ(ring.stats().wait_max, SpeakerRing::kFirstStart);
    EXPECT_EQ(ring.stats().underruns, 0u);
}

// A second stream (songs) is added to what the device plays, under the same start level.
TEST(SpeakerRing, ASecondStreamIsAddedToTheFirst) {
    SpeakerRing songs;
    Frames frames;
    std::vector<float> out(kDevice * 2, 0.5f);
    frames.write(songs, SpeakerRing::kFirstStart - 1);
    songs.add_to(out.data(), kDevice);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.5f; }))
        << "nothing added before the start level waits";
    frames.write(songs, 1);
    songs.add_to(out.data(), kDevice);
    for (std::size_t i = 0; i < kDevice; ++i)
        ASSERT_EQ(out[2 * i + 1], 0.5f + static_cast<float>(i + 1)) << i;
    EXPECT_EQ(songs.stats().underruns, 0u);
}

}  // namespace
