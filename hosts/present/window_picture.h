// The picture a window shows, made on the CPU: the screen enlarged by whole numbers with no
// blending, then smoothed once down to the picture's 4:3 size, which blends only where two
// pixels meet. Both steps are folded into one pass of two taps across and two down, and only the
// window pixels over a part of the screen that changed are made again, so a frame whose flow
// window alone changed costs a sixth of the picture.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/present/present.h"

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
void ResizeWindowPicture(WindowPicture& picture, int width, int height);

// Makes again every window pixel that shows a pixel of `changed`, from the screen as
// `presented` holds it; returns the window area made (within the picture's place).
WindowArea UpdateWindowPicture(WindowPicture& picture, const PresentedScreen& presented,
                               const ScreenArea& changed);

}  // namespace cascadium
