/*
 * Builds the palette bank at start-up in a fixed order. First come the built-in palettes,
 * converted to 6-bit, and one generated ramp. Next is one shared slot for the PCX pictures'
 * palettes, then one slot per good *.map file, up to 50 slots in all. Pictures and their palettes
 * are copied into the extended-memory store; if the store cannot start, pictures and table choices
 * are switched off. load_palette copies a slot into current_palette, and write_dac sends that
 * palette to the VGA DAC as one run of port writes.
 */
#include "palette/palette_bank.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "data/builtin_palettes.h"
#include "effects/pictures.h"
#include "effects/translate.h"
#include "images/pcx.h"
#include "palette/palette_files.h"
#include "pc/machine/services.h"
#include "screens/screens.h"

std::uint8_t palette_bank[kPaletteSlots][kPaletteBytes];
std::uint8_t current_palette[kPaletteBytes];
std::int16_t palette_count = 0;
std::int16_t picture_palette_slot = 0;
std::int16_t picture_count = 0;
std::int16_t current_picture = 0;
StoreHandle picture_blocks[kMaxPictures];
StoreHandle picture_palette_block = 0;

namespace {

constexpr int kGeneratedSlot = kBuiltinPalettes;
constexpr std::uint16_t kPelMask = 0x3C6;
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;

// Start-up screen fields.
constexpr int kFieldColumn = 11;
constexpr int kPictureRow = 18;
constexpr int kPaletteFileRow = 19;
constexpr int kMessageRow = 23;

void message(const char* text) {
    text_goto(0, kMessageRow);
    cprintf("%s", text);
}

void field(int row, const char* text) {
    text_goto(kFieldColumn, row);
    cprintf("%s", text);
}

void field_name(int row, const std::string& name) {
    text_goto(kFieldColumn, row);
    cprintf("%-12s", name.c_str());
}

void set_colour(std::uint8_t* slot, int colour, int red, int green, int blue) {
    slot[colour * 3] = static_cast<std::uint8_t>(red);
    slot[colour * 3 + 1] = static_cast<std::uint8_t>(green);
    slot[colour * 3 + 2] = static_cast<std::uint8_t>(blue);
}

void build_internal_palettes() {
    for (int n = 0; n < kBuiltinPalettes; ++n) {
        std::uint8_t rgb[kPaletteBytes];
        builtin_palette_rgb(n, rgb);
        for (int i = 0; i < kPaletteBytes; ++i)
            palette_bank[n][i] = static_cast<std::uint8_t>(rgb[i] / 4);
    }
    // Red ramp, red with rising blue, magenta fading to blue.
    std::uint8_t* const generated = palette_bank[kGeneratedSlot];
    for (int i = 0; i < 64; ++i)
        set_colour(generated, i, i, 0, 0);
    // Blue rises one step for every two colours: colour 64 has blue 0, and colour 191 has blue 63.
    for (int i = 64; i < 192; ++i)
        set_colour(generated, i, 63, 0, (i - 64) / 2);
    for (int i = 192; i < 256; ++i)
        set_colour(generated, i, 63 - (i - 192), 0, 63);
    // The generated ramp is the last internal slot, so the count is the built-ins plus one.
    palette_count = kGeneratedSlot + 1;
}

void load_pictures() {
    // "-e0" turns palette reading on and "-c" turns centring on; both stay on for later decodes.
    pcx_set_options("-e0 -c");
    picture_palette_slot = palette_count;
    // The picture slot starts as a copy of the slot before it. A picture without its own palette
    // therefore keeps those colours, or the last decoded picture's palette.
    if (picture_palette_slot > 0) {
        std::memcpy(palette_bank[picture_palette_slot], palette_bank[picture_palette_slot - 1],
                    kPaletteBytes);
    }
    picture_count = 0;
    picture_palette_block = store_alloc(kPicturePaletteBlockSize);
    if (picture_palette_block == 0) {
        message("No Himem for palettes - try a clean boot with himem.sys");
        dos_exit(1);
    }
    const std::vector<std::string> files = dos_find_files("*.pcx");
    if (files.empty())
        field(kPictureRow, "none found");
    for (const std::string& name : files) {
        if (picture_count >= kMaxPictures)
            break;
        field_name(kPictureRow, name);
        std::uint8_t* const palette = palette_bank[picture_palette_slot];
        // Every picture decodes into the same slot. A bad header ends the program inside
        // pcx_decode.
        pcx_decode(name.c_str(), work_picture, palette);
        const StoreHandle block = store_alloc(kPictureSize);
        if (block == 0) {
            message("No Himem for PCX - try a clean boot with himem.sys");
            // Pictures already stored are kept; only further loading stops.
            break;
        }
        picture_blocks[picture_count] = block;
        store_copy_in(block, 0, work_picture, kPictureSize);
        store_copy_in(picture_palette_block,
                      static_cast<std::uint16_t>(picture_count * kPaletteBytes), palette,
                      kPaletteBytes);
        ++picture_count;
    }
    // All pictures share one bank slot, which is counted only when at least one picture was
    // loaded.
    if (picture_count > 0)
        ++palette_count;
}

void load_palette_files() {
    int next_slot = palette_count;
    const std::vector<std::string> files = dos_find_files("*.map");
    if (files.empty())
        field(kPaletteFileRow, "None found");
    for (const std::string& found : files) {
        if (next_slot >= kPaletteSlots)
            break;
        field_name(kPaletteFileRow, found);
        std::string name = found;
        if (name.find('.') == std::string::npos)
            name += ".map";
        bool good = false;
        if (std::FILE* const file = dos_fopen(name.c_str(), "r")) {
            good = read_palette_file(file, palette_bank[next_slot]);
            std::fclose(file);
        }
        // A bad or unopened file leaves next_slot unchanged, so the next file is read into the
        // same slot, over anything partly written there.
        if (good) {
            ++next_slot;
        } else {
            text_goto(0, kMessageRow);
            cprintf("problem with palette file: %s  ", name.c_str());
        }
    }
    palette_count = static_cast<std::int16_t>(next_slot);
}

}  // namespace

