// SPDX-License-Identifier: MIT
// The picture a window shows, made on the CPU: the screen enlarged by whole numbers with no
// blending, then smoothed once down to the picture's 4:3 size, which blends only where two
// pixels meet. Both steps are folded into two taps across and two down, and only the window
// pixels over a part of the screen that changed are made again, so a frame whose flow window
// alone changed costs a sixth of the picture.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/present/present.h"

namespace cascadium {

// Where one picture column (or row) takes its colour: source pixel `first` and the next one,
// `second`, weighted second / 256.
struct PictureTap {
  int first = 0;
  int second = 0;
  int weight = 0;
};

struct WindowPicture {
  int width = 0;  // the window, in pixels
  int height = 0;
  PictureRect place;                 // the picture in it; the rest stays black
  std::vector<uint32_t> argb;        // width x height words, 0xFFRRGGBB, row by row
  std::vector<PictureTap> columns;   // one per picture column
  std::vector<PictureTap> rows;      // one per picture row
  // The picture columns that show screen columns [begin, end) are reachFrom[begin] to
  // reachTo[end]: the first whose taps reach begin or beyond, and the first wholly past end.
  std::vector<int> reachFrom;  // 321 of each
  std::vector<int> reachTo;
  // Two screen rows blended across, one picture row long each (only where the change needs
  // them): the picture rows made from the same screen row use them again.
  std::vector<uint32_t> across[2];
};

// The window's area in its own pixels; width 0 for none.
struct WindowArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowArea&, const WindowArea&) = default;
};

// Sets the window's size: the bars black, the picture to be made whole by the next update.
// The picture stands in the window as `shape` says (FitPicture).
void ResizeWindowPicture(WindowPicture& picture, int width, int height,
                         const PictureShape& shape = {});
// The same for a picture made into a window's own image only: its size, place and taps, and no
// words of its own.
void PlaceWindowPicture(WindowPicture& picture, int width, int height,
                        const PictureShape& shape = {});

// Makes again every window pixel that shows a pixel of `changed`, from the screen as
// `presented` holds it, row by row; returns the window area it made them in (within the
// picture's place): no pixel outside it changed.
WindowArea UpdateWindowPicture(WindowPicture& picture, const PresentedScreen& presented,
                               const RowChanges& changed);
// The same made into `window` instead of the picture's own words: an image of the picture's
// size whose rows are `pitch` words apart, as a window's own surface is. Its bars are the
// caller's to keep black.
WindowArea UpdateWindowPicture(WindowPicture& picture, const PresentedScreen& presented,
                               const RowChanges& changed, uint32_t* window, int pitch);

}  // namespace cascadium
