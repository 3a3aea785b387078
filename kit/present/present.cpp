// SPDX-License-Identifier: MIT
#include "kit/present/present.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kit/present/colour.h"

namespace cascadium {

namespace {

// Rows are 320 bytes, twenty blocks, so no block straddles two rows.
constexpr int kBlock = 16;
constexpr int kBlocksPerRow = kScreenWidth / kBlock;
static_assert(kScreenWidth % kBlock == 0);

// Sixteen pixels as two words, read once for both the comparison and the conversion.
struct Block {
  uint64_t low = 0;
  uint64_t high = 0;
};

Block LoadBlock(const uint8_t* pixels) {
  Block block;
  std::memcpy(&block.low, pixels, 8);
  std::memcpy(&block.high, pixels + 8, 8);
  return block;
}

// The shift that brings pixel i of the eight read into a word down to its low byte.
constexpr int PixelShift(int i) {
  // Pixel 2 is 16 bits up on a little-endian machine and 40 on a big-endian one, as its byte is
  // third from the low or the high end.
  return std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
}

void ConvertEight(uint64_t word, const uint32_t* words, uint32_t* line) {
  for (int i = 0; i < 8; ++i) line[i] = words[word >> PixelShift(i) & 0xFF];
}

}  // namespace

// `pitch` counts 32-bit words, not bytes, from one line of `out` to the next; words past the
// screen's width are left as they are.
void ConvertScreenToArgb(const ScreenSnapshot& screen, uint32_t* out, int pitch) {
  const std::array<uint32_t, 256> words = PaletteArgb(screen.palette);
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* row = screen.pixels.data() + y * kScreenWidth;
    uint32_t* line = out + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = 0; x < kScreenWidth; ++x) line[x] = words[row[x]];
  }
}

RowChanges RowsOf(const ScreenArea& area) {
  RowChanges rows{};
  if (area.width <= 0 || area.height <= 0) return rows;
  const int top = std::max(area.y, 0);
  const int bottom = std::min(area.y + area.height, kScreenHeight);
  // An area from x = -5 and 20 wide becomes columns 0 to 15, end not included. One wholly beyond
  // the right edge gets a begin past its end, which AddChanges takes as empty.
  const RowSpan span{std::max(area.x, 0), std::min(area.x + area.width, kScreenWidth)};
  for (int y = top; y < bottom; ++y) rows[size_t(y)] = span;
  return rows;
}

void AddChanges(RowChanges& into, const RowChanges& more) {
  for (size_t y = 0; y < into.size(); ++y) {
    const RowSpan& add = more[y];
    if (add.begin >= add.end) continue;
    RowSpan& row = into[y];
    // A row has only one span to cover both, so the gap is taken in: 0 to 16 and 48 to 64 become 0
    // to 64.
    row = row.begin >= row.end ? add
                               : RowSpan{std::min(row.begin, add.begin), std::max(row.end, add.end)};
  }
}

