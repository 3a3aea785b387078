/*
 * Turns a screen of palette indices into 32-bit pixels and works out how large to show it.
 * FitDisplayShape centres a 4:3 picture in the given area; SharpScaleFor takes such a rectangle
 * and picks whole-number enlargements, separately across and down. The functions share no state.
 */
#include "platform/present.h"

#include <algorithm>

#include "platform/colour.h"

namespace cascadium {

void ConvertScreenToArgb(const ScreenSnapshot& screen, uint32_t* out, int pitch) {
  std::array<uint32_t, 256> words{};
  for (int i = 0; i < 256; ++i) {
    const Rgb& c = screen.palette[i];
    words[i] = 0xFF000000u | uint32_t{Expand6To8(c[0])} << 16 | uint32_t{Expand6To8(c[1])} << 8 |
               Expand6To8(c[2]);
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* row = screen.pixels.data() + y * kScreenWidth;
    // The pitch counts 32-bit pixels, not bytes.
    uint32_t* line = out + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = 0; x < kScreenWidth; ++x) line[x] = words[row[x]];
  }
}

PictureRect FitDisplayShape(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  PictureRect picture;
  // Wider than 4:3: full height, bars left and right; otherwise full width, bars above and below.
  if (int64_t{width} * 3 >= int64_t{height} * 4) {
    picture.height = height;
    // Adding half the divisor rounds to nearest: height 200 gives 1603 / 6 = 267.
    picture.width = static_cast<int>((int64_t{height} * 8 + 3) / 6);  // height * 4 / 3, rounded
  } else {
    picture.width = width;
    picture.height = static_cast<int>((int64_t{width} * 6 + 4) / 8);  // width * 3 / 4, rounded
  }
  picture.x = (width - picture.width) / 2;
  picture.y = (height - picture.height) / 2;
  return picture;
}

SharpScale SharpScaleFor(const PictureRect& picture, int limit) {
  auto multiple = [limit](int size, int unit) {
    // Rounds up, so width 1067 wants 4 times 320; the inner max keeps clamp's bounds ordered when
    // limit is below unit.
    int wanted = (size + unit - 1) / unit;
    return std::clamp(wanted, 1, std::max(limit / unit, 1));
  };
  return SharpScale{multiple(picture.width, kScreenWidth), multiple(picture.height, kScreenHeight)};
}

}  // namespace cascadium
