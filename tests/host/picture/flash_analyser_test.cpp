/*
 * Tests flash detection and limiting on small synthetic pictures. Square waves, fades, random
 * blocks and palette bands are fed with timestamps to FlashAnalyser, whose summary must pass or
 * fail by the more-than-three-flashes-a-second rule used in the asserts. FlashGuard's output is
 * checked again through FlashCheck and must always pass, while pictures it leaves alone must come
 * back as the same object. ReferencePixel restates the per-pixel rule in plain floats so that the
 * compact FlashPixels history can be compared with it pixel by pixel.
 */
#include "host/picture/flash_analyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host/picture/flash_check.h"
#include "host/picture/flash_guard.h"
#include "host/picture/flash_report.h"

namespace {

// 40x30 is 1200 pixels per picture.
constexpr int kWidth = 40, kHeight = 30;

struct Rgb {
    std::uint8_t r, g, b;
};

host::Picture filled(Rgb background, Rgb top, double top_share) {
    host::Picture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.rgb.resize(kWidth * kHeight * 3);
    const int top_pixels = static_cast<int>(top_share * kWidth * kHeight + 0.5);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const Rgb c = i < top_pixels ? top : background;
        picture.rgb[i * 3] = c.r;
        picture.rgb[i * 3 + 1] = c.g;
        picture.rgb[i * 3 + 2] = c.b;
    }
    return picture;
}

// `share` of the screen changes between `a` and `b` (the rest stays `a`), `rate` full
// flashes (two changes) a second, at `fps` for `seconds`.
std::vector<host::Picture> square_wave(Rgb a, Rgb b, double rate, double share, int fps = 30,
                                       int seconds = 3) {
    std::vector<host::Picture> pictures;
    for (int frame = 0; frame < fps * seconds; ++frame) {
        // The state flips every fps / (2 * rate) frames: at 30 fps and 5 a second, frame * 10 / 30
        // changes parity every 3 frames, which is 10 changes, or 5 flashes, each second.
        const bool second_state = static_cast<long>(frame * 2 * rate / fps) % 2 == 1;
        pictures.push_back(filled(a, second_state ? b : a, share));
    }
    return pictures;
}

// Integer time of a frame; frame 51 at 30 fps is 1.7 s.
pc::Nanoseconds frame_time(std::size_t frame, int fps) {
    return static_cast<pc::Nanoseconds>(frame) * pc::kSecond / fps;
}

// Feeds every picture with its frame time and then summarises.
host::FlashSummary check(const std::vector<host::Picture>& pictures, int fps = 30) {
    host::FlashAnalyser analyser;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        analyser.add(pictures[i], frame_time(i, fps));
    }
    return host::summarise(analyser);
}

constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0};

// A grey `step` brighter in relative luminance than sRGB 118, or the nearest above.
Rgb grey_above(float step) {
    const host::FlashColours& colours = host::flash_colours();
    const float base = colours.sample(118, 118, 118).luminance;
    int g = 118;
    // Walks up from 118 to the first grey whose luminance is at least `step` above that of 118.
    while (colours.sample(g, g, g).luminance - base < step) {
        ++g;
    }
    return {static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g),
            static_cast<std::uint8_t>(g)};
}

// The expected outcome of the general check and of the red check for one sequence.
struct Sequence {
    std::string name;
    std::function<std::vector<host::Picture>()> make;
    bool general_fails;
    bool red_fails;
};

std::vector<host::Picture> slow_fade() {
    std::vector<host::Picture> pictures;
    for (int frame = 0; frame < 30 * 6; ++frame) {
        // At 30 fps a 120-frame period is 4 s; level = phase * 255 / 60, so phase 30 gives 127,
        // and 6 s cover one and a half periods.
        const int phase = frame % 120;  // 2 s up, 2 s down
        const int level = (phase < 60 ? phase : 120 - phase) * 255 / 60;
        const auto v = static_cast<std::uint8_t>(level);
        pictures.push_back(filled({v, v, v}, {v, v, v}, 0));
    }
    return pictures;
}

