// Pictures of the screen in the palette's colours, at its own size or the display's shape.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display.h"

namespace cascadium {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // row by row, three bytes a pixel
};

// The 320 x 200 screen in its palette colours.
RgbImage ScreenImage(const Display& display);
// The screen at K times the real display's 4:3 shape (320K x 240K): each pixel K wide, and the
// rows stretched by 1.2 with an area-weighted step so no row is doubled unevenly.
RgbImage DisplayShapeImage(const Display& display, int scale);

inline constexpr int kDisplayRows = 240;  // the 4:3 shape of 320 columns
// The source row a display row shows when rows are picked, not blended.
int NearestSourceRow(int displayRow, int displayRows);

}  // namespace cascadium
