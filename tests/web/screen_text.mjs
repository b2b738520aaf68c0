// Reads the text of a text-mode picture back through the font: each 8x14 cell of the canvas
// is matched against the glyphs of src/data/font_8x14.cpp (in either of its two colours).
import { readFileSync } from 'node:fs';

const CELL_WIDTH = 8;
const CELL_HEIGHT = 14;

// The 256 glyphs (14 row bytes each) and the character each shows, from the font's source.
export function loadFont(path) {
  const glyphs = [];
  const pattern = /\{((?:0x[0-9A-F]{2},?\s*){14})\},\s*\/\/ [0-9A-F]{2}h U\+([0-9A-F]{4,5})/g;
  for (const match of readFileSync(path, 'utf8').matchAll(pattern)) {
    const rows = match[1].split(',').map((byte) => parseInt(byte, 16));
    const codePoint = parseInt(match[2], 16);
    glyphs.push({ rows: rows.join(','), text: codePoint === 0 ? ' ' : String.fromCodePoint(codePoint) });
  }
  if (glyphs.length !== 256) throw new Error(`font source gave ${glyphs.length} glyphs, not 256`);
  // The first glyph of a shape wins (00h, 20h and FFh are all blank).
  const byShape = new Map();
  for (const glyph of glyphs) if (!byShape.has(glyph.rows)) byShape.set(glyph.rows, glyph.text);
  byShape.set(glyphs[32].rows, ' ');
  return byShape;
}

// The rows of text of an RGBA picture of 80x25 cells; '?' for a cell that is no glyph.
export function readScreen(font, rgba, width, height) {
  const columns = width / CELL_WIDTH, rows = height / CELL_HEIGHT;
  const lines = [];
  for (let row = 0; row < rows; row++) {
    let line = '';
    for (let column = 0; column < columns; column++) {
      line += readCell(font, rgba, width, column * CELL_WIDTH, row * CELL_HEIGHT);
    }
    lines.push(line.trimEnd());
  }
  return lines;
}

function readCell(font, rgba, width, left, top) {
  const colours = [];
  for (let y = 0; y < CELL_HEIGHT; y++) {
    for (let x = 0; x < CELL_WIDTH; x++) {
      const at = ((top + y) * width + left + x) * 4;
      colours.push((rgba[at] << 16) | (rgba[at + 1] << 8) | rgba[at + 2]);
    }
  }
  const distinct = [...new Set(colours)];
  if (distinct.length === 1) return ' ';
  if (distinct.length > 2) return '?';
  for (const foreground of distinct) {
    const rows = [];
    for (let y = 0; y < CELL_HEIGHT; y++) {
      let bits = 0;
      for (let x = 0; x < CELL_WIDTH; x++) {
        if (colours[y * CELL_WIDTH + x] === foreground) bits |= 0x80 >> x;
      }
      rows.push(bits);
    }
    const text = font.get(rows.join(','));
    if (text !== undefined) return text;
  }
  return '?';
}
