// SPDX-License-Identifier: MIT
#include "kit/present/text_picture.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "kit/present/colour.h"
#include "kit/present/present.h"
#include "platform/font.h"

namespace cascadium {
namespace {

// Paints a text screen into a pixel picture, then samples such a picture to a window's size.
// DrawTextScreen builds each line of pixels in a one-row buffer through DrawCellLine, with the
// colours worked out once per call, and enlarges that row into the result. FitTextPicture needs
// only the finished picture and picks one of its pixels for each window pixel inside the place,
// with no blending. Nothing is kept between calls.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;

// One row of the picture at scale 1: the cell's 8 pixels of the glyph row (each `widen` times).
void DrawCellLine(uint32_t* out, uint8_t glyphRow, uint32_t foreground, uint32_t background,
                  int widen) {
  for (int x = 0; x < kTextCellWidth; ++x) {
    // Bit 7 is the leftmost pixel: a glyph row of 0x80 lights x = 0 alone.
    const uint32_t colour = (glyphRow >> (7 - x) & 1) != 0 ? foreground : background;
    std::fill_n(out + x * widen, widen, colour);
  }
}

}  // namespace

uint32_t TextColourXrgb(int colour) {
  // The mask keeps the index within the sixteen entries whatever number is passed.
  const Rgb& c = kTextColours[static_cast<size_t>(colour & 0x0F)];
  return 0xFF000000u | uint32_t{Expand6To8(c[0])} << 16 | uint32_t{Expand6To8(c[1])} << 8 |
         Expand6To8(c[2]);
}

TextPicture DrawTextScreen(const TextState& text, int scale) {
  scale = std::clamp(scale, 1, kLargestTextPictureScale);
  // Only 40 or 80 columns are ever drawn, so columns * 8 * widen is 640 either way and the cells
  // fill the whole of `line`.
  const int columns = text.columns <= kTextMaxColumns / 2 ? kTextMaxColumns / 2 : kTextMaxColumns;
  const int widen = kTextMaxColumns / columns;
  // The picture at scale 1 first, a row at a time, then each row widened and repeated.
  std::vector<uint32_t> line(kTextPictureWidth);
  TextPicture picture;
  picture.width = kTextPictureWidth * scale;
  picture.height = kTextPictureHeight * scale;
  picture.xrgb.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
  std::array<uint32_t, 16> colours{};
  for (int i = 0; i < 16; ++i) colours[static_cast<size_t>(i)] = TextColourXrgb(i);
  // Cursor positions count from 1, and the limit is the columns drawn, not text.columns.
  const bool cursorShown = text.row >= 1 && text.row <= kTextRows && text.column >= 1 &&
                           text.column <= columns;
  for (int y = 0; y < kTextPictureHeight; ++y) {
    const int row = y / kTextCellHeight + 1;
    const int cellLine = y % kTextCellHeight;
    for (int column = 1; column <= columns; ++column) {
      // Rows lie kTextMaxColumns cells apart even when only 40 are drawn.
      const TextCell& cell =
          text.cells[static_cast<size_t>((row - 1) * kTextMaxColumns + (column - 1))];
      const uint32_t foreground = colours[cell.attribute & 0x0F];
      // The mask drops bit 7, the blink bit, which would otherwise index past the eight
      // backgrounds.
      const uint32_t background = colours[cell.attribute >> 4 & 0x07];
      uint8_t glyphRow = Glyph(cell.character)[static_cast<size_t>(cellLine / 2)];
      if (cursorShown && row == text.row && column == text.column &&
          cellLine >= kCursorFirstLine && cellLine <= kCursorLastLine) {
        // All bits set, so the cursor covers the glyph across the cell's full width.
        glyphRow = 0xFF;
      }
      DrawCellLine(line.data() + (column - 1) * kTextCellWidth * widen, glyphRow, foreground,
                   background, widen);
    }
    uint32_t* out = picture.xrgb.data() + static_cast<size_t>(y) * scale * picture.width;
    for (int x = 0; x < kTextPictureWidth; ++x) std::fill_n(out + x * scale, scale, line[x]);
    // The first enlarged row is repeated below itself; at scale 1 there is nothing to repeat.
    for (int copy = 1; copy < scale; ++copy) {
      std::copy_n(out, picture.width, out + copy * picture.width);
    }
  }
  return picture;
}

std::vector<uint32_t> FitTextPicture(const TextPicture& picture, int width, int height,
                                     const PictureShape& shape) {
  // A negative size would become a huge one when converted to size_t below.
  width = std::max(width, 0);
  height = std::max(height, 0);
  std::vector<uint32_t> window(size_t(width) * size_t(height), 0xFF000000u);
  const PictureRect place = FitPicture(width, height, shape);
  // Leaving here also keeps the divisions below from dividing by zero.
  if (place.width <= 0 || place.height <= 0 || picture.width <= 0 || picture.height <= 0) {
    return window;
  }
  // The centre of window pixel i of the place, (i + 1/2) / size of the way across, falls in
  // picture pixel floor((2i + 1) * pictureSize / (2 size)).
  std::vector<int> columns(size_t(place.width));
  for (int i = 0; i < place.width; ++i) {
    // For 640 picture pixels in 320 window pixels, i = 0 takes column 1 and i = 319 takes 639; the
    // result stays below picture.width because 2i + 1 is less than 2 * place.width.
    columns[size_t(i)] = int((int64_t{2} * i + 1) * picture.width / (int64_t{2} * place.width));
  }
  for (int j = 0; j < place.height; ++j) {
    const int row = int((int64_t{2} * j + 1) * picture.height / (int64_t{2} * place.height));
    const uint32_t* from = picture.xrgb.data() + size_t(row) * size_t(picture.width);
    uint32_t* to = window.data() + size_t(place.y + j) * size_t(width) + size_t(place.x);
    for (int i = 0; i < place.width; ++i) to[i] = from[columns[size_t(i)]];
  }
  return window;
}

}  // namespace cascadium
