/*
 * Builds the palette bank on an emulated machine from built-in palettes, .map text files and .pcx
 * pictures in a scratch directory. It then checks slots, counts, status text and the
 * extended-memory store. build_palette_bank reports on text rows 18, 19 and 23 and can end the run
 * by throwing pc::ProgramExit, which build() turns into a return code. load_palette then programs
 * the VGA DAC from a slot through ports 0x3C6 to 0x3C9. The bank, the picture globals and
 * table_choices are shared state, so the fixture resets or restores them around each test.
 */
#include "palette/palette_bank.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "effects/pictures.h"
#include "effects/translate.h"
#include "images/pcx.h"
#include "pc/dos/block_manager.h"
#include "pc/machine/port_bus.h"
#include "pc/video/vga.h"
#include "support/machine_fixture.h"
#include "support/pcx_fixture.h"

namespace {

// One colour of a slot as stored: three six-bit components.
std::array<int, 3> colour(int slot, int index) {
    return {palette_bank[slot][index * 3], palette_bank[slot][index * 3 + 1],
            palette_bank[slot][index * 3 + 2]};
}

// Turns 0xRRGGBB into the six-bit form the bank holds, so 0xFC becomes 63.
std::array<int, 3> six_bit(std::uint32_t rgb) {
    return {int(rgb >> 16 & 0xFF) / 4, int(rgb >> 8 & 0xFF) / 4, int(rgb & 0xFF) / 4};
}

// Builds one line of "red green blue" text per entry, repeated lines times.
std::string map_line(int red, int green, int blue, int lines = 1) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text +=
            std::to_string(red) + " " + std::to_string(green) + " " + std::to_string(blue) + "\n";
    }
    return text;
}

// A 4 x 2 picture of colour `index` whose palette maps every colour to (r, g, b).
std::vector<std::uint8_t> small_pcx(std::uint8_t index, std::uint8_t r, std::uint8_t g,
                                    std::uint8_t b) {
    // All 256 entries are (r, g, b), so whichever index the picture uses maps to that colour.
    std::vector<std::uint8_t> palette;
    for (int i = 0; i < 256; ++i)
        palette.insert(palette.end(), {r, g, b});
    return pcx_file(PcxLayout{.x_max = 3, .y_max = 1},
                    pcx_encode(std::vector<std::uint8_t>(8, index)), palette);
}

class PaletteBankTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        reset_palette_bank();
        saved_table_choices = table_choices;
        // table_choices is set to 1 so a test can see the loader turn it off. TearDown puts back
        // the saved value.
        table_choices = 1;
        use_directory();
    }
    void TearDown() override {
        reset_palette_bank();
        table_choices = saved_table_choices;
        MachineTest::TearDown();
    }
    void use_directory(bool xms = true) {
        pc::MachineConfig config;
        config.current_directory = scratch.path().string();
        config.xms = xms;
        rebuild(config);
    }
    // Builds the bank; the exit code, or -1 when start-up goes on.
    int build() {
        try {
            build_palette_bank();
        } catch (const pc::ProgramExit& exit) {
            return exit.code;
        }
        return -1;
    }
    // Twelve characters from column 11 of a status row. Row 18 names the last picture file and row
    // 19 the last palette file, or shows a word for none found or disabled.
    std::string field(int row) { return text_row(row).substr(11, 12); }
    std::string message() { return text_row(23); }

    ScratchDirectory scratch;
    std::int16_t saved_table_choices = 0;
};

