#!/usr/bin/env python3
"""Extracts the 8x14 code-page-437 font from the Terminus TTF's embedded 14-pixel bitmaps.

Usage: gen_font.py [TTF] > src/data/font_8x14.cpp

The TTF carries bitmap strikes (EBLC/EBDT tables); the 14-pixel strike is the 8x14
Terminus face. Only the standard library is used. Code points Terminus lacks are drawn
here (see DRAWN).
"""
import struct
import sys

DEFAULT_TTF = "/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf"
WIDTH, HEIGHT = 8, 14

# Code page 437: byte -> Unicode code point (0x00 shows as blank, 0x20 is space).
CP437 = (
    [0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
     0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
     0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
     0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC]
    + list(range(0x20, 0x7F)) + [0x2302] +
    [0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
     0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
     0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
     0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
     0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
     0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
     0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
     0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
     0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
     0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
     0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
     0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
     0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
     0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
     0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
     0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0])
assert len(CP437) == 256


def blank():
    return [0] * HEIGHT


def rows_of(pattern):
    """A glyph drawn as 14 strings of 8 characters, '#' = pixel on."""
    assert len(pattern) == HEIGHT
    out = []
    for line in pattern:
        line = line.ljust(WIDTH)
        out.append(sum(0x80 >> i for i, ch in enumerate(line[:WIDTH]) if ch == "#"))
    return out


# Glyphs drawn here when the TTF has none for the code point.
DRAWN = {
    0x25BA: rows_of(["", "", "", "#", "##", "####", "######", "####", "##", "#", "", "", "", ""]),
    0x25C4: rows_of(["", "", "", "      #", "     ##", "   ####", " ######", "   ####", "     ##",
                     "      #", "", "", "", ""]),
}