ScreenArea PresentChanges(PresentedScreen& presented, const ScreenSnapshot& screen) {
  static_assert(sizeof screen.palette == 256 * 3, "the palette is compared as plain bytes");
  // A new palette can recolour a pixel whose index stays the same, which comparing indices would
  // miss, so the whole screen is converted. The first call goes this way too, having no earlier
  // screen to compare with.
  if (!presented.any || std::memcmp(presented.shown.palette.data(), screen.palette.data(),
                                    sizeof screen.palette) != 0) {
    presented.shown = screen;
    presented.words = PaletteArgb(screen.palette);
    ConvertScreenToArgb(screen, presented.argb.data(), kScreenWidth);
    presented.any = true;
    const ScreenArea all{0, 0, kScreenWidth, kScreenHeight};
    presented.changedRows = RowsOf(all);
    return all;
  }
  presented.changedRows = RowChanges{};
  const uint32_t* words = presented.words.data();
  // The bounds start crossed, so the first changed row sets them all, and a lastRow still at -1
  // means nothing changed.
  int firstBlock = kBlocksPerRow;
  int lastBlock = -1;
  int firstRow = kScreenHeight;
  int lastRow = -1;
  for (int y = 0; y < kScreenHeight; ++y) {
    const int start = y * kScreenWidth;
    const uint8_t* now = screen.pixels.data() + start;
    uint8_t* before = presented.shown.pixels.data() + start;
    // Most rows of a frame are the backdrop and frame, which never change.
    if (std::memcmp(now, before, kScreenWidth) == 0) continue;
    uint32_t* line = presented.argb.data() + start;
    int rowFirst = kBlocksPerRow;
    int rowLast = -1;
    for (int b = 0; b < kBlocksPerRow; ++b) {
      const int x = b * kBlock;
      const Block fresh = LoadBlock(now + x);
      const Block old = LoadBlock(before + x);
      if (((fresh.low ^ old.low) | (fresh.high ^ old.high)) == 0) continue;
      // Without this copy, a block that later went back to its old pixels would look unchanged and
      // keep the wrong colours in argb.
      std::memcpy(before + x, now + x, kBlock);
      ConvertEight(fresh.low, words, line + x);
      ConvertEight(fresh.high, words, line + x + 8);
      rowFirst = std::min(rowFirst, b);
      rowLast = b;
    }
    // The rows differ, so at least one block has set these bounds. Changes in blocks 2 and 5 give
    // columns 32 to 96, with the unchanged blocks between them included.
    presented.changedRows[size_t(y)] = RowSpan{rowFirst * kBlock, (rowLast + 1) * kBlock};
    firstBlock = std::min(firstBlock, rowFirst);
    lastBlock = std::max(lastBlock, rowLast);
    firstRow = std::min(firstRow, y);
    lastRow = y;
  }
  if (lastRow < 0) return ScreenArea{};
  return ScreenArea{firstBlock * kBlock, firstRow, (lastBlock - firstBlock + 1) * kBlock,
                    lastRow - firstRow + 1};
}

PictureRect FitDisplayShape(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  PictureRect picture;
  // Wider than 4:3: full height, bars left and right; otherwise full width, bars above and below.
  if (int64_t{width} * 3 >= int64_t{height} * 4) {
    picture.height = height;
    // Adding half the divisor before dividing rounds to the nearest: a height of 200 gives 1603 /
    // 6 = 267, where the exact width is 266.67.
    picture.width = static_cast<int>((int64_t{height} * 8 + 3) / 6);  // height * 4 / 3, rounded
  } else {
    picture.width = width;
    picture.height = static_cast<int>((int64_t{width} * 6 + 4) / 8);  // width * 3 / 4, rounded
  }
  picture.x = (width - picture.width) / 2;
  picture.y = (height - picture.height) / 2;
  return picture;
}

PictureRect FitPicture(int width, int height, const PictureShape& shape) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const bool square = shape.aspect == PictureAspect::kSquare;
  const int unitWidth = kScreenWidth;
  const int unitHeight = square ? kScreenHeight : kScreenWidth * 3 / 4;  // 200, or 240
  PictureRect picture;
  // The smaller quotient is the largest whole multiple that fits both ways: 1000 by 700 with the
  // 240-line unit gives min(3, 2) = 2, a picture of 640 by 480. Below one unit it is 0, and the
  // picture is fitted as if `integer` were off.
  const int times = std::min(width / unitWidth, height / unitHeight);
  if (shape.integer && times >= 1) {
    picture.width = unitWidth * times;
    picture.height = unitHeight * times;
  } else if (!square) {
    return FitDisplayShape(width, height);
  } else if (int64_t{width} * kScreenHeight >= int64_t{height} * kScreenWidth) {
    // Wider than 8:5: full height, bars left and right; otherwise full width.
    picture.height = height;
    picture.width = static_cast<int>((int64_t{height} * 16 + 5) / 10);  // height * 8 / 5, rounded
  } else {
    picture.width = width;
    picture.height = static_cast<int>((int64_t{width} * 10 + 8) / 16);  // width * 5 / 8, rounded
  }
  picture.x = (width - picture.width) / 2;
  picture.y = (height - picture.height) / 2;
  return picture;
}

SharpScale SharpScaleFor(const PictureRect& picture, int limit) {
  auto multiple = [limit](int size, int unit) {
    // Rounds up, so the scaled screen covers the picture unless the limit cuts it: 1000 by 750
    // with a limit of 1024 wants 4 and 4 but gets 3 and 4. The result stays at least 1 even when
    // the limit is below one unit.
    int wanted = (size + unit - 1) / unit;
    return std::clamp(wanted, 1, std::max(limit / unit, 1));
  };
  return SharpScale{multiple(picture.width, kScreenWidth), multiple(picture.height, kScreenHeight)};
}

}  // namespace cascadium
