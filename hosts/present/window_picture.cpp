#include "hosts/present/window_picture.h"

#include <algorithm>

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
  picture.width = std::max(width, 0);
  picture.height = std::max(height, 0);
  picture.place = FitDisplayShape(picture.width, picture.height);
  picture.argb.assign(size_t(picture.width) * size_t(picture.height), 0xFF000000u);
  const SharpScale scale = SharpScaleFor(picture.place, 1 << 20);
  picture.columns = Taps(picture.place.width, kScreenWidth, scale.columns);
  picture.rows = Taps(picture.place.height, kScreenHeight, scale.rows);
}

WindowArea UpdateWindowPicture(WindowPicture& picture, const PresentedScreen& presented,
                               const ScreenArea& changed) {
  if (changed.width <= 0 || changed.height <= 0 || picture.place.width <= 0 ||
      picture.place.height <= 0) {
    return WindowArea{};
  }
  const auto [left, right] = Reach(picture.columns, changed.x, changed.x + changed.width);
  const auto [top, bottom] = Reach(picture.rows, changed.y, changed.y + changed.height);
  const uint32_t* source = presented.argb.data();
  for (int y = top; y < bottom; ++y) {
    const PictureTap& row = picture.rows[size_t(y)];
    const uint32_t* upper = source + row.first * kScreenWidth;
    const uint32_t* lower = source + row.second * kScreenWidth;
    uint32_t* out = picture.argb.data() + size_t(picture.place.y + y) * size_t(picture.width) +
                    size_t(picture.place.x);
    for (int x = left; x < right; ++x) {
      const PictureTap& column = picture.columns[size_t(x)];
      const uint32_t above = Blend(upper[column.first], upper[column.second], column.weight);
      const uint32_t below = row.weight == 0
                                 ? above
                                 : Blend(lower[column.first], lower[column.second], column.weight);
      out[x] = Blend(above, below, row.weight);
    }
  }
  if (left >= right || top >= bottom) return WindowArea{};
  return WindowArea{picture.place.x + left, picture.place.y + top, right - left, bottom - top};
}

}  // namespace cascadium