class Ttf:
    def __init__(self, data):
        self.data = data
        count = struct.unpack(">H", data[4:6])[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
            self.tables[tag.decode("latin1")] = (offset, length)

    def u8(self, at):
        return self.data[at]

    def u16(self, at):
        return struct.unpack(">H", self.data[at:at + 2])[0]

    def u32(self, at):
        return struct.unpack(">I", self.data[at:at + 4])[0]

    def cmap(self):
        base = self.tables["cmap"][0]
        mapping = {}
        for i in range(self.u16(base + 2)):
            platform, encoding, offset = struct.unpack(
                ">HHI", self.data[base + 4 + 8 * i:base + 12 + 8 * i])
            sub = base + offset
            if platform != 3 or encoding not in (1, 10):
                continue
            fmt = self.u16(sub)
            if fmt == 4:
                segs = self.u16(sub + 6) // 2
                ends, starts = sub + 14, sub + 16 + 2 * segs
                deltas, ranges = starts + 2 * segs, starts + 4 * segs
                for s in range(segs):
                    end, start = self.u16(ends + 2 * s), self.u16(starts + 2 * s)
                    delta, roff = self.u16(deltas + 2 * s), self.u16(ranges + 2 * s)
                    for c in range(start, end + 1):
                        if c == 0xFFFF:
                            continue
                        if roff == 0:
                            g = (c + delta) & 0xFFFF
                        else:
                            g = self.u16(ranges + 2 * s + roff + 2 * (c - start))
                            if g:
                                g = (g + delta) & 0xFFFF
                        if g:
                            mapping.setdefault(c, g)
            elif fmt == 12:
                for k in range(self.u32(sub + 12)):
                    start, end, glyph = struct.unpack(
                        ">III", self.data[sub + 16 + 12 * k:sub + 28 + 12 * k])
                    for c in range(start, end + 1):
                        mapping.setdefault(c, glyph + c - start)
        return mapping

    def strike(self, ppem):
        """Glyph id -> 14 row bytes for the strike of `ppem` pixels."""
        eblc, ebdt = self.tables["EBLC"][0], self.tables["EBDT"][0]
        for i in range(self.u32(eblc + 4)):
            size = eblc + 8 + 48 * i
            if self.u8(size + 44) != ppem or self.u8(size + 46) != 1:
                continue
            ascender = struct.unpack(">b", self.data[size + 16:size + 17])[0]
            array, subtables = eblc + self.u32(size), self.u32(size + 8)
            glyphs = {}
            for s in range(subtables):
                first, last, extra = struct.unpack(">HHI", self.data[array + 8 * s:array + 8 * s + 8])
                header = array + extra
                index_format, image_format, image_offset = struct.unpack(
                    ">HHI", self.data[header:header + 8])
                for gid, start, length, metrics in self.locations(
                        header, index_format, first, last):
                    glyphs[gid] = self.image(ebdt + image_offset + start, length, image_format,
                                             metrics, ascender)
            return glyphs
        raise SystemExit(f"no {ppem}-pixel bitmap strike in the font")

    def locations(self, header, index_format, first, last):
        body = header + 8
        if index_format in (1, 3):
            step = 4 if index_format == 1 else 2
            read = self.u32 if index_format == 1 else self.u16
            for k, gid in enumerate(range(first, last + 1)):
                a, b = read(body + step * k), read(body + step * (k + 1))
                if b > a:
                    yield gid, a, b - a, None
        elif index_format == 2:
            size = self.u32(body)
            metrics = self.data[body + 4:body + 12]
            for k, gid in enumerate(range(first, last + 1)):
                yield gid, size * k, size, metrics
        elif index_format == 4:
            count = self.u32(body)
            for k in range(count):
                gid, a = struct.unpack(">HH", self.data[body + 4 + 4 * k:body + 8 + 4 * k])
                b = self.u16(body + 4 + 4 * (k + 1) + 2)
                yield gid, a, b - a, None
        elif index_format == 5:
            size = self.u32(body)
            metrics = self.data[body + 4:body + 12]
            count = self.u32(body + 12)
            for k in range(count):
                yield self.u16(body + 16 + 2 * k), size * k, size, metrics
        else:
            raise SystemExit(f"index format {index_format} not handled")

    def image(self, at, length, image_format, metrics, ascender):
        if image_format in (1, 2):
            height, width, bx, by = struct.unpack(">BBbb", self.data[at:at + 4])
            bits, bit_aligned = at + 5, image_format == 2
        elif image_format in (6, 7):
            height, width, bx, by = struct.unpack(">BBbb", self.data[at:at + 4])
            bits, bit_aligned = at + 8, image_format == 7
        elif image_format == 5:
            height, width, bx, by = struct.unpack(">BBbb", metrics[:4])
            bits, bit_aligned = at, True
        else:
            raise SystemExit(f"image format {image_format} not handled")
        rows = blank()
        stride = (width + 7) // 8
        for r in range(height):
            y = ascender - by + r
            for c in range(width):
                bit = r * width + c if bit_aligned else r * stride * 8 + c
                if self.data[bits + bit // 8] & (0x80 >> (bit % 8)):
                    x = bx + c
                    if 0 <= x < WIDTH and 0 <= y < HEIGHT:
                        rows[y] |= 0x80 >> x
        return rows


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_TTF
    font = Ttf(open(path, "rb").read())
    cmap = font.cmap()
    strike = font.strike(HEIGHT)
    glyphs, drawn = [], []
    for code, point in enumerate(CP437):
        if point in (0x0000, 0x0020, 0x00A0):
            glyphs.append(blank())
        elif point in cmap and cmap[point] in strike and any(strike[cmap[point]]):
            glyphs.append(strike[cmap[point]])
        elif point in DRAWN:
            glyphs.append(DRAWN[point])
            drawn.append(code)
        else:
            raise SystemExit(f"no glyph for U+{point:04X} (code {code:02X}h)")
    out = sys.stdout
    out.write("// Generated by tools/gen_font.py from Terminus (TTF) 14-pixel bitmaps, SIL OFL 1.1.\n")
    out.write("// Do not edit: run `python3 tools/gen_font.py > src/data/font_8x14.cpp`.\n")
    out.write("// Drawn by the generator (not in Terminus): "
              + (", ".join(f"{c:02X}h" for c in drawn) or "none") + ".\n")
    out.write('#include "data/font_8x14.h"\n\n')
    out.write(f"const std::int16_t font_8x14_width = {WIDTH};\n")
    out.write(f"const std::int16_t font_8x14_height = {HEIGHT};\n\n")
    out.write("const std::uint8_t font_8x14[256][14] = {\n")
    for code, rows in enumerate(glyphs):
        cells = ", ".join(f"0x{r:02X}" for r in rows)
        out.write(f"    {{{cells}}},  // {code:02X}h U+{CP437[code]:04X}\n")
    out.write("};\n\n")
    out.write("const char32_t cp437_unicode[256] = {\n")
    for k in range(0, 256, 8):
        cells = ", ".join(f"0x{CP437[k + j]:04X}" for j in range(8))
        out.write(f"    {cells},\n")
    out.write("};\n")


if __name__ == "__main__":
    main()
