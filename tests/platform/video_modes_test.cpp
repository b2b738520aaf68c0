/*
 * Tests set_graphics_mode, set_text_mode, vbe_set_window and vesa_probe with a spy placed on
 * interrupt 10h. SetUp saves the handler already installed and puts spy_handler in its place. The
 * spy records the registers of every call, can refuse VBE mode sets, and in scripted mode answers
 * 4F00h and 4F01h with fixed blocks; it passes every other call on to the saved handler. Tests
 * then check both the VGA state and the exact order of calls. Rebuilding the machine replaces the
 * vector, so the spy must be installed again afterwards.
 */
#include "platform/video_modes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "pc/machine/machine.h"
#include "pc/machine/services.h"
#include "pc/video/vga.h"
#include "support/machine_fixture.h"

namespace {

// A spy on interrupt 10h: records every call, can refuse VBE mode sets, and can answer the
// VBE information calls with scripted blocks; everything else goes on to the video BIOS.
struct VideoBiosSpy {
    // Saved by install_spy before the spy goes in, so calls the spy does not answer reach the
    // machine's own video BIOS.
    pc::InterruptHandler bios = nullptr;
    std::vector<pc::Registers> calls;
    bool refuse_mode_set = false;
    bool scripted = false;
    // Only bit 1 separates 1Bh from 19Dh in the probe test, and it decides whether the probe
    // prints the optional information.
    std::uint8_t mode_attributes = 0x1B;
};
// The handler receives only the registers, so the spy keeps its state in a global.
VideoBiosSpy spy;

// Writes value as a little-endian word, low byte first.
void put_word(std::uint8_t* at, unsigned value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void spy_handler(pc::Registers& r) {
    // Recorded before anything else, so refused and scripted calls still show up in spy.calls.
    spy.calls.push_back(r);
    if (r.ax == 0x4F02 && spy.refuse_mode_set) {
        // AX = 014Fh reports a supported function that failed, which makes the caller fall back.
        r.ax = 0x014F;
        return;
    }
    if (spy.scripted && r.ax == 0x4F00) {
        // A VBE 1.2 block whose OEM string and mode list lie in the block's own spare area.
        std::uint8_t* block = real_pointer(r.es, r.di);
        std::memset(block, 0, 512);
        std::memcpy(block, "VESA", 4);
        // Minor version 2, then major version 1, which the probe prints as "Version 1.2".
        block[4] = 2;
        block[5] = 1;
        // The OEM string pointer is offset DI + 100h in the caller's own segment, so the string
        // lies in the block's spare area.
        put_word(block + 6, r.di + 0x100);
        put_word(block + 8, r.es);
        // Two words, low word first, which the probe prints as the capability value 12AB34CD.
        put_word(block + 10, 0x34CD);
        put_word(block + 12, 0x12AB);
        put_word(block + 14, r.di + 0x22);
        put_word(block + 16, r.es);
        // FFFFh ends the mode list, so the probe lists three modes.
        const unsigned modes[] = {0x100, 0x101, 0x10F, 0xFFFF};
        for (int i = 0; i < 4; ++i) {
            put_word(block + 0x22 + 2 * i, modes[i]);
        }
        std::strcpy(reinterpret_cast<char*>(block + 0x100), "Test VGA BIOS");
        r.ax = 0x004F;
        return;
    }
    if (spy.scripted && r.ax == 0x4F01) {
        std::uint8_t* block = real_pointer(r.es, r.di);
        // Apart from the first byte, these fields are the values that kVbeDump and kOptionalInfo
        // expect to see printed.
        const std::uint8_t mode[29] = {spy.mode_attributes,
                                       0,
                                       7,
                                       0,
                                       64,
                                       0,
                                       64,
                                       0,
                                       0,
                                       0xA0,
                                       0,
                                       0,
                                       0x34,
                                       0x12,
                                       0,
                                       0xC0,
                                       0x80,
                                       2,
                                       0x80,
                                       2,
                                       0x90,
                                       1,
                                       8,
                                       16,
                                       1,
                                       8,
                                       1,
                                       4,
                                       0};
        // Only these 29 bytes are written; the rest of the caller's block is left as it was.
        std::memcpy(block, mode, sizeof mode);
        r.ax = 0x004F;
        return;
    }
    spy.bios(r);
}

class VideoModesTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        install_spy();
    }
    void install_spy() {
        // Clears every recorded call and flag from the previous test or machine before chaining to
        // the current vector.
        spy = VideoBiosSpy{};
        spy.bios = getvect(0x10);
        setvect(0x10, spy_handler);
    }
    void without_vbe() {
        pc::MachineConfig config;
        config.vesa = false;
        // rebuild installs fresh interrupt vectors, so the spy must be put back afterwards.
        rebuild(config);
        install_spy();
    }
    bool asked(std::uint16_t ax) const {
        for (const auto& call : spy.calls) {
            if (call.ax == ax) {
                return true;
            }
        }
        return false;
    }
    // Runs the probe into a temporary file and returns its result and text.
    std::pair<int, std::string> probe() {
        // The probe writes to a real FILE, so its output goes to a temporary file and is read back
        // after a rewind.
        std::FILE* file = std::tmpfile();
        const int result = vesa_probe(file);
        std::rewind(file);
        std::string text;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
            text += buffer;
        }
        std::fclose(file);
        return {result, text};
    }
};

