#!/usr/bin/env python3
"""Packs text-art screens into Morvane's packed text-screen format.

Usage: pack_screen.py OUTPUT.cpp SOURCE.txt...
       pack_screen.py --preview SOURCE.txt     (decoded screen as ANSI-coloured text)
       pack_screen.py --text SOURCE.txt        (decoded screen as plain text)

A source file holds one screen, one source line per screen row (80 columns, at most 25
rows). Lines starting with '@' are directives or comments:

  @screen NAME          name of the C++ object (PackedScreen) made from the file
  @length N             the packed screen must come to exactly N bytes
  @recolour R1 R2 C1 C2 CHARS COLOUR
                        characters of CHARS in rows R1..R2, columns C1..C2 get the
                        foreground COLOUR
  @scroll NAME LINES W  the file is a list of LINES text lines of at most W columns
                        (no markup) that becomes `const char NAME[LINES][W + 1]`
  @glyphs NAME W H N    the file holds N pictures of H lines of at most W columns (no
                        markup, shorter lines padded with spaces), one after the other;
                        they become `const std::uint8_t NAME[N][H][W]` of characters
  @ anything else       comment

Characters are written as their code page 437 look-alikes in UTF-8 (box drawing, blocks,
the check mark, music notes...). Markup in braces:

  {yellow} {white/blue} {/blue}   foreground, foreground/background, background only
  {blink}                          toggle the blink bit
  {to N}                           spaces in the current colour up to column N (exclusive)
  {|}                              the row is written up to here (keeps trailing spaces)
  {xHH}                            the character with code HH
  {{                               a literal '{'

The attribute starts at 0 (black on black) for every screen. Trailing spaces of a row are
not written (the row ends with a next-row code) unless {to N} or {|} keeps them; an empty
line leaves its row untouched.
"""

import os
import sys

FOREGROUNDS = {
    "black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4, "magenta": 5, "brown": 6,
    "grey": 7, "darkgrey": 8, "lightblue": 9, "lightgreen": 10, "lightcyan": 11,
    "lightred": 12, "lightmagenta": 13, "yellow": 14, "white": 15,
}

# Code page 437 glyphs of the control codes, which Python's codec leaves as controls.
LOW_GLYPHS = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"

NEXT_ROW, SPACES, RUN, BLINK = 0x18, 0x19, 0x1A, 0x1B
COLUMNS, ROWS = 80, 25


class SourceError(Exception):
    pass


def cp437(ch, where):
    index = LOW_GLYPHS.find(ch)
    if index > 0:
        return index
    if ch == "⌂":
        return 0x7F
    try:
        encoded = ch.encode("cp437")
    except UnicodeEncodeError:
        raise SourceError(f"{where}: {ch!r} has no code page 437 character") from None
    if encoded[0] < 0x20 or encoded[0] == 0x7F:
        raise SourceError(f"{where}: control character {ch!r}")
    return encoded[0]


def parse_row(line, attribute, where):
    """Returns (cells, attribute after the row); cells are (character, attribute)."""
    cells = []
    kept = 0  # cells up to here are written even when they are spaces
    i = 0
    while i < len(line):
        ch = line[i]
        if ch == "{" and line.startswith("{{", i):
            cells.append((ord("{"), attribute))
            i += 2
            continue
        if ch != "{":
            cells.append((cp437(ch, where), attribute))
            i += 1
            continue
        end = line.find("}", i)
        if end < 0:
            raise SourceError(f"{where}: unclosed '{{'")
        token = line[i + 1:end].strip()
        i = end + 1
        if token == "":
            continue
        if token == "|":
            kept = len(cells)
        elif token == "blink":
            attribute ^= 0x80
        elif token.startswith("to "):
            column = int(token[3:])
            if column < len(cells) or column > COLUMNS:
                raise SourceError(f"{where}: {{to {column}}} behind column {len(cells)}")
            cells.extend([(0x20, attribute)] * (column - len(cells)))
            kept = len(cells)
        elif token.startswith("x") and len(token) == 3:
            cells.append((int(token[1:], 16), attribute))
        else:
            foreground, _, background = token.partition("/")
            if foreground:
                if foreground not in FOREGROUNDS:
                    raise SourceError(f"{where}: unknown colour {foreground!r}")
                attribute = (attribute & 0xF0) | FOREGROUNDS[foreground]
            if background:
                value = FOREGROUNDS.get(background, 99)
                if value > 7:
                    raise SourceError(f"{where}: bad background {background!r}")
                attribute = (attribute & 0x8F) | (value << 4)
    length = len(cells)
    while length > kept and cells[length - 1][0] == 0x20:
        length -= 1
    if length > COLUMNS:
        raise SourceError(f"{where}: row is {length} columns wide")
    return cells[:length], attribute