void build_palette_bank() {
    palette_count = 0;
    if (settings.internal_pal)
        build_internal_palettes();

    // When the store cannot start, PCX pictures and table choices are switched off before loading,
    // while the palettes still build.
    if (store_start() != 0) {
        message("No EMS/XMS available - Disabling PCX files and TAB files");
        settings.pcx = 0;
        table_choices = 0;
    }
    for (StoreHandle& block : picture_blocks)
        block = 0;

    if (settings.pcx) {
        load_pictures();
    } else {
        picture_count = 0;
        field(kPictureRow, "disabled");
    }

    if (settings.external_pal) {
        load_palette_files();
    } else {
        field(kPaletteFileRow, "disabled");
    }

    if (palette_count <= 0) {
        message("No Palettes loaded, exiting  ");
        dos_exit(2);
    }
}

void load_palette(int index) {
    // With an empty bank there is no slot to select; the DAC still gets the current palette.
    if (index >= 0 && palette_count > 0) {
        // For example, with 12 palettes an index of 14 selects slot 2. A negative index only
        // reprograms the DAC.
        settings.palette = static_cast<std::int16_t>(index % palette_count);
        std::memcpy(current_palette, palette_bank[settings.palette], kPaletteBytes);
    }
    write_dac(current_palette);
}

void write_dac(const std::uint8_t* rgb) {
    // One run of writes: nothing in between looks at a device.
    PortWrite writes[1 + 256 * 4];
    std::size_t n = 0;
    // 1 + 256 x 4 = 1025 writes: the PEL mask, then for each colour its index and its three
    // components.
    writes[n++] = {kPelMask, 0xFF};
    for (int colour = 0; colour < 256; ++colour) {
        writes[n++] = {kDacWriteIndex, static_cast<std::uint8_t>(colour)};
        for (int c = 0; c < 3; ++c)
            writes[n++] = {kDacData, rgb[colour * 3 + c]};
    }
    outp_run(writes, n);
}

void reset_palette_bank() {
    std::memset(palette_bank, 0, sizeof palette_bank);
    std::memset(current_palette, 0, sizeof current_palette);
    palette_count = 0;
    picture_palette_slot = 0;
    picture_count = 0;
    current_picture = 0;
    for (StoreHandle& block : picture_blocks)
        block = 0;
    picture_palette_block = 0;
    // Also returns the PCX options and the store to their start, so a later build begins from
    // nothing.
    reset_pcx();
    reset_store();
}
