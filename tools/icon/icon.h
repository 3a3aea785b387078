// SPDX-License-Identifier: MIT
// The desktop icon: a square around the demo's window, cut from the capture tool's picture at
// the display's 4:3 shape and reduced to an icon size.
#pragma once

#include <optional>
#include <string>

#include "tools/capture/pictures.h"

namespace cascadium {

// The square the icon shows, in pixels of a picture 320K x 240K (K a whole number): centred on
// the window frame whose left edge is at `windowLeft`, with the whole frame and a little of the
// backdrop band and the title frieze around it.
struct IconSquare {
  int left = 0;
  int top = 0;
  int side = 0;
};
std::optional<IconSquare> FindIconSquare(int pictureWidth, int pictureHeight, int windowLeft);

// `square` of `picture` reduced to `size` x `size`: each icon pixel the area-weighted mean of
// the picture pixels it covers, taken in linear light so thin bright trails keep their glow.
RgbImage ReduceSquare(const RgbImage& picture, const IconSquare& square, int size);

}  // namespace cascadium