// Built once and shared by the analyser and guard tests.
const std::vector<Sequence>& sequences() {
    static const std::vector<Sequence> table = {
        {"black/white, 5 a second", [] { return square_wave(kBlack, kWhite, 5, 1); }, true, false},
        {"black/white, 2 a second", [] { return square_wave(kBlack, kWhite, 2, 1); }, false, false},
        {"5 a second over a fifth", [] { return square_wave(kBlack, kWhite, 5, 0.2); }, false,
         false},
        {"5 a second over a third", [] { return square_wave(kBlack, kWhite, 5, 1.0 / 3); }, true,
         false},
        {"saturated red/black, 4 a second", [] { return square_wave(kBlack, kRed, 4, 1); }, true,
         true},
        // A dark saturated red changes luminance by 0.02 only: a red flash, no general one.
        {"dark red/black, 4 a second",
         [] {
             // Expected to fail only the red check.
             return square_wave(kBlack, {90, 0, 0}, 4, 1);
         },
         false, true},
        {"slow fade", slow_fade, false, false},
        {"mid-grey change of 0.05, 10 a second",
         [] {
             // The table expects this change, at 10 flashes a second, to fail neither check.
             return square_wave({118, 118, 118}, grey_above(0.05f), 10, 1);
         },
         false, false},
        {"white/light grey above 0.8, 10 a second",
         [] {
             // Both levels are light; step below counts a general change only when the darker
             // level is under kFlashDarkLimit, and the table expects no failure.
             return square_wave(kWhite, {235, 235, 235}, 10, 1);
         },
         false, false},
    };
    return table;
}

// A check fails when its busiest second has more than three flashes, and passes() must hold
// exactly when neither check fails.
TEST(FlashAnalyser, SyntheticSequencesPassOrFailAsTheThresholdsSay) {
    for (const Sequence& sequence : sequences()) {
        SCOPED_TRACE(sequence.name);
        const host::FlashSummary summary = check(sequence.make());
        EXPECT_EQ(summary.most_flashes > 3, sequence.general_fails) << summary.most_flashes;
        EXPECT_EQ(summary.most_red_flashes > 3, sequence.red_fails) << summary.most_red_flashes;
        EXPECT_EQ(summary.passes(), !sequence.general_fails && !sequence.red_fails);
    }
}

TEST(FlashAnalyser, CountsFlashesPerSecondAndTheFirstFailure) {
    // One second still, then 5 flashes a second over the whole screen for two seconds.
    std::vector<host::Picture> pictures(30, filled(kBlack, kBlack, 0));
    const std::vector<host::Picture> flashing = square_wave(kBlack, kWhite, 5, 1, 30, 2);
    pictures.insert(pictures.end(), flashing.begin(), flashing.end());
    host::FlashAnalyser analyser;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // first_failure is measured from the first picture's time, so the 1000 ns offset drops out
        // of the expected value.
        analyser.add(pictures[i], 1000 + frame_time(i, 30));  // the first picture is 0:00
    }
    ASSERT_EQ(analyser.seconds().size(), 3u);
    EXPECT_EQ(analyser.seconds()[0].general, 0);
    // `general` counts changes, and two changes make a flash; the JSON reports the same second as
    // 5 flashes.
    EXPECT_EQ(analyser.seconds()[2].general, 10);  // 5 flashes
    // Changes every third picture from the fourth on: the 7th (3.5 flashes) at 30 + 21.
    EXPECT_EQ(analyser.first_failure(), frame_time(30 + 21, 30));
    const host::FlashSummary summary = host::summarise(analyser);
    // Seconds 1 and 2 fail; second 0 is still.
    EXPECT_EQ(summary.failing_seconds, 2u);
    // 1.7 s after the first picture is printed as 0:01.7.
    EXPECT_EQ(host::flash_summary_line(summary, false, 0),
              "flash check: 2 of 3 seconds hold more than three flashes (the first at 0:01.7, "
              "up to 5 in a second); --flash-guard keeps the picture under the limit");
    const std::string json = host::flash_report_json(analyser);
    EXPECT_NE(json.find("\"failing_seconds\": 2,"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"second\": 2, \"flashes\": 5, \"red_flashes\": 0, \"fails\": true}"),
              std::string::npos)
        << json;
}