def attribute_codes(current, wanted):
    codes = []
    if (current ^ wanted) & 0x0F:
        codes.append(wanted & 0x0F)
    if (current ^ wanted) & 0x70:
        codes.append(0x10 + ((wanted >> 4) & 7))
    if (current ^ wanted) & 0x80:
        codes.append(BLINK)
    return codes


def encode(rows):
    """Packs rows of cells. Runs of three or more spaces and four or more equal characters
    become run codes; characters below 20h can only be written as runs."""
    out = bytearray()
    attribute = 0
    while rows and not rows[-1]:
        rows = rows[:-1]
    for number, cells in enumerate(rows):
        if number > 0:
            out.append(NEXT_ROW)
        i = 0
        while i < len(cells):
            ch, wanted = cells[i]
            out += bytes(attribute_codes(attribute, wanted))
            attribute = wanted
            run = 1
            while i + run < len(cells) and cells[i + run] == cells[i] and run < 256:
                run += 1
            if ch == 0x20 and run >= 3:
                out += bytes([SPACES, run - 1])
            elif ch < 0x20 or run >= 4:
                out += bytes([RUN, run - 1, ch])
            else:
                out += bytes([ch] * run)
            i += run
    return bytes(out)


def decode(data):
    """The decoder, for the round-trip check and the preview: cell -> (character, attribute)."""
    cells = {}
    attribute = cell = line_start = 0
    i = 0

    def put(ch):
        nonlocal cell
        if cell < COLUMNS * ROWS:
            cells[cell] = (ch, attribute)
        cell += 1

    while i < len(data):
        byte = data[i]
        i += 1
        if byte < 0x10:
            attribute = (attribute & 0xF0) | byte
        elif byte < 0x18:
            attribute = (attribute & 0x8F) | ((byte - 0x10) << 4)
        elif byte == NEXT_ROW:
            line_start += COLUMNS
            cell = line_start
        elif byte == SPACES:
            for _ in range(data[i] + 1):
                put(0x20)
            i += 1
        elif byte == RUN:
            for _ in range(data[i] + 1):
                put(data[i + 1])
            i += 2
        elif byte == BLINK:
            attribute ^= 0x80
        elif byte >= 0x20:
            put(byte)
    return cells


def read_screen(path):
    name = os.path.splitext(os.path.basename(path))[0]
    expected = None
    recolours = []
    rows = []
    attribute = 0
    with open(path, encoding="utf-8") as source:
        lines = source.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        if line.startswith("@"):
            words = line[1:].split()
            if words and words[0] == "screen":
                name = words[1]
            elif words and words[0] == "length":
                expected = int(words[1])
            elif words and words[0] == "recolour":
                if words[6] not in FOREGROUNDS:
                    raise SourceError(f"{where}: unknown colour {words[6]!r}")
                codes = {cp437(ch, where) for ch in words[5]}
                area = [int(word) for word in words[1:5]]
                recolours.append((area, codes, FOREGROUNDS[words[6]]))
            elif words and words[0] == "scroll":
                return ("scroll", words[1], read_scroll(path, lines, int(words[2]),
                                                        int(words[3])))
            elif words and words[0] == "glyphs":
                return ("glyphs", words[1], read_glyphs(path, lines, int(words[2]),
                                                        int(words[3]), int(words[4])))
            continue
        cells, attribute = parse_row(line, attribute, where)
        rows.append(cells)
    while rows and not rows[-1]:
        rows.pop()
    for (first, last, left, right), codes, colour in recolours:
        for row in range(first, min(last, len(rows) - 1) + 1):
            rows[row] = [(ch, (a & 0xF0) | colour if ch in codes and left <= x <= right else a)
                         for x, (ch, a) in enumerate(rows[row])]
    if len(rows) > ROWS:
        raise SourceError(f"{path}: {len(rows)} rows")
    data = encode(rows)
    want = {}
    for row, cells in enumerate(rows):
        for column, cell in enumerate(cells):
            want[row * COLUMNS + column] = cell
    if decode(data) != want:
        raise SourceError(f"{path}: packed screen does not decode to its source")
    if expected is not None and len(data) != expected:
        raise SourceError(f"{path}: packs to {len(data)} bytes, {expected} expected")
    return ("screen", name, data)


