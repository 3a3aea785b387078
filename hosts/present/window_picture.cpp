#include "hosts/present/window_picture.h"

#include <algorithm>
#include <cstddef>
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

// The picture pixels whose taps reach into source pixels [begin, end): a run, since the taps
// go forward with the picture.
std::pair<int, int> Reach(const std::vector<PictureTap>& taps, int begin, int end) {
  int first = 0;
  while (first < static_cast<int>(taps.size()) && taps[size_t(first)].second < begin) ++first;
  int last = first;
  while (last < static_cast<int>(taps.size()) && taps[size_t(last)].first < end) ++last;
  return {first, last};
}

// a + (b - a) * weight / 256 for each of the three components at once: red and blue share one
// word, green has one of its own, so no product spills into a neighbour.
uint32_t Blend(uint32_t a, uint32_t b, int weight) {
  if (weight == 0) return a;
  const uint32_t w = static_cast<uint32_t>(weight);
  const uint32_t keep = 256 - w;
  const uint32_t redBlue = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * w) >> 8 & 0xFF00FFu;
  const uint32_t green = ((a & 0x00FF00u) * keep + (b & 0x00FF00u) * w) >> 8 & 0x00FF00u;
  return 0xFF000000u | redBlue | green;
}

}  // namespace

void ResizeWindowPicture(WindowPicture& picture, int width, int height) {
  PlaceWindowPicture(picture, width, height);
  picture.argb.assign(size_t(picture.width) * size_t(picture.height), 0xFF000000u);
}

void PlaceWindowPicture(WindowPicture& picture, int width, int height) {
  picture.width = std::max(width, 0);
  picture.height = std::max(height, 0);
  picture.place = FitDisplayShape(picture.width, picture.height);
  picture.argb = std::vector<uint32_t>();
  const SharpScale scale = SharpScaleFor(picture.place, 1 << 20);
  picture.columns = Taps(picture.place.width, kScreenWidth, scale.columns);
  picture.rows = Taps(picture.place.height, kScreenHeight, scale.rows);
}

WindowArea UpdateWindowPicture(WindowPicture& picture, const PresentedScreen& presented,
                               const ScreenArea& changed) {
  return UpdateWindowPicture(picture, presented, changed, picture.argb.data(), picture.width);
}

WindowArea UpdateWindowPicture(WindowPicture& picture, const PresentedScreen& presented,
                               const ScreenArea& changed, uint32_t* window, int pitch) {
  if (changed.width <= 0 || changed.height <= 0 || picture.place.width <= 0 ||
      picture.place.height <= 0) {
    return WindowArea{};
  }
  // Plain names rather than structured bindings, which the lambda below could not capture.
  const std::pair columnsMade = Reach(picture.columns, changed.x, changed.x + changed.width);
  const std::pair rowsMade = Reach(picture.rows, changed.y, changed.y + changed.height);
  const int left = columnsMade.first;
  const int right = columnsMade.second;
  const int top = rowsMade.first;
  const int bottom = rowsMade.second;
  if (left >= right || top >= bottom) return WindowArea{};
  // Blending across and then down gives the same words as blending each pixel's four taps, and
  // the picture rows of one screen row (three or four of them, most alike) share the first step.
  const uint32_t* source = presented.argb.data();
  const size_t run = size_t(right - left);
  int held[2] = {-1, -1};  // the screen row each `across` holds
  auto blendAcross = [&](int screenRow) -> const uint32_t* {
    for (int k = 0; k < 2; ++k) {
      if (held[k] == screenRow) return picture.across[k].data();
    }
    // Rows come in order, so the one held longer is done with.
    const int k = held[0] < held[1] ? 0 : 1;
    std::vector<uint32_t>& line = picture.across[k];
    line.resize(run);
    const uint32_t* from = source + screenRow * kScreenWidth;
    for (int x = left; x < right; ++x) {
      const PictureTap& column = picture.columns[size_t(x)];
      line[size_t(x - left)] = Blend(from[column.first], from[column.second], column.weight);
    }
    held[k] = screenRow;
    return line.data();
  };
  const PictureTap* previous = nullptr;
  const uint32_t* previousOut = nullptr;
  for (int y = top; y < bottom; ++y) {
    const PictureTap& row = picture.rows[size_t(y)];
    uint32_t* out = window + ptrdiff_t(picture.place.y + y) * pitch + (picture.place.x + left);
    if (previous != nullptr && previous->first == row.first && previous->second == row.second &&
        previous->weight == row.weight) {
      std::copy_n(previousOut, run, out);
    } else if (row.weight == 0) {
      const uint32_t* upper = blendAcross(row.first);
      std::copy_n(upper, run, out);
    } else {
      const uint32_t* upper = blendAcross(row.first);
      const uint32_t* lower = blendAcross(row.second);
      for (size_t x = 0; x < run; ++x) out[x] = Blend(upper[x], lower[x], row.weight);
    }
    previous = &row;
    previousOut = out;
  }
  return WindowArea{picture.place.x + left, picture.place.y + top, right - left, bottom - top};
}

}  // namespace cascadium
