// SPDX-License-Identifier: MIT
#include "tools/icon/icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace cascadium {
namespace {

// The window frame's outer box on the 320 x 200 screen (scene/scene.cpp draws it): 74 pixels
// wide from windowLeft, rows 24 to 177.
constexpr int kFrameWidth = 74;
constexpr int kFrameTop = 24;
constexpr int kFrameRows = 154;
// The square's side in rows of the 240-row display shape: the frame is 184.8 of them tall.
constexpr int kSideRows = 200;

double ToLinear(uint8_t value) {
  double v = value / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

uint8_t FromLinear(double linear) {
  double v = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// How much of each source pixel (from `first`) falls into each of `size` equal cells spanning
// `side` source pixels, in source pixels.
struct Coverage {
  int first;
  std::vector<double> weights;
};
std::vector<Coverage> CellCoverage(int offset, int side, int size) {
  std::vector<Coverage> cells(static_cast<size_t>(size));
  const double step = double(side) / size;
  for (int cell = 0; cell < size; ++cell) {
    const double begin = cell * step;
    const double end = begin + step;
    Coverage& c = cells[size_t(cell)];
    c.first = offset + static_cast<int>(std::floor(begin));
    for (int p = static_cast<int>(std::floor(begin)); p < end; ++p) {
      c.weights.push_back(std::min(end, p + 1.0) - std::max(begin, double(p)));
    }
  }
  return cells;
}

}  // namespace

std::optional<IconSquare> FindIconSquare(int pictureWidth, int pictureHeight, int windowLeft) {
  if (pictureWidth <= 0 || pictureWidth % 320 != 0) return std::nullopt;
  const int scale = pictureWidth / 320;
  if (pictureHeight != 240 * scale) return std::nullopt;
  // The frame's centre is half a pixel off the grid across, and a screen row is 6/5 of a
  // display row down: twice the centre, times 5 down, keeps every figure whole, and the top
  // is rounded to the nearest row.
  IconSquare square{0, 0, scale * kSideRows};
  square.left = (scale * (2 * windowLeft + kFrameWidth) - square.side) / 2;
  square.top = (scale * (2 * kFrameTop + kFrameRows) * 6 - 5 * square.side + 5) / 10;
  if (square.left < 0 || square.left + square.side > pictureWidth || square.top < 0 ||
      square.top + square.side > pictureHeight) {
    return std::nullopt;
  }
  return square;
}

RgbImage ReduceSquare(const RgbImage& picture, const IconSquare& square, int size) {
  std::array<double, 256> linear{};
  for (int v = 0; v < 256; ++v) linear[size_t(v)] = ToLinear(static_cast<uint8_t>(v));
  const std::vector<Coverage> columns = CellCoverage(square.left, square.side, size);
  const std::vector<Coverage> rows = CellCoverage(square.top, square.side, size);
  const double area = double(square.side) / size * square.side / size;

  RgbImage icon{size, size, std::vector<uint8_t>(size_t(size) * size * 3)};
  for (int y = 0; y < size; ++y) {
    const Coverage& row = rows[size_t(y)];
    for (int x = 0; x < size; ++x) {
      const Coverage& column = columns[size_t(x)];
      std::array<double, 3> sum{};
      for (size_t j = 0; j < row.weights.size(); ++j) {
        const uint8_t* line =
            picture.rgb.data() + (size_t(row.first) + j) * size_t(picture.width) * 3;
        for (size_t i = 0; i < column.weights.size(); ++i) {
          const double weight = row.weights[j] * column.weights[i];
          const uint8_t* pixel = line + (size_t(column.first) + i) * 3;
          for (size_t k = 0; k < 3; ++k) sum[k] += weight * linear[pixel[k]];
        }
      }
      uint8_t* out = icon.rgb.data() + (size_t(y) * size + size_t(x)) * 3;
      for (size_t k = 0; k < 3; ++k) out[k] = FromLinear(sum[k] / area);
    }
  }
  return icon;
}

}  // namespace cascadium
