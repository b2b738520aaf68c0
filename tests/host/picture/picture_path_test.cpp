/*
 * Tests PicturePath, which runs a VGA scan-out through stages in the order they were added and
 * hands back the last stage's picture. The marking stage stamps its number into the first byte and
 * logs its mark, the time and the byte it received, so the log shows both the order of the stages
 * and what each one saw. The tests check three things: an unchanged time and scan-out reuse the
 * last presentation, a stage that is catching up counts as a change, and with no stages the
 * scan-out passes through as it is.
 */
#include "host/picture/picture_path.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pc/video/vga.h"
#include "support/machine_fixture.h"

namespace {

// Marks the first byte of what it passes on with its own number and logs its calls.
class MarkingStage : public host::PictureStage {
  public:
    MarkingStage(std::uint8_t mark, std::vector<std::string>& log) : mark_(mark), log_(log) {}
    // Each log entry reads "mark@time:byte"; for example "9@100:7" means stage 9 ran at time 100
    // and received the byte that stage 7 wrote.
    const host::Picture& pass(const host::Picture& in, pc::Nanoseconds time) override {
        log_.push_back(std::to_string(mark_) + "@" + std::to_string(time) + ":" +
                       std::to_string(in.rgb[0]));
        // The result is a member, so the returned reference stays valid until this stage's next
        // pass.
        out_ = in;
        out_.rgb[0] = mark_;
        return out_;
    }
    bool catching_up() const override { return catching_up_; }
    // Public so the test can switch what catching_up reports.
    bool catching_up_ = false;

  private:
    std::uint8_t mark_;
    std::vector<std::string>& log_;
    host::Picture out_;
};

class PicturePathTest : public MachineTest {};

TEST_F(PicturePathTest, StagesSeeEachPresentationOnceInTheirOrder) {
    pc::Vga& vga = machine().vga();
    vga.set_mode(0x13);
    std::vector<std::string> log;
    host::PicturePath path;
    EXPECT_FALSE(path.has_stages());
    path.add_stage(std::make_unique<MarkingStage>(7, log));
    // add_stage returns a reference to the stage it took ownership of, and the test keeps it to
    // toggle catching_up_ later.
    MarkingStage& last = path.add_stage(std::make_unique<MarkingStage>(9, log));
    ASSERT_TRUE(path.has_stages());

    const host::Picture& first = path.present(vga, nullptr, 100);
    EXPECT_EQ(first.width, 320);
    EXPECT_EQ(first.rgb[0], 9);
    EXPECT_EQ(path.presented_count(), 1u);
    // The same time and an unchanged scan-out: the same picture, no stage runs again.
    path.present(vga, nullptr, 100);
    EXPECT_EQ(path.presented_count(), 1u);
    // The time moved to 200, but the scan-out is unchanged and no stage is catching up, so there
    // is nothing to present.
    EXPECT_FALSE(path.changed(vga, 200));
    last.catching_up_ = true;
    EXPECT_TRUE(path.changed(vga, 200));
    last.catching_up_ = false;
    vga.video_memory()[5] = 1;
    vga.note_change();
    // After note_change, changed is true even at the time already presented.
    EXPECT_TRUE(path.changed(vga, 100));
    path.present(vga, nullptr, 100);  // same time, new scan-out: presented again
    path.present(vga, nullptr, 300);
    EXPECT_EQ(path.presented_count(), 3u);
    // Three presentations, each running 7 before 9: every stage 9 sees the 7 stamped before it,
    // and every stage 7 sees 0 from the scan-out.
    EXPECT_EQ(log, (std::vector<std::string>{"7@100:0", "9@100:7", "7@100:0", "9@100:7", "7@300:0",
                                             "9@300:7"}));
}

TEST_F(PicturePathTest, WithoutStagesTheScanOutIsPresentedAsItIs) {
    pc::Vga& vga = machine().vga();
    vga.set_mode(0x13);
    vga.video_memory()[0] = 3;
    host::PicturePath path;
    host::Picture scanout;
    // Rendering directly, with no path involved, gives the reference picture to compare against.
    host::render_scanout(vga, nullptr, 0, scanout);
    EXPECT_EQ(path.present(vga, nullptr, 0).rgb, scanout.rgb);
}

}  // namespace
