// SPDX-License-Identifier: MIT
#include "kit/present/window_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace cascadium {
namespace {

// The taps for `size` picture pixels made from `sourceSize` source pixels, each first enlarged
// `multiple` times: the smooth step samples the enlarged row at each picture pixel's centre
// and blends the two enlarged pixels around it, which are one source pixel unless the sample
// falls where two meet.
std::vector<PictureTap> Taps(int size, int sourceSize, int multiple) {
  std::vector<PictureTap> taps(static_cast<size_t>(size));
  const int64_t enlarged = int64_t{sourceSize} * multiple;
  for (int i = 0; i < size; ++i) {
    // The centre of picture pixel i in enlarged pixels, less half a pixel, in 1/256ths.
    const int64_t at = ((2 * int64_t{i} + 1) * enlarged * 256) / (2 * int64_t{size}) - 128;
    const int64_t left = std::max<int64_t>(at, 0) >> 8;
    const int64_t right = std::min(left + 1, enlarged - 1);
    PictureTap& tap = taps[static_cast<size_t>(i)];
    tap.first = static_cast<int>(left / multiple);
    tap.second = static_cast<int>(right / multiple);
    tap.weight = tap.first == tap.second ? 0 : static_cast<int>(std::max<int64_t>(at, 0) & 255);
  }
  return taps;
}

// The picture columns whose taps reach into screen columns [begin, end): a run, since the taps
// go forward with the picture.
std::pair<int, int> Reach(const WindowPicture& picture, const RowSpan& span) {
  if (span.begin >= span.end) return {0, 0};
  return {picture.reachFrom[size_t(span.begin)], picture.reachTo[size_t(span.end)]};
}

// The least span that holds both; either may be empty.
RowSpan Hull(const RowSpan& a, const RowSpan& b) {
  if (a.begin >= a.end) return b;
  if (b.begin >= b.end) return a;
  return RowSpan{std::min(a.begin, b.begin), std::max(a.end, b.end)};
}

// a + (b - a) * w / 256 for each of the three components at once: red and blue share one
// word, green has one of its own, so no product spills into a neighbour. With w 0 it gives a
// (every word is opaque).
uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t keep = 256 - w;
  const uint32_t redBlue = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * w) >> 8 & 0xFF00FFu;
  const uint32_t green = ((a & 0x00FF00u) * keep + (b & 0x00FF00u) * w) >> 8 & 0x00FF00u;
  return 0xFF000000u | redBlue | green;
}

// Mix of two words at a time, a and b each holding two: every component in a 16-bit lane of its
// own, where a * (256 - w) + b * w stays below 65536, so no lane spills into the next.
uint64_t MixTwo(uint64_t a, uint64_t b, uint64_t w) {
  constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;  // blue and red; green and alpha above them
  const uint64_t keep = 256 - w;
  const uint64_t low = ((a & kLow) * keep + (b & kLow) * w) >> 8 & kLow;
  const uint64_t high = ((a >> 8 & kLow) * keep + (b >> 8 & kLow) * w) & ~kLow;
  return low | high;
}

// out[x] = Mix(a[x], b[x], w) for a row of `count` words.
void MixRow(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, size_t count) {
  size_t x = 0;
  for (; x + 2 <= count; x += 2) {
    uint64_t pairA = 0;
    uint64_t pairB = 0;
    std::memcpy(&pairA, a + x, 8);
    std::memcpy(&pairB, b + x, 8);
    const uint64_t mixed = MixTwo(pairA, pairB, w);
    std::memcpy(out + x, &mixed, 8);
  }
  for (; x < count; ++x) out[x] = Mix(a[x], b[x], w);
}

// Mix for one pair of the taps across, where most weights are 0 and a branch saves the sums.
uint32_t Blend(uint32_t a, uint32_t b, int weight) {
  return weight == 0 ? a : Mix(a, b, static_cast<uint32_t>(weight));
}

}  // namespace

void ResizeWindowPicture(WindowPicture& picture, int width, int height,
                         const PictureShape& shape) {
  PlaceWindowPicture(picture, width, height, shape);
  picture.argb.assign(size_t(picture.width) * size_t(picture.height), 0xFF000000u);
}

