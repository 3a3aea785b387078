// SPDX-License-Identifier: MIT
// What a screenshot of the real window is held against: the screen the window must show, pixel
// by pixel where the picture may blend neighbours, outside the parts a run's clock changes; and
// the exit screen's picture stretched to the window's place.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "kit/present/text_picture.h"
#include "kit/still/still.h"
#include "tests/window_model.h"
#include "tests/x11_session.h"

namespace cascadium {

struct SourceRect {
  int left, top, right, bottom;  // inclusive
  bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

inline constexpr SourceRect kFlowWindow{181, 25, 252, 176};  // new every frame
inline constexpr SourceRect kRateLine{0, 168, 179, 175};     // the frame rate differs run by run

// Where the picture must stand in a window of this size: worked out by hand for the sizes the
// tests use.
struct Placement {
  int x, y, width, height;
};

// The 320 x 200 screen's colours as the window shows them, 0xRRGGBB.
struct ScreenColours {
  std::vector<uint32_t> rgb = std::vector<uint32_t>(size_t(kScreenWidth) * kScreenHeight);
  uint32_t At(int x, int y) const { return rgb[size_t(y) * kScreenWidth + size_t(x)]; }
};

inline ScreenColours ColoursOf(const Display& display) {
  ScreenColours colours;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      colours.rgb[size_t(y) * kScreenWidth + size_t(x)] = ModelColour(display, x, y);
    }
  }
  return colours;
}

// A 320 x 200 picture, as the capture tool's --png writes without --scale.
inline ScreenColours ColoursOf(const RgbImage& image) {
  ScreenColours colours;
  if (image.width != kScreenWidth || image.height != kScreenHeight) return colours;
  for (size_t i = 0; i < colours.rgb.size(); ++i) {
    colours.rgb[i] = uint32_t(image.rgb[3 * i]) << 16 | uint32_t(image.rgb[3 * i + 1]) << 8 |
                     image.rgb[3 * i + 2];
  }
  return colours;
}

// Compares every window pixel with the screen pixels it can show: inside the picture the source
// pixels its area touches (a pixel where two meet may blend them), outside it black; `checked`
// counts the pixels compared.
inline std::string PictureMismatches(const x11::Screenshot& shot, const Placement& at,
                                     const ScreenColours& model,
                                     std::initializer_list<SourceRect> skip, int* checked) {
  std::ostringstream report;
  int mismatches = 0;
  *checked = 0;
  const double sx = double(kScreenWidth) / at.width;
  const double sy = double(kScreenHeight) / at.height;
  for (int wy = 0; wy < shot.height; ++wy) {
    for (int wx = 0; wx < shot.width; ++wx) {
      const uint32_t got = shot.At(wx, wy);
      int low[3] = {255, 255, 255};
      int high[3] = {0, 0, 0};
      bool inside = wx >= at.x && wx < at.x + at.width && wy >= at.y && wy < at.y + at.height;
      bool edge =
          wx == at.x - 1 || wx == at.x + at.width || wy == at.y - 1 || wy == at.y + at.height;
      if (edge) continue;
      if (!inside) {
        low[0] = low[1] = low[2] = high[0] = high[1] = high[2] = 0;
      } else {
        double fx = (wx - at.x + 0.5) * sx;
        double fy = (wy - at.y + 0.5) * sy;
        int x0 = std::max(0, int(std::floor(fx - 0.45)));
        int x1 = std::min(kScreenWidth - 1, int(std::floor(fx + 0.45)));
        int y0 = std::max(0, int(std::floor(fy - 0.45)));
        int y1 = std::min(kScreenHeight - 1, int(std::floor(fy + 0.45)));
        bool skipped = false;
        for (int y = y0; y <= y1 && !skipped; ++y) {
          for (int x = x0; x <= x1 && !skipped; ++x) {
            for (const SourceRect& r : skip) skipped = skipped || r.Holds(x, y);
            uint32_t c = model.At(x, y);
            int parts[3] = {x11::Red(c), x11::Green(c), x11::Blue(c)};
            for (int k = 0; k < 3; ++k) {
              low[k] = std::min(low[k], parts[k]);
              high[k] = std::max(high[k], parts[k]);
            }
          }
        }
        if (skipped) continue;
      }
      ++*checked;
      int parts[3] = {x11::Red(got), x11::Green(got), x11::Blue(got)};
      bool ok = true;
      for (int k = 0; k < 3; ++k) ok = ok && parts[k] >= low[k] - 2 && parts[k] <= high[k] + 2;
      if (!ok && ++mismatches <= 5) {
        report << " window (" << wx << ", " << wy << ") shows " << std::hex << got << std::dec
               << ", expected " << low[0] << "-" << high[0] << ", " << low[1] << "-" << high[1]
               << ", " << low[2] << "-" << high[2] << ";";
      }
    }
  }
  if (mismatches == 0) return {};
  return std::to_string(mismatches) + " pixels differ:" + report.str();
}

// Every window pixel against the picture pixel under its centre inside the place, black
// outside it; empty when all match.
inline std::string ExitScreenMismatches(const x11::Screenshot& shot, const TextPicture& picture,
                                        const Placement& at) {
  if (shot.width == 0) return "no screenshot";
  std::ostringstream report;
  int mismatches = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      uint32_t want = 0;
      if (x >= at.x && x < at.x + at.width && y >= at.y && y < at.y + at.height) {
        const int column = int(std::floor((x - at.x + 0.5) * picture.width / at.width));
        const int row = int(std::floor((y - at.y + 0.5) * picture.height / at.height));
        want = picture.xrgb[size_t(row) * size_t(picture.width) + size_t(column)] & 0xFFFFFFu;
      }
      if (shot.At(x, y) != want && ++mismatches <= 3) {
        report << " (" << x << ", " << y << ") shows " << std::hex << shot.At(x, y) << ", not "
               << want << std::dec << ";";
      }
    }
  }
  return mismatches == 0 ? std::string() : std::to_string(mismatches) + " pixels:" + report.str();
}

}  // namespace cascadium
