// SPDX-License-Identifier: MIT
// The text screen as pixels, for a host with no terminal to print it on (a window after Esc, a
// frame handed to another program): each cell its character in the 8 x 8 font, in its
// attribute's colours, and the cursor where it stands.
//
// A cell is 8 pixels wide and 16 high: each row of the font is shown twice, as the display
// shows its 200-line character font on the text screen's 400 lines, so the 80 x 25 screen is
// 640 x 400 and keeps the graphics screen's shape. A 40-column screen's cells are 16 wide, so
// it fills the same picture. The colours are the sixteen text colours; a blinking character is
// shown as it stands while lit. The cursor is lines 13 and 14 of its cell in the cell's
// foreground colour, drawn when it stands inside the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/present/present.h"
#include "platform/display.h"

namespace cascadium {

inline constexpr int kTextCellWidth = 8;
inline constexpr int kTextCellHeight = 16;
inline constexpr int kTextPictureWidth = kTextMaxColumns * kTextCellWidth;  // 640
inline constexpr int kTextPictureHeight = kTextRows * kTextCellHeight;      // 400
inline constexpr int kLargestTextPictureScale = 16;

struct TextPicture {
  int width = 0;  // 640 x scale
  int height = 0;  // 400 x scale
  std::vector<uint32_t> xrgb;  // width x height words, 0xFFRRGGBB, row by row
};

// The text screen at `scale` (1 to 16; anything else is taken as the nearest) times 640 x 400,
// each pixel of the picture a square of scale x scale.
TextPicture DrawTextScreen(const TextState& text, int scale);

// A text picture as a width x height window shows it: stretched to the place `shape` gives it
// (FitPicture; by default the display's 4:3 shape centred in the window), each window pixel the
// picture pixel under its centre, the bars black (0xFF000000). width x height words, row by
// row; empty for an empty window.
std::vector<uint32_t> FitTextPicture(const TextPicture& picture, int width, int height,
                                     const PictureShape& shape = {});

// The sixteen text colours as 0xFFRRGGBB words.
uint32_t TextColourXrgb(int colour);

}  // namespace cascadium