// The guard's output, checked afresh, never fails; pictures that complete no flash over
// the limit pass through as the same object (so the same bytes).
TEST(FlashGuard, KeepsEverySequenceUnderTheLimitAndPassesTheOthersUntouched) {
    for (const Sequence& sequence : sequences()) {
        SCOPED_TRACE(sequence.name);
        const std::vector<host::Picture> pictures = sequence.make();
        host::FlashGuard guard;
        host::FlashCheck check;
        // Pictures the guard returned as the same object it was given.
        std::size_t untouched = 0;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const host::Picture& shown = guard.pass(pictures[i], frame_time(i, 30));
            untouched += &shown == &pictures[i] ? 1 : 0;
            // Re-analyses what was actually shown, not the input.
            check.pass(shown, frame_time(i, 30));
        }
        EXPECT_TRUE(host::summarise(check.analyser()).passes());
        const bool fails = sequence.general_fails || sequence.red_fails;
        EXPECT_EQ(untouched == pictures.size(), !fails);
        // Every picture not passed through counts as held.
        EXPECT_EQ(guard.held_pictures(), pictures.size() - untouched);
    }
}

TEST(FlashGuard, HoldsBackOnlyThePixelsThatFlashAndCatchesUp) {
    // A quarter-screen block flashing 5 a second beside a steady grey; then it stops white.
    std::vector<host::Picture> pictures = square_wave(kBlack, kWhite, 5, 0.3, 30, 2);
    for (host::Picture& picture : pictures) {
        // The second half of the bytes, pixels 600 to 1199, stays at 77 in every picture.
        for (std::size_t i = picture.rgb.size() / 2; i < picture.rgb.size(); ++i) {
            picture.rgb[i] = 77;
        }
    }
    host::Picture settled = pictures.front();
    std::fill_n(settled.rgb.begin(), 360 * 3, 255);  // the block's 360 pixels
    // Forty more pictures, about 1.33 s at 30 fps, with the block steady white.
    pictures.insert(pictures.end(), 40, settled);
    host::FlashGuard guard;
    const host::FlashColours& colours = host::flash_colours();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const host::Picture& shown = guard.pass(pictures[i], frame_time(i, 30));
        // The steady half is never touched; a held pixel moves toward white, short of 0.1.
        for (std::size_t p = shown.rgb.size() / 2; p < shown.rgb.size(); ++p) {
            ASSERT_EQ(shown.rgb[p], 77) << "picture " << i;
        }
        // Only pictures the guard altered, at a moment when the source pixel is white.
        if (&shown != &pictures[i] && pictures[i].rgb[0] == 255) {
            const float held = colours.sample(shown.rgb[0], shown.rgb[1], shown.rgb[2]).luminance;
            EXPECT_GT(held, 0.08f);
            EXPECT_LT(held, 0.1f);
        }
    }
    // Well within a second of the flashing's end the drawn picture is shown again.
    EXPECT_FALSE(guard.catching_up());
    // Compares bytes, since the guard may return its own copy.
    EXPECT_EQ(guard.pass(settled, frame_time(pictures.size(), 30)).rgb, settled.rgb);
}

TEST(FlashGuard, RandomChangesAndChangesOfSizeStayUnderTheLimit) {
    host::FlashGuard guard;
    host::FlashCheck check;
    host::FlashAnalyser unguarded;
    for (int frame = 0; frame < 30 * 8; ++frame) {
        // Blocks of random colours, redrawn every two frames; every second the size changes.
        host::Picture picture;
        // The size alternates between 40x30 and 80x60 every 30 frames.
        const int scale = (frame / 30) % 2 + 1;
        picture.width = kWidth * scale;
        picture.height = kHeight * scale;
        picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
        // Seeding with frame / 2 repeats the colours for two frames; the picture has 12 blocks, 4
        // across and 3 down.
        std::mt19937 blocks(static_cast<unsigned>(frame / 2));
        std::vector<std::uint8_t> block_colours(4 * 3 * 3);
        for (std::uint8_t& c : block_colours) {
            c = static_cast<std::uint8_t>(blocks());
        }
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const int block = (y * 3 / picture.height) * 4 + x * 4 / picture.width;
                for (int c = 0; c < 3; ++c) {
                    picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3 + c] =
                        block_colours[block * 3 + c];
                }
            }
        }
        unguarded.add(picture, frame_time(frame, 30));
        check.pass(guard.pass(picture, frame_time(frame, 30)), frame_time(frame, 30));
    }
    // The unguarded sequence must fail, or the guarded pass would prove nothing.
    EXPECT_FALSE(host::summarise(unguarded).passes());
    EXPECT_TRUE(host::summarise(check.analyser()).passes());
}

