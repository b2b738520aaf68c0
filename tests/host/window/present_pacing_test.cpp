#include "host/window/present_pacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using Clock = host::PresentPacing::Clock;
using std::chrono::microseconds;

constexpr microseconds kInterval{16'600};

// A program that draws a new picture every `block` and then waits for the next one. When
// it waits, the window may show the picture ahead of its turn; when the turn comes before
// the next block, the window wakes for it on its own. Returns the times shown, in us, from the
// start.
struct Shown {
    std::vector<long> shown;
    int own_wakes = 0;
};

Shown run_blocks(microseconds block, int blocks) {
    host::PresentPacing pacing(kInterval);
    const Clock::time_point start{std::chrono::seconds(100)};
    Shown run;
    auto show = [&](Clock::time_point now) {
        pacing.shown(now);
        run.shown.push_back(static_cast<long>((now - start) / microseconds(1)));
    };
    for (int i = 0; i < blocks; ++i) {
        const Clock::time_point drawn = start + i * block;
        const Clock::time_point next_block = drawn + block;
        if (pacing.due(drawn) || pacing.may_show_ahead(drawn, next_block)) {
            show(drawn);
        } else if (pacing.turn() < next_block) {
            ++run.own_wakes;
            show(pacing.turn());
        }
    }
    return run;
}

// At the card rates used live (320-sample blocks of 7 to 15 ms) every picture is shown
// right after its drawing, sixty a second on average, never two within half a turn, and
// the window never wakes on its own; slower blocks are each shown as they come.
TEST(PresentPacing, ShowsPicturesRightAfterTheDrawingAtMostSixtyASecond) {
    struct Case {
        microseconds block;
        double per_second;
    };
    const double sixty = 1e6 / static_cast<double>(kInterval.count());
    for (const Case c : {Case{microseconds(7'040), sixty}, Case{microseconds(10'000), sixty},
                         Case{microseconds(14'545), sixty}, Case{microseconds(20'000), 50.0}}) {
        SCOPED_TRACE(c.block.count());
        const int blocks = static_cast<int>(std::chrono::seconds(10) / c.block);
        const Shown run = run_blocks(c.block, blocks);
        const double seconds =
            static_cast<double>(blocks) * static_cast<double>(c.block.count()) / 1e6;
        EXPECT_NEAR(static_cast<double>(run.shown.size()) / seconds, c.per_second, 0.5);
        EXPECT_EQ(run.own_wakes, 0);
        for (std::size_t i = 1; i < run.shown.size(); ++i) {
            ASSERT_GE(run.shown[i] - run.shown[i - 1], kInterval.count() / 2);
            ASSERT_EQ(run.shown[i] % c.block.count(), 0);  // at a drawing
        }
    }
}

// A picture that may change before its turn waits for it; one shown late is followed by
// the next turn's no sooner than half an interval later; after a stall the turns start
// again from the picture shown late instead of catching up in a burst.
TEST(PresentPacing, WaitsForTheTurnWhenThePictureMayChangeAndRestartsAfterAStall) {
    host::PresentPacing pacing(kInterval);
    const Clock::time_point t0{std::chrono::seconds(5)};
    ASSERT_TRUE(pacing.due(t0));
    pacing.shown(t0);
    const Clock::time_point turn = pacing.turn();
    EXPECT_EQ(turn, t0 + kInterval);
    EXPECT_FALSE(pacing.due(turn - microseconds(1)));
    EXPECT_FALSE(pacing.may_show_ahead(t0 + microseconds(10'000), turn - microseconds(1)));
    EXPECT_TRUE(pacing.may_show_ahead(t0 + microseconds(10'000), turn));
    EXPECT_FALSE(pacing.may_show_ahead(t0 + microseconds(1'000), turn));

    const Clock::time_point late = turn + microseconds(12'000);
    pacing.shown(late);
    EXPECT_EQ(pacing.turn(), late + kInterval / 2);  // the grid's turn would be 4.6 ms on

    const Clock::time_point stalled = late + std::chrono::seconds(1);
    ASSERT_TRUE(pacing.due(stalled));
    pacing.shown(stalled);
    EXPECT_EQ(pacing.turn(), stalled + kInterval);
}

}  // namespace