TEST_F(VideoModesTest, VbeModeWithALogicalLineOf320PixelsAndWindow1) {
    set_graphics_mode(1);
    EXPECT_EQ(settings.vesa, 1);
    EXPECT_EQ(machine().vga().mode(), pc::Vga::Mode::vbe100h);
    EXPECT_EQ(machine().vga().bytes_per_scan_line(), 320u);
    EXPECT_EQ(machine().vga().window_position(), 1);
    // Mode 100h is set first, then a 320-pixel logical line with BL = 0, then window A is moved to
    // position 1, in that order.
    ASSERT_EQ(spy.calls.size(), 3u);
    EXPECT_EQ(spy.calls[0].ax, 0x4F02);
    EXPECT_EQ(spy.calls[0].bx, 0x100);
    EXPECT_EQ(spy.calls[1].ax, 0x4F06);
    EXPECT_EQ(spy.calls[1].bx & 0xFF, 0);
    EXPECT_EQ(spy.calls[1].cx, 320);
    EXPECT_EQ(spy.calls[2].ax, 0x4F05);
    EXPECT_EQ(spy.calls[2].bx, 0);
    EXPECT_EQ(spy.calls[2].dx, 1);
}

struct FallbackCase {
    const char* what;
    bool vbe_present;
    bool refuse_mode_set;
    int vesa;
    bool asks_vbe;
};

TEST_F(VideoModesTest, FallsBackToMode13hAndClearsVesa) {
    const FallbackCase cases[] = {
        {"vesa off: the VBE is never asked", true, false, 0, false},
        {"no VBE", false, false, 1, true},
        {"VBE refuses mode 100h", true, true, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.vbe_present) {
            without_vbe();
        }
        spy.calls.clear();
        spy.refuse_mode_set = c.refuse_mode_set;
        settings.vesa = static_cast<std::int16_t>(c.vesa);
        // Each case ends in mode 13h with settings.vesa cleared, whether VESA was off or the VBE
        // was missing or refused.
        set_graphics_mode(settings.vesa);
        EXPECT_EQ(settings.vesa, 0);
        EXPECT_EQ(machine().vga().mode(), pc::Vga::Mode::mode13h);
        EXPECT_EQ(asked(0x4F02), c.asks_vbe);
        EXPECT_FALSE(asked(0x4F06));
        // Later calls with the cleared setting do not ask again.
        spy.calls.clear();
        // Once settings.vesa is 0, set_graphics_mode no longer asks the VBE.
        set_graphics_mode(settings.vesa);
        EXPECT_FALSE(asked(0x4F02));
    }
}

TEST_F(VideoModesTest, TextModeAndWindowSwitch) {
    set_graphics_mode(1);
    // vbe_set_window returns 1 when the window moved and 0 when there is no VBE.
    EXPECT_EQ(vbe_set_window(0), 1);
    EXPECT_EQ(machine().vga().window_position(), 0);
    set_text_mode();
    EXPECT_EQ(machine().vga().mode(), pc::Vga::Mode::text);
    without_vbe();
    EXPECT_EQ(vbe_set_window(1), 0);
}

