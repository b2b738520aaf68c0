// Frame pacing at the default settings: frames keep up with the sound blocks of every card
// model in both display modes, and the synthetic source runs at the display's refresh rate.
#include <gtest/gtest.h>

#include "support/pacing_run.h"

namespace {

using Model = pc::SoundBlasterConfig::Model;

TEST(FramePacing, NoCardModelOrDisplayModeLosesBlocks) {
    for (const Model model : {Model::sb16, Model::sbpro, Model::sb2, Model::sb1}) {
        for (const bool vesa : {false, true}) {
            SCOPED_TRACE(static_cast<int>(model) * 10 + vesa);
            const PacingResult result = run_paced_frames(model, vesa, 1.0, 3.0);
            EXPECT_EQ(result.lost_blocks_per_minute, 0.0);
            // Every block makes one frame.
            EXPECT_NEAR(result.frames_per_second, result.blocks_per_second,
                        0.05 * result.blocks_per_second);
        }
    }
}

TEST(FramePacing, SyntheticSourceRunsAtTheRefreshRate) {
    for (const bool vesa : {false, true}) {
        SCOPED_TRACE(vesa);
        const PacingResult result = run_paced_frames(Model::none, vesa, 1.0, 3.0);
        EXPECT_GE(result.frames_per_second, 60.0);
        EXPECT_LE(result.frames_per_second, 75.0);
    }
}

}  // namespace