TEST_F(PaletteBankTest, BuiltInPalettesFollowTheirAnchors) {
    // Nine built-in palettes: slots 0 to 7 are fixed by anchors and slot 8 is generated.
    ASSERT_EQ(build(), -1);
    EXPECT_EQ(palette_count, 9);
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(colour(slot, 0), (std::array<int, 3>{0, 0, 0}));
    // Each anchor is a slot, a colour index and the 24-bit colour expected there, compared after
    // six_bit.
    const std::pair<std::pair<int, int>, std::uint32_t> anchors[] = {
        {{0, 1}, 0x3C0050},   {{0, 126}, 0xFCFCFC}, {{0, 190}, 0xFCFC00}, {{0, 255}, 0x3C0050},
        {{1, 110}, 0xE0E0E0}, {{1, 255}, 0x30E090}, {{2, 65}, 0x0000FC},  {{2, 255}, 0xFF0000},
        {{3, 7}, 0xFC0000},   {{3, 39}, 0xFC0000},  {{3, 225}, 0x3800C4}, {{3, 251}, 0x00B08C},
        {{4, 95}, 0xFCFCFC},  {{4, 255}, 0x000000}, {{5, 131}, 0x00FCFC}, {{5, 255}, 0x40BCFC},
        {{6, 96}, 0xFC0000},  {{6, 255}, 0x1000EC}, {{7, 52}, 0x0804F4},  {{7, 209}, 0xFCFC68},
    };
    for (const auto& [where, rgb] : anchors) {
        EXPECT_EQ(colour(where.first, where.second), six_bit(rgb))
            << "slot " << where.first << " colour " << where.second;
    }
    // Between anchors the colours lie on the line: slot 2 from 0000FC (65) to 00FC00 (113).
    const std::array<int, 3> middle = colour(2, 89);
    EXPECT_NEAR(middle[1], 0x7E / 4, 3);
    EXPECT_NEAR(middle[2], 0x7E / 4, 3);

    // The generated palette in slot 8.
    const std::pair<int, std::array<int, 3>> generated[] = {
        {0, {0, 0, 0}},     {63, {63, 0, 0}},   {64, {63, 0, 0}},  {191, {63, 0, 63}},
        {192, {63, 0, 63}}, {200, {55, 0, 63}}, {255, {0, 0, 63}},
    };
    for (const auto& [index, expected] : generated)
        EXPECT_EQ(colour(8, index), expected) << index;
    EXPECT_EQ(field(18), "none found  ");
    EXPECT_EQ(field(19), "None found  ");
    EXPECT_EQ(message().substr(0, 14), "VM Passed     ");
}

