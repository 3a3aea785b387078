// SPDX-License-Identifier: MIT
#include "kit/still/still.h"

#include <algorithm>

#include "kit/present/colour.h"
#include "kit/present/text_picture.h"

namespace cascadium {
namespace {

// Turns palette-indexed screens and the text screen into RGB pictures. ScreenImage looks each
// pixel up in the palette; DisplayShapeImage starts from that picture, repeats its columns and
// blends its rows. The text screen arrives already coloured and only has its bytes unpacked. No
// state is kept between calls.
constexpr int kDisplayRows = 240;  // the 4:3 shape of 320 columns

}  // namespace

RgbImage ScreenImage(std::span<const uint8_t, kScreenBytes> pixels,
                     const std::array<Rgb, 256>& palette) {
  RgbImage image{kScreenWidth, kScreenHeight, {}};
  image.rgb.resize(size_t(kScreenBytes) * 3);
  for (int i = 0; i < kScreenBytes; ++i) {
    const Rgb& c = palette[pixels[size_t(i)]];
    for (int k = 0; k < 3; ++k) image.rgb[size_t(i) * 3 + k] = Expand6To8(c[k]);
  }
  return image;
}

RgbImage ScreenImage(const Display& display) {
  return ScreenImage(display.pixels, display.dac.entries);
}

RgbImage DisplayShapeImage(std::span<const uint8_t, kScreenBytes> pixels,
                           const std::array<Rgb, 256>& palette, int scale) {
  RgbImage source = ScreenImage(pixels, palette);
  RgbImage image{kScreenWidth * scale, kDisplayRows * scale, {}};
  image.rgb.resize(size_t(image.width) * image.height * 3);
  // Display row t covers source rows [t * 200 / H, (t + 1) * 200 / H); weigh each source row by
  // how much of it lies inside, in units of 1 / H of a source row.
  const int rows = image.height;
  for (int t = 0; t < rows; ++t) {
    int begin = t * kScreenHeight;  // in 1/rows units
    int end = begin + kScreenHeight;
    for (int x = 0; x < image.width; ++x) {
      int sx = x / scale;
      for (int k = 0; k < 3; ++k) {
        int sum = 0;
        for (int y = begin / rows; y * rows < end; ++y) {
          // At scale 1 there are 240 rows, so row 1 spans 200 to 400: source row 0 (0 to 240)
          // gives 40 and source row 1 (240 to 480) gives 160.
          int overlap = std::min(end, (y + 1) * rows) - std::max(begin, y * rows);
          sum += overlap * source.rgb[(size_t(y) * kScreenWidth + sx) * 3 + k];
        }
        // The overlaps of one display row add up to kScreenHeight, so dividing by it gives a
        // weighted mean that cannot pass 255. Adding half of it first rounds to the nearest value.
        image.rgb[(size_t(t) * image.width + x) * 3 + k] =
            static_cast<uint8_t>((sum + kScreenHeight / 2) / kScreenHeight);
      }
    }
  }
  return image;
}

RgbImage DisplayShapeImage(const Display& display, int scale) {
  return DisplayShapeImage(display.pixels, display.dac.entries, scale);
}

RgbImage TextScreenImage(const TextState& text, int scale) {
  const TextPicture picture = DrawTextScreen(text, scale);
  RgbImage image{picture.width, picture.height, {}};
  image.rgb.resize(picture.xrgb.size() * 3);
  for (size_t i = 0; i < picture.xrgb.size(); ++i) {
    const uint32_t word = picture.xrgb[i];
    // Each cast keeps the low eight bits, so 0x00123456 gives 0x12, 0x34, 0x56 and the top byte is
    // dropped.
    image.rgb[i * 3] = static_cast<uint8_t>(word >> 16);
    image.rgb[i * 3 + 1] = static_cast<uint8_t>(word >> 8);
    image.rgb[i * 3 + 2] = static_cast<uint8_t>(word);
  }
  return image;
}

}  // namespace cascadium
