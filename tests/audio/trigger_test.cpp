// The waveform trigger rule shared by the card drivers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "audio/trigger.h"

namespace {

// A raw block of 64 bytes of silence with `bytes` written from offset 6 on.
std::array<std::uint8_t, 64> raw_block(const std::vector<int>& bytes) {
    std::array<std::uint8_t, 64> raw{};
    raw.fill(128);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        raw[6 + i] = static_cast<std::uint8_t>(bytes[i]);
    return raw;
}

TEST(Trigger, FindsTheFirstRisingCrossing) {
    const TriggerSearch mono{6, 1, 15};    // previous = byte 6, positions 6..20
    const TriggerSearch stereo{6, 2, 15};  // channel 0 only: 6, 8, ..., 34
    const struct {
        const char* name;
        std::vector<int> bytes;  // from offset 6
        TriggerSearch search;
        int level;
        int start;
    } cases[] = {
        {"silence never crosses", {}, mono, 128, 21},
        {"silence, stereo window", {}, stereo, 128, 36},
        {"crossing from below", {100, 110, 120, 130}, mono, 128, 9},
        {"a rise of one below the level is not a crossing", {127, 128, 128}, mono, 128, 21},
        {"previous must be below level - 1", {126, 128}, mono, 128, 7},
        {"stereo skips channel 1", {100, 200, 100, 0, 140}, stereo, 128, 10},
        {"a high level waits for a high byte", {0, 200, 0, 250}, mono, 220, 9},
        {"level 0 cannot cross", {0, 10, 0, 10}, mono, 0, 21},
    };
    for (const auto& c : cases) {
        const auto raw = raw_block(c.bytes);
        const int previous = raw[6];
        EXPECT_EQ(trigger_start(raw.data(), raw.size(), c.search, previous, c.level), c.start)
            << c.name;
    }
}

TEST(Trigger, PreviousValueCanComeFromElsewhere) {
    // The first position compares with the value handed in (a signed byte, say).
    const auto raw = raw_block({0, 140});
    const TriggerSearch odd{7, 2, 15};
    EXPECT_EQ(trigger_start(raw.data(), raw.size(), odd, -5, 128), 7);
    EXPECT_EQ(trigger_start(raw.data(), raw.size(), odd, 128, 128), 37);
}

TEST(Trigger, NeverReadsOrPointsPastTheBlock) {
    std::array<std::uint8_t, 12> raw{};
    raw.fill(128);
    const TriggerSearch wide{6, 2, 15};
    EXPECT_EQ(trigger_start(raw.data(), raw.size(), wide, 128, 128), 12);
    const TriggerSearch outside{40, 1, 4};
    EXPECT_EQ(trigger_start(raw.data(), raw.size(), outside, 0, 128), 12);
}

}  // namespace