TEST_F(PaletteBankTest, PaletteFilesTakeTheFollowingSlots) {
    // a.map, B.MAP, d.map and e.map fill slots 9 to 12 in that order. c.map, with only two numbers
    // on a line, is reported, and its slot goes to d.map. Empty e.map still takes a slot and reads
    // black, and B.MAP, with values of 256 on only three lines, is expected black at colour 0.
    scratch.write("a.map", map_line(255, 255, 255, 256));
    scratch.write("B.MAP", map_line(256, 0, 0, 3));
    scratch.write("c.map", "1 2\n");
    scratch.write("d.map", map_line(0, 252, 0, 10));
    scratch.write("e.map", "");
    ASSERT_EQ(build(), -1);
    EXPECT_EQ(palette_count, 9 + 4);
    EXPECT_EQ(colour(9, 255), (std::array<int, 3>{63, 63, 63}));
    EXPECT_EQ(colour(10, 0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(colour(11, 255), (std::array<int, 3>{0, 63, 0})) << "the bad file's slot is reused";
    EXPECT_EQ(colour(12, 128), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(message().substr(0, 34), "problem with palette file: c.map  ");
    EXPECT_EQ(field(19), "e.map       ");
}

TEST_F(PaletteBankTest, AtMost50SlotsAreFilled) {
    // With built-in palettes and pictures off, the 50 map files alone fill the limit of 50 slots.
    // p50.map would raise a problem message if it were read, and none appears.
    settings.internal_pal = 0;
    settings.pcx = 0;
    for (int i = 0; i < 50; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%02d.map", i);
        // Red i * 4 reads back as i in six bits, so slot i holds red i.
        scratch.write(name, map_line(i * 4, 0, 0));
    }
    scratch.write("p50.map", "bad\n");  // the 51st file is not read
    ASSERT_EQ(build(), -1);
    EXPECT_EQ(palette_count, 50);
    EXPECT_EQ(colour(49, 0), (std::array<int, 3>{49, 0, 0}));
    EXPECT_EQ(field(19), "p49.map     ");
    EXPECT_EQ(message().find("problem"), std::string::npos);
}

TEST_F(PaletteBankTest, NoPaletteAtAllEndsWithCode2) {
    // With both palette sources off there is nothing to load. The map file is ignored and the run
    // ends with code 2.
    settings.internal_pal = 0;
    settings.external_pal = 0;
    scratch.write("a.map", map_line(1, 1, 1));
    EXPECT_EQ(build(), 2);
    EXPECT_EQ(message().substr(0, 29), "No Palettes loaded, exiting  ");
    EXPECT_EQ(field(18), "none found  ");
    EXPECT_EQ(field(19), "disabled    ");
}

TEST_F(PaletteBankTest, APictureAloneGivesTheOnlyPalette) {
    // The picture's palette is the only one and sits in slot 0: 40, 80 and 160 divided by 4 give
    // 10, 20 and 40.
    settings.internal_pal = 0;
    settings.external_pal = 0;
    scratch.write("one.pcx", small_pcx(7, 40, 80, 160));
    ASSERT_EQ(build(), -1);
    EXPECT_EQ(picture_count, 1);
    EXPECT_EQ(picture_palette_slot, 0);
    EXPECT_EQ(palette_count, 1);
    EXPECT_EQ(colour(0, 7), (std::array<int, 3>{10, 20, 40}));
    EXPECT_EQ(field(18), "one.pcx     ");
}

TEST_F(PaletteBankTest, PicturesAndTheirPalettesGoToTheStore) {
    // The two pictures' palettes go to one block at 768 bytes each, in load order: 4 / 4 = 1, 8 /
    // 4 = 2, and the unused third entry stays 0. picture_palette_slot follows the nine built-ins
    // at 9, and c.map goes to 10.
    scratch.write("a.pcx", small_pcx(1, 4, 4, 4));
    scratch.write("b.pcx", small_pcx(2, 8, 8, 8));
    scratch.write("c.map", map_line(0, 0, 252));
    ASSERT_EQ(build(), -1);
    ASSERT_EQ(picture_count, 2);
    EXPECT_EQ(picture_palette_slot, 9);
    EXPECT_EQ(palette_count, 11) << "picture slot and one palette file";
    EXPECT_EQ(colour(10, 0), (std::array<int, 3>{0, 0, 63}));

    std::vector<std::uint8_t> frame(kPictureSize), palettes(kPicturePaletteBlockSize);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(picture_blocks[i], 0u);
        // store_copy_out is expected to return 0 here. The centred 4x2 picture's first pixel is at
        // column 158, row 99.
        ASSERT_EQ(store_copy_out(frame.data(), picture_blocks[i], 0, kPictureSize), 0);
        EXPECT_EQ(frame[99 * 320 + 158], i + 1);
    }
    // There is no third picture, so its block handle stays 0.
    EXPECT_EQ(picture_blocks[2], 0u);
    ASSERT_EQ(store_copy_out(palettes.data(), picture_palette_block, 0, kPicturePaletteBlockSize),
              0);
    EXPECT_EQ(palettes[0], 1);
    EXPECT_EQ(palettes[768], 2);
    EXPECT_EQ(palettes[2 * 768], 0);
}

TEST_F(PaletteBankTest, AtMost20PicturesAreLoaded) {
    // 21 pictures are offered and 20 kept. The status row names the last one kept, p19.pcx.
    for (int i = 0; i < 21; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%02d.pcx", i);
        scratch.write(name, small_pcx(static_cast<std::uint8_t>(i), 0, 0, 0));
    }
    ASSERT_EQ(build(), -1);
    EXPECT_EQ(picture_count, 20);
    EXPECT_EQ(field(18), "p19.pcx     ");
}

TEST_F(PaletteBankTest, WithoutExtendedMemoryPicturesAndTablesAreOff) {
    // Rebuilt without XMS, so pictures and tab files are turned off, with settings.pcx and
    // table_choices set to 0, and only the nine built-ins remain.
    use_directory(false);
    scratch.write("a.pcx", small_pcx(1, 4, 4, 4));
    ASSERT_EQ(build(), -1);
    EXPECT_EQ(message().substr(0, 56), "No EMS/XMS available - Disabling PCX files and TAB files");
    EXPECT_EQ(settings.pcx, 0);
    EXPECT_EQ(table_choices, 0);
    EXPECT_EQ(picture_count, 0);
    EXPECT_EQ(palette_count, 9);
    EXPECT_EQ(field(18), "disabled    ");
}

TEST_F(PaletteBankTest, StoreFullForPicturesStopsLoadingThem) {
    scratch.write("a.pcx", small_pcx(1, 4, 4, 4));
    scratch.write("b.pcx", small_pcx(2, 8, 8, 8));
    // Room for the palette block and exactly one picture. The second picture fails, loading stops
    // with a message, and the count is the nine built-ins plus the picture slot.
    pc::block_manager().set_capacity(kPicturePaletteBlockSize + kPictureSize);
    ASSERT_EQ(build(), -1);
    EXPECT_EQ(picture_count, 1);
    EXPECT_EQ(message().substr(0, 50), "No Himem for PCX - try a clean boot with himem.sys");
    EXPECT_EQ(palette_count, 10);
}

TEST_F(PaletteBankTest, StoreFullForThePaletteBlockEndsWithCode1) {
    // One byte too little for the palette block itself ends the run with code 1.
    pc::block_manager().set_capacity(kPicturePaletteBlockSize - 1);
    EXPECT_EQ(build(), 1);
    EXPECT_EQ(message().substr(0, 55), "No Himem for palettes - try a clean boot with himem.sys");
}

// Records every port write of the DAC and passes it on to the VGA.
class DacSpy : public pc::IoDevice {
  public:
    explicit DacSpy(pc::Vga& vga) : vga_(vga) {}
    std::uint8_t read(std::uint16_t port) override { return vga_.read(port); }
    void write(std::uint16_t port, std::uint8_t value) override {
        writes.emplace_back(port, value);
        vga_.write(port, value);
    }
    // Port and value of each write, in order.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;

  private:
    pc::Vga& vga_;
};

TEST_F(PaletteBankTest, LoadPaletteWritesTheDacThroughItsPorts) {
    ASSERT_EQ(build(), -1);
    DacSpy spy(machine().vga());
    // Maps the spy over the DAC ports so load_palette's writes reach it before the VGA. It is
    // unmapped at the end because the spy lives in this test's stack frame.
    machine().ports().map(0x3C6, 0x3C9, &spy);

    load_palette(9 + 2);  // wraps to slot 2
    EXPECT_EQ(settings.palette, 2);
    // One write of 0xFF to the mask port 0x3C6, then for each colour its index to 0x3C8 and its
    // three components to 0x3C9, for 1 + 256 * 4 writes in all.
    ASSERT_EQ(spy.writes.size(), 1u + 256 * 4);
    EXPECT_EQ(spy.writes[0], (std::pair<std::uint16_t, std::uint8_t>{0x3C6, 0xFF}));
    for (int c = 0; c < 256; ++c) {
        const auto* w = &spy.writes[1 + c * 4];
        ASSERT_EQ(w[0], (std::pair<std::uint16_t, std::uint8_t>{0x3C8, std::uint8_t(c)}));
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(w[1 + k],
                      (std::pair<std::uint16_t, std::uint8_t>{0x3C9, palette_bank[2][c * 3 + k]}));
            ASSERT_EQ(machine().vga().dac()[c][k], palette_bank[2][c * 3 + k]);
        }
    }

    // A negative index reprograms the DAC from the current palette, which may have changed.
    current_palette[5 * 3] = 33;
    spy.writes.clear();
    // -1 leaves settings.palette at 2 and repeats the full write sequence from current_palette, so
    // colour 5's changed red reaches the DAC.
    load_palette(-1);
    EXPECT_EQ(settings.palette, 2);
    EXPECT_EQ(spy.writes.size(), 1u + 256 * 4);
    EXPECT_EQ(machine().vga().dac()[5][0], 33);
    machine().ports().unmap(&spy);
}

TEST_F(PaletteBankTest, LoadPaletteWithAnEmptyBankOnlyReprogramsTheDac) {
    // Without build_palette_bank the bank is empty. load_palette(4) leaves settings.palette at 0
    // but still programs the DAC from current_palette, here colour 1's red of 21.
    current_palette[3] = 21;
    load_palette(4);
    EXPECT_EQ(settings.palette, 0);
    EXPECT_EQ(machine().vga().dac()[1][0], 21);
}

}  // namespace
