// SPDX-License-Identifier: MIT
// Reads text back from the graphics screen by matching each 8 x 8 cell against the font, so
// tests can say what a person would see in the overlay.
#pragma once

#include <string>

#include "platform/display.h"
#include "platform/font.h"

namespace cascadium {

// The character whose glyph the cell shows in `colour` on colour 0, or '?' when none matches.
inline char ReadCell(const Display& display, int row, int column, uint8_t colour) {
  const int x0 = (column - 1) * 8, y0 = (row - 1) * 8;
  for (int code = 32; code <= 126; ++code) {
    const GlyphRows& glyph = Glyph(static_cast<uint8_t>(code));
    bool same = true;
    for (int y = 0; y < 8 && same; ++y) {
      for (int x = 0; x < 8 && same; ++x) {
        bool lit = (glyph[y] >> (7 - x)) & 1;
        same = display.pixels[(y0 + y) * kScreenWidth + x0 + x] == (lit ? colour : 0);
      }
    }
    if (same) return static_cast<char>(code);
  }
  return '?';
}

inline std::string ReadCells(const Display& display, int row, int column, int count,
                             uint8_t colour) {
  std::string text;
  for (int i = 0; i < count; ++i) text += ReadCell(display, row, column + i, colour);
  return text;
}

}  // namespace cascadium