void PlaceWindowPicture(WindowPicture& picture, int width, int height,
                        const PictureShape& shape) {
  picture.width = std::max(width, 0);
  picture.height = std::max(height, 0);
  picture.place = FitPicture(picture.width, picture.height, shape);
  picture.argb = std::vector<uint32_t>();
  const SharpScale scale = SharpScaleFor(picture.place, 1 << 20);
  picture.columns = Taps(picture.place.width, kScreenWidth, scale.columns);
  picture.rows = Taps(picture.place.height, kScreenHeight, scale.rows);
  picture.reachFrom.assign(kScreenWidth + 1, 0);
  picture.reachTo.assign(kScreenWidth + 1, 0);
  const int columns = static_cast<int>(picture.columns.size());
  int from = 0;
  int to = 0;
  for (int c = 0; c <= kScreenWidth; ++c) {
    while (from < columns && picture.columns[size_t(from)].second < c) ++from;
    while (to < columns && picture.columns[size_t(to)].first < c) ++to;
    picture.reachFrom[size_t(c)] = from;
    picture.reachTo[size_t(c)] = to;
  }
}

WindowArea UpdateWindowPicture(WindowPicture& picture, const PresentedScreen& presented,
                               const RowChanges& changed) {
  return UpdateWindowPicture(picture, presented, changed, picture.argb.data(), picture.width);
}

WindowArea UpdateWindowPicture(WindowPicture& picture, const PresentedScreen& presented,
                               const RowChanges& changed, uint32_t* window, int pitch) {
  if (picture.place.width <= 0 || picture.place.height <= 0) return WindowArea{};
  // Blending across and then down gives the same words as blending each pixel's four taps, and
  // the picture rows of one screen row (three or four of them, most alike) share the first step.
  const uint32_t* source = presented.argb.data();
  for (std::vector<uint32_t>& line : picture.across) line.resize(size_t(picture.place.width));
  int held[2] = {-1, -1};  // the screen row each `across` holds
  // A screen row blended across wherever a picture row made from it and either neighbour needs.
  auto blendAcross = [&](int screenRow) -> const uint32_t* {
    for (int k = 0; k < 2; ++k) {
      if (held[k] == screenRow) return picture.across[k].data();
    }
    // Rows come in order, so the one held longer is done with.
    const int k = held[0] < held[1] ? 0 : 1;
    RowSpan needed = changed[size_t(screenRow)];
    if (screenRow > 0) needed = Hull(needed, changed[size_t(screenRow - 1)]);
    if (screenRow + 1 < kScreenHeight) needed = Hull(needed, changed[size_t(screenRow + 1)]);
    const std::pair<int, int> columns = Reach(picture, needed);
    uint32_t* line = picture.across[k].data();
    const uint32_t* from = source + screenRow * kScreenWidth;
    for (int x = columns.first; x < columns.second; ++x) {
      const PictureTap& column = picture.columns[size_t(x)];
      line[x] = Blend(from[column.first], from[column.second], column.weight);
    }
    held[k] = screenRow;
    return line;
  };
  WindowArea made{};
  int madeRight = 0;
  int madeBottom = 0;
  const PictureTap* previous = nullptr;  // the row above, when it was made
  const uint32_t* previousOut = nullptr;
  for (int y = 0; y < picture.place.height; ++y) {
    const PictureTap& row = picture.rows[size_t(y)];
    const RowSpan span = Hull(changed[size_t(row.first)], changed[size_t(row.second)]);
    const std::pair<int, int> columns = Reach(picture, span);
    const int left = columns.first;
    const int right = columns.second;
    if (left >= right) {
      previous = nullptr;
      continue;
    }
    const size_t run = size_t(right - left);
    uint32_t* out = window + ptrdiff_t(picture.place.y + y) * pitch + picture.place.x;
    if (previous != nullptr && previous->first == row.first && previous->second == row.second &&
        previous->weight == row.weight) {
      std::copy_n(previousOut + left, run, out + left);
    } else if (row.weight == 0) {
      std::copy_n(blendAcross(row.first) + left, run, out + left);
    } else {
      const uint32_t* upper = blendAcross(row.first);
      const uint32_t* lower = blendAcross(row.second);
      MixRow(upper + left, lower + left, static_cast<uint32_t>(row.weight), out + left, run);
    }
    previous = &row;
    previousOut = out;
    if (made.width == 0) {
      made = WindowArea{left, y, right - left, 1};
      madeRight = right;
    }
    made.x = std::min(made.x, left);
    madeRight = std::max(madeRight, right);
    madeBottom = y + 1;
  }
  if (made.width == 0) return WindowArea{};
  return WindowArea{picture.place.x + made.x, picture.place.y + made.y, madeRight - made.x,
                    madeBottom - made.y};
}

}  // namespace cascadium