// The %s slot takes either "optional info" or "no optional info", which the snprintf fills in.
const char* const kVbeDump =
    "name=VESA\n"
    "Version 1.2\n"
    "Vendor Test VGA BIOS\n"
    "Capabilities 12AB34CD\n"
    "mode=100\n"
    "mode=101\n"
    "mode=10f\n"
    "supported\n"
    "%s"
    "no BIOS output\n"
    "color\n"
    "graphics\n"
    "window A exists\n"
    "window A readable\n"
    "window A writable\n"
    "window B does not exist\n"
    "window B not readable\n"
    "window B not writable\n"
    "window granularity=64\n"
    "window size=64\n"
    "window A start seg=a000\n"
    "window B start seg=0\n"
    "positioning function=C000:1234\n"
    "bytes/scanline=640\n";

const char* const kOptionalInfo =
    "width =640\n"
    "height=400\n"
    "char width =8\n"
    "char height=16\n"
    "number of planes=1\n"
    "bits/pixel=8\n"
    "number of banks=1\n"
    "memory model=4\n"
    "size of bank=0\n";

TEST_F(VideoModesTest, ProbeDumpsTheVbeBlocksWithAndWithoutOptionalInformation) {
    spy.scripted = true;
    for (const bool optional : {true, false}) {
        SCOPED_TRACE(optional ? "optional information" : "none");
        // Both passes expect the same result and dump; only the optional line and the extra
        // kOptionalInfo lines change.
        spy.mode_attributes = optional ? 0x1B : 0x19;
        char expected[2048];
        std::snprintf(expected, sizeof expected, kVbeDump,
                      optional ? "optional info\n" : "no optional info\n");
        const auto [result, text] = probe();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(text, std::string(expected) + (optional ? kOptionalInfo : ""));
    }
}

TEST_F(VideoModesTest, ProbeOfTheVirtualVbeFindsMode100h) {
    const auto [result, text] = probe();
    EXPECT_EQ(result, 1);
    // The vendor string comes from the virtual BIOS, so only the prefix and a few fixed lines are
    // checked.
    EXPECT_EQ(text.rfind("name=VESA\nVersion 1.2\nVendor ", 0), 0u) << text;
    EXPECT_NE(text.find("mode=100\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nsupported\n"), std::string::npos) << text;
    EXPECT_NE(text.find("graphics\nwindow A exists\n"), std::string::npos) << text;
}

TEST_F(VideoModesTest, ProbeWithoutVbeFailsAndWritesNothing) {
    without_vbe();
    const auto [result, text] = probe();
    EXPECT_EQ(result, 0);
    // Without a VBE the probe reports 0 and writes nothing to the file.
    EXPECT_EQ(text, "");
}

// A VBE that hands back far pointers into the top of memory and a mode list without an end
// mark: the dump stays inside real-mode memory and stops after a bounded number of modes.
TEST_F(VideoModesTest, ProbeBoundsWhatItReadsThroughFarPointers) {
    // Static, so the lambda passed to setvect, which has no captures, can reach it.
    static std::uint16_t zeros = 0;
    std::uint16_t largest = 0;
    // 64 paragraphs are 1024 bytes, which the memset below fills with zeros and which serve as an
    // endless list of mode 0.
    zeros = dos_allocate(64, &largest);
    ASSERT_NE(zeros, 0);
    std::memset(real_pointer(zeros, 0), 0, 1024);
    spy.scripted = true;
    setvect(0x10, [](pc::Registers& r) {
        spy_handler(r);
        // The block is patched only after spy_handler has answered 4F00h successfully, as the last
        // recorded call shows.
        if (r.ax == 0x004F && spy.calls.back().ax == 0x4F00) {
            std::uint8_t* block = real_pointer(spy.calls.back().es, spy.calls.back().di);
            put_word(block + 6, 0xFFF0);  // FFFF:FFF0, past the first megabyte
            put_word(block + 8, 0xFFFF);
            put_word(block + 14, 0x0000);  // a mode list of zeros without an end mark
            put_word(block + 16, zeros);
        }
    });
    const auto [result, text] = probe();
    EXPECT_EQ(result, 1);
    size_t modes = 0;
    for (size_t at = text.find("mode=0\n"); at != std::string::npos;
         at = text.find("mode=0\n", at + 1)) {
        ++modes;
    }
    // Output stops after 256 modes even though the list has no end mark.
    EXPECT_EQ(modes, 256u);
}

}  // namespace
