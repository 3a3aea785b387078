// SPDX-License-Identifier: MIT
#include "kit/video/video_picture.h"

#include <algorithm>
#include <cstring>

#include "kit/present/colour.h"

namespace cascadium {
namespace {

constexpr int kDisplayRows = 240;  // the 4:3 shape of 320 columns

}  // namespace

int VideoPictureWidth(int scale) { return scale > 0 ? kScreenWidth * scale : kScreenWidth; }
int VideoPictureHeight(int scale) { return scale > 0 ? kDisplayRows * scale : kScreenHeight; }

void MakeVideoPicture(std::span<const uint8_t, kScreenBytes> pixels,
                      const std::array<Rgb, 256>& palette, int scale, RgbImage& image) {
  std::array<std::array<uint8_t, 3>, 256> colours{};
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k) colours[size_t(i)][size_t(k)] = Expand6To8(palette[size_t(i)][size_t(k)]);
  }
  image.width = VideoPictureWidth(scale);
  image.height = VideoPictureHeight(scale);
  image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
  uint8_t* out = image.rgb.data();
  if (scale <= 0) {
    for (int i = 0; i < kScreenBytes; ++i) std::memcpy(out + size_t(i) * 3, colours[pixels[size_t(i)]].data(), 3);
    return;
  }
  // Display row t covers screen rows [t * 200 / H, (t + 1) * 200 / H) in units of 1 / H of a
  // screen row; with H at least 240 that is one row or the end of one and the start of the
  // next, each weighed by how much of it lies inside, the sum rounded as the PNG's is.
  const int rows = image.height;
  const size_t rowBytes = size_t(image.width) * 3;
  std::array<uint8_t, kScreenWidth * 3> mixed{};
  for (int t = 0; t < rows; ++t) {
    const int begin = t * kScreenHeight;
    const int end = begin + kScreenHeight;
    const int first = begin / rows;
    const int firstWeight = std::min(end, (first + 1) * rows) - begin;
    const int secondWeight = kScreenHeight - firstWeight;  // of row first + 1, if any
    const uint8_t* a = pixels.data() + size_t(first) * kScreenWidth;
    const uint8_t* b = secondWeight > 0 ? a + kScreenWidth : a;
    for (int x = 0; x < kScreenWidth; ++x) {
      const auto& ca = colours[a[x]];
      const auto& cb = colours[b[x]];
      for (int k = 0; k < 3; ++k) {
        const int sum = firstWeight * ca[size_t(k)] + secondWeight * cb[size_t(k)];
        mixed[size_t(x) * 3 + size_t(k)] = static_cast<uint8_t>((sum + kScreenHeight / 2) / kScreenHeight);
      }
    }
    uint8_t* row = out + size_t(t) * rowBytes;
    if (scale == 1) {
      std::memcpy(row, mixed.data(), mixed.size());
    } else {
      for (int x = 0; x < kScreenWidth; ++x) {
        for (int r = 0; r < scale; ++r) std::memcpy(row + (size_t(x) * size_t(scale) + size_t(r)) * 3, mixed.data() + size_t(x) * 3, 3);
      }
    }
  }
}

}  // namespace cascadium