// A snapshot looks at what the guard would present without taking it in: the sequence it
// presents is the same with or without looks in between, and a look at a presented time
// shows what was presented.
TEST(FlashGuard, LooksLeaveThePresentedSequenceAsItIs) {
    const std::vector<host::Picture> pictures = square_wave(kBlack, kWhite, 5, 1);
    host::FlashGuard plain, looked_at;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const pc::Nanoseconds time = frame_time(i, 30);
        // A look and then a pass at the same time must present the same bytes.
        const std::vector<std::uint8_t> look = looked_at.look(pictures[i], time).rgb;
        const std::vector<std::uint8_t> shown = looked_at.pass(pictures[i], time).rgb;
        EXPECT_EQ(look, shown) << "picture " << i;
        // A further look, at another picture and a later time, must not change what the next pass
        // presents.
        looked_at.look(pictures[(i + 3) % pictures.size()], time + pc::kSecond / 60);
        ASSERT_EQ(shown, plain.pass(pictures[i], time).rgb) << "picture " << i;
    }
    // Ensures the guard actually held pictures back in this sequence.
    EXPECT_GT(plain.held_pictures(), 0u);
}

// Pictures like a beat-driven render's: bands of a gradient through a palette drawn anew
// every other picture (dark, bright and saturated red entries), the bands moving.
std::vector<host::Picture> palette_changes(int pictures_count, int width, int height) {
    // A fixed seed makes the sequence the same on every run.
    std::mt19937 random(11);
    std::vector<host::Picture> pictures;
    std::uint8_t palette[8][3] = {};
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (int frame = 0; frame < pictures_count; ++frame) {
        if (frame % 2 == 0) {
            for (auto& entry : palette) {
                // Kind 0 is dark (each component under 60), kind 1 is any colour, and kind 2 is
                // saturated red: red 200 to 255 with green and blue under 30.
                const unsigned kind = random() % 3;
                for (std::uint8_t& c : entry) {
                    c = static_cast<std::uint8_t>(kind == 0 ? random() % 60 : random());
                }
                if (kind == 2) {
                    entry[0] = static_cast<std::uint8_t>(200 + random() % 56);
                    entry[1] = entry[2] = static_cast<std::uint8_t>(random() % 30);
                }
            }
        }
        host::Picture picture;
        picture.width = width;
        picture.height = height;
        picture.rgb.resize(count * 3);
        for (std::size_t i = 0; i < count; ++i) {
            const auto w = static_cast<std::size_t>(width);
            // The entry depends on row, column / 5 and frame, so bands five columns wide shift by
            // one entry each picture.
            const std::size_t entry = (i / w + i % w / 5 + static_cast<std::size_t>(frame)) % 8;
            std::copy_n(palette[entry], 3, &picture.rgb[i * 3]);
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// The guard presents in one pass what inspecting, holding the marked pixels back and then
// committing (the way look() goes) presents, and the check in one pass counts what
// inspect() and commit() count; at a small size and at the VESA screen's.
TEST(FlashGuard, TheOnePassPathsPresentAndCountAsInspectAndCommitDo) {
    // 40x30 for 6 s, and 640x400 for 2 s.
    const std::vector<std::vector<host::Picture>> sequences = {
        palette_changes(30 * 6, kWidth, kHeight),
        palette_changes(60, 640, 400),
    };
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        SCOPED_TRACE(s);
        const std::vector<host::Picture>& pictures = sequences[s];
        host::FlashGuard one_pass, inspecting;
        host::FlashCheck check;
        host::FlashAnalyser inspected;
        std::size_t blended = 0;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const pc::Nanoseconds time = frame_time(i, 30);
            // The two-step path: look, then pass, and the pair must agree.
            const std::vector<std::uint8_t> look = inspecting.look(pictures[i], time).rgb;
            ASSERT_EQ(look, inspecting.pass(pictures[i], time).rgb) << "picture " << i;
            const host::Picture& shown = one_pass.pass(pictures[i], time);
            ASSERT_EQ(look, shown.rgb) << "picture " << i;
            blended += &shown != &pictures[i] ? 1 : 0;
            // The raw pictures are counted by FlashCheck in one pass and by inspect plus commit,
            // and each second must get equal counts from both.
            check.pass(pictures[i], time);
            inspected.inspect(pictures[i]);
            inspected.commit(pictures[i], time);
        }
        // More than ten altered pictures show that the guard was exercised.
        EXPECT_GT(blended, 10u);
        EXPECT_TRUE(host::summarise(one_pass.analyser()).passes());
        const host::FlashAnalyser& counted = check.analyser();
        // The raw sequence must fail for the guard's pass to mean anything.
        EXPECT_FALSE(host::summarise(counted).passes());
        ASSERT_EQ(counted.seconds().size(), inspected.seconds().size());
        for (std::size_t second = 0; second < inspected.seconds().size(); ++second) {
            EXPECT_EQ(counted.seconds()[second].general, inspected.seconds()[second].general);
            EXPECT_EQ(counted.seconds()[second].red, inspected.seconds()[second].red);
        }
    }
}

// A pixel's history as plainly as the thresholds put it: every field a float.
struct ReferencePixel {
    // Lows and highs cover the samples since the last counted change; a direction is +1 after a
    // counted rise, -1 after a fall and 0 before any change.
    float low_luminance, high_luminance, general_direction = 0;
    float low_red, high_red, red_direction = 0;
    bool low_saturated, high_saturated;

    explicit ReferencePixel(const host::FlashSample& s)
        : low_luminance(s.luminance),
          high_luminance(s.luminance),
          low_red(s.red),
          high_red(s.red),
          low_saturated(s.saturated_red),
          high_saturated(s.saturated_red) {}

    // A rise counts when the last counted change was not a rise, the sample is at least kFlashStep
    // above the low, and the low is under the dark limit; a fall needs the sample at least
    // kFlashStep below the high and under the dark limit, and a rise wins over a fall. Red changes
    // need more than kRedStep and a saturated sample at either end. A counted change resets both
    // extremes to the sample, and otherwise the extremes only widen.
    std::uint8_t step(const host::FlashSample& s) {
        const bool up = general_direction != 1 && s.luminance - low_luminance >= host::kFlashStep &&
                        low_luminance < host::kFlashDarkLimit;
        const bool down = !up && general_direction != -1 &&
                          high_luminance - s.luminance >= host::kFlashStep &&
                          s.luminance < host::kFlashDarkLimit;
        const bool red_up = red_direction != 1 && s.red - low_red > host::kRedStep &&
                            (s.saturated_red || low_saturated);
        const bool red_down = !red_up && red_direction != -1 && high_red - s.red > host::kRedStep &&
                              (s.saturated_red || high_saturated);
        if (up || down) {
            general_direction = up ? 1 : -1;
            low_luminance = high_luminance = s.luminance;
        } else {
            low_luminance = std::min(low_luminance, s.luminance);
            high_luminance = std::max(high_luminance, s.luminance);
        }
        if (red_up || red_down) {
            red_direction = red_up ? 1 : -1;
            low_red = high_red = s.red;
            low_saturated = high_saturated = s.saturated_red;
        } else {
            // Each saturation flag follows the sample that set its extreme.
            if (s.red < low_red) {
                low_red = s.red;
                low_saturated = s.saturated_red;
            }
            if (s.red > high_red) {
                high_red = s.red;
                high_saturated = s.saturated_red;
            }
        }
        // The marks for this step as bits, or 0 when nothing was counted.
        return static_cast<std::uint8_t>(
            (up ? host::kGeneralUp : 0) | (down ? host::kGeneralDown : 0) |
            (red_up ? host::kRedUp : 0) | (red_down ? host::kRedDown : 0));
    }
};

// The compact history, four pixels at a time and one at a time, decides as the plain one
// does and keeps the same extremes, on colours that cross the thresholds often, fades that
// move within the extremes, and reds near the saturation limit.
TEST(FlashPixels, TheCompactStepsDecideAsThePlainHistoryDoes) {
    std::mt19937 random(9);
    const host::FlashColours& colours = host::flash_colours();
    // 67 = 16 * 4 + 3, so the four-pixel step leaves three pixels over.
    constexpr std::size_t kPixels = 67;  // a tail the four-pixel step leaves
    auto pick_colour = [&](int picture) -> host::FlashSample {
        std::uint8_t rgb[3];
        for (std::uint8_t& c : rgb) {
            // Few levels first, then any byte, then reds with a little green and blue.
            c = picture < 40   ? static_cast<std::uint8_t>(random() % 4 * 85)
                : picture < 80 ? static_cast<std::uint8_t>(random())
                               : static_cast<std::uint8_t>(random() % 40);
        }
        if (picture >= 80) {
            rgb[0] = static_cast<std::uint8_t>(150 + random() % 106);
        }
        return colours.sample(rgb[0], rgb[1], rgb[2]);
    };
    auto fill = [&](host::FlashSamples& samples, std::vector<host::FlashSample>& plain,
                    int picture) {
        samples.resize(kPixels);
        plain.resize(kPixels);
        for (std::size_t i = 0; i < kPixels; ++i) {
            // A quarter of the pixels keep their colour for a while.
            if (picture % 3 != 0 && i % 4 == 0 && picture > 0) {
                continue;
            }
            plain[i] = pick_colour(picture);
            samples.luminance[i] = plain[i].luminance;
            samples.red[i] = plain[i].red;
            samples.saturated[i] = plain[i].saturated_red ? 1 : 0;
        }
    };
    host::FlashSamples samples;
    std::vector<host::FlashSample> plain;
    fill(samples, plain, 0);
    host::FlashPixels together, alone;
    together.start(samples);
    alone.start(samples);
    std::vector<ReferencePixel> reference(plain.begin(), plain.end());
    for (int picture = 1; picture < 120; ++picture) {
        fill(samples, plain, picture);
        // First only looked at, then taken in.
        for (const bool take_in : {false, true}) {
            std::uint8_t together_marks[kPixels], alone_marks[kPixels];
            const host::FlashCounts counts =
                together.step(samples.from(0), 0, kPixels, take_in, together_marks);
            std::size_t general = 0, red = 0, reference_general = 0, reference_red = 0;
            for (std::size_t i = 0; i < kPixels; ++i) {
                const host::FlashCounts one =
                    alone.step(samples.from(i), i, 1, take_in, &alone_marks[i]);
                general += one.general;
                red += one.red;
            }
            ASSERT_EQ(counts.general, general);
            ASSERT_EQ(counts.red, red);
            for (std::size_t i = 0; i < kPixels; ++i) {
                // Steps a copy and keeps it only on take-in, so after a look the reference is
                // unchanged and both compact histories must match that unchanged state.
                ReferencePixel looked = reference[i];
                const std::uint8_t mark = looked.step(plain[i]);
                if (take_in) {
                    reference[i] = looked;
                }
                reference_general += (mark & host::kGeneral) != 0;
                reference_red += (mark & host::kRed) != 0;
                const ReferencePixel& r = reference[i];
                ASSERT_EQ(together_marks[i], mark) << "picture " << picture << " pixel " << i;
                ASSERT_EQ(alone_marks[i], mark) << "picture " << picture << " pixel " << i;
                for (const host::FlashPixels* pixels : {&together, &alone}) {
                    ASSERT_EQ(pixels->low_luminance(i), r.low_luminance);
                    ASSERT_EQ(pixels->high_luminance(i), r.high_luminance);
                    ASSERT_EQ(pixels->general_direction(i), r.general_direction);
                    ASSERT_EQ(pixels->low_red(i), r.low_red);
                    ASSERT_EQ(pixels->high_red(i), r.high_red);
                    ASSERT_EQ(pixels->red_direction(i), r.red_direction);
                    ASSERT_EQ(pixels->low_saturated(i), r.low_saturated);
                    ASSERT_EQ(pixels->high_saturated(i), r.high_saturated);
                }
            }
            ASSERT_EQ(counts.general, reference_general);
            ASSERT_EQ(counts.red, reference_red);
        }
    }
}

}  // namespace