def read_scroll(path, lines, count, width):
    text = [line for line in lines if not line.startswith("@")]
    if len(text) != count:
        raise SourceError(f"{path}: {len(text)} lines, {count} expected")
    result = []
    for number, line in enumerate(text, 1):
        line = line.rstrip()
        if len(line) > width:
            raise SourceError(f"{path}: line {number} is wider than {width} columns")
        result.append(bytes(cp437(ch, f"{path}:{number}") for ch in line))
    return (count, width, result)


def read_glyphs(path, lines, width, height, count):
    text = [line for line in lines if not line.startswith("@")]
    if len(text) != count * height:
        raise SourceError(f"{path}: {len(text)} lines, {count * height} expected")
    glyphs = []
    for first in range(0, len(text), height):
        rows = []
        for number in range(first, first + height):
            line = text[number].rstrip()
            if len(line) > width:
                raise SourceError(f"{path}: picture line {number + 1} is wider than {width} columns")
            rows.append(bytes(cp437(ch, f"{path}:{number + 1}") for ch in line.ljust(width)))
        glyphs.append(rows)
    return (count, height, width, glyphs)


def byte_lines(data, indent="    "):
    out = []
    for start in range(0, len(data), 16):
        chunk = data[start:start + 16]
        out.append(indent + ", ".join(f"0x{b:02X}" for b in chunk) + ",")
    return "\n".join(out)


def write_cpp(output, items):
    parts = ["// Generated by tools/pack_screen.py from src/data/screens; edit the sources there.",
             '#include "screens/packed_screens.h"', "", "namespace {"]
    for kind, name, payload in items:
        if kind == "screen":
            parts.append(f"const std::uint8_t {name}_bytes[] = {{\n{byte_lines(payload)}\n}};")
    parts += ["}  // namespace", ""]
    for kind, name, payload in items:
        if kind == "screen":
            parts.append(f"const PackedScreen {name}{{{name}_bytes, {len(payload)}}};")
        elif kind == "glyphs":
            count, height, width, glyphs = payload
            parts.append(f"const std::uint8_t {name}[{count}][{height}][{width}] = {{")
            for rows in glyphs:
                parts.append("    {")
                for row in rows:
                    parts.append("        {" + ", ".join(f"0x{b:02X}" for b in row) + "},")
                parts.append("    },")
            parts.append("};")
        else:
            count, width, lines = payload
            parts.append(f"const char {name}[{count}][{width + 1}] = {{")
            for line in lines:
                values = ", ".join(str(b if b < 128 else b - 256) for b in line)
                parts.append(f"    {{{values}}},")
            parts.append("};")
    text = "\n".join(parts) + "\n"
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    if os.path.exists(output):
        with open(output, encoding="utf-8") as old:
            if old.read() == text:
                return
    with open(output, "w", encoding="utf-8") as out:
        out.write(text)


ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def preview(path, colour):
    kind, name, data = read_screen(path)
    if kind == "glyphs":
        for rows in data[3]:
            print("\n".join(row.decode("cp437") for row in rows) + "\n")
        return
    if kind != "screen":
        print("\n".join(line.decode("cp437") for line in data[2]))
        return
    cells = decode(data)
    print(f"{name}: {len(data)} bytes")
    for row in range(ROWS):
        line, last = "", None
        for column in range(COLUMNS):
            ch, attribute = cells.get(row * COLUMNS + column, (0x20, 0x07))
            glyph = LOW_GLYPHS[ch] if 0 < ch < 0x20 else bytes([ch]).decode("cp437")
            if colour and attribute != last:
                fg, bg = attribute & 15, (attribute >> 4) & 7
                bold = "1;" if fg > 7 else "0;"
                line += f"\x1b[{bold}{30 + ANSI[fg & 7]};{40 + ANSI[bg]}m"
                last = attribute
            line += glyph
        print(line.rstrip() + ("\x1b[0m" if colour else ""))


def main(argv):
    try:
        if len(argv) == 3 and argv[1] in ("--preview", "--text"):
            preview(argv[2], argv[1] == "--preview")
            return 0
        if len(argv) < 3:
            print(__doc__, file=sys.stderr)
            return 2
        write_cpp(argv[1], [read_screen(path) for path in sorted(argv[2:])])
    except (SourceError, ValueError, IndexError) as error:
        print(f"pack_screen: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
