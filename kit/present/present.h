// SPDX-License-Identifier: MIT
// The screen as a window shows it: palette indices turned into 0xFFRRGGBB pixels, and the place
// of the picture in a window of any size.
#pragma once

#include <array>
#include <cstdint>

#include "platform/display.h"

namespace cascadium {

// What a window needs of one frame: the indices and the palette they are seen through.
struct ScreenSnapshot {
  std::array<uint8_t, kScreenBytes> pixels{};
  std::array<Rgb, 256> palette{};
};

// Writes the 320 x 200 screen as 0xFFRRGGBB words, each component by Expand6To8, so a window
// shows exactly the colours of the capture tool's pictures. `pitch` is the distance in words from
// one row's start to the next (320 or more); the words between rows are left alone.
void ConvertScreenToArgb(const ScreenSnapshot& screen, uint32_t* out, int pitch);

// The part of the screen a present changed, in pixels; width 0 when nothing did.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

// The columns [begin, end) of one screen row that changed; none when begin == end.
struct RowSpan {
  int begin = 0;
  int end = 0;
  friend bool operator==(const RowSpan&, const RowSpan&) = default;
};
// What changed, row by row: a frame's change is the flow window's rows, each only where its
// marks are, and now and then the overlay's rate line, far to the left of them.
using RowChanges = std::array<RowSpan, kScreenHeight>;

// Every row of `area`, across its width.
RowChanges RowsOf(const ScreenArea& area);
// Each row of `into` widened to take in the same row of `more` as well.
void AddChanges(RowChanges& into, const RowChanges& more);

// The window's copy of the screen: the snapshot it last converted and the words it made of it,
// kept so that the next present converts only what differs.
struct PresentedScreen {
  ScreenSnapshot shown;
  std::array<uint32_t, kScreenBytes> argb{};  // ConvertScreenToArgb of `shown`, pitch 320
  std::array<uint32_t, 256> words{};          // `shown.palette` as 0xFFRRGGBB
  bool any = false;                           // nothing converted yet
  RowChanges changedRows{};                   // what the last present converted, row by row
};

// Brings `presented` up to `screen`: afterwards its words are exactly ConvertScreenToArgb of
// `screen`. Pixels are compared 16 at a time and only blocks that differ are converted; the
// first present and any palette change convert everything, as every pixel may look different.
// Returns the rectangle of the blocks converted: no word outside it changed; `changedRows`
// holds the blocks of each row converted.
ScreenArea PresentChanges(PresentedScreen& presented, const ScreenSnapshot& screen);

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// The largest 4:3 rectangle centred in a width x height window: the shape of the real display,
// whose 200 rows fill the height that 240 square pixels would. The rest are black bars.
PictureRect FitDisplayShape(int width, int height);

// How a picture of the screen stands in a window: in the real display's 4:3 shape, or in
// square pixels (the screen's own 8:5); as large as the window holds, or at the largest
// whole-number multiple of 320 x 240 (320 x 200 in square pixels) that fits.
enum class PictureAspect { kDisplay, kSquare };
struct PictureShape {
  PictureAspect aspect = PictureAspect::kDisplay;
  bool integer = false;
  friend bool operator==(const PictureShape&, const PictureShape&) = default;
};

// The picture's rectangle in a width x height window for `shape`, centred, the rest black bars.
// The default shape is FitDisplayShape. A window smaller than one whole multiple takes the
// largest rectangle of the shape instead.
PictureRect FitPicture(int width, int height, const PictureShape& shape);

// Whole-number magnifications for the sharp step: the smallest multiples of 320 and 200 at
// least as large as the picture, each at most `limit` (a texture's largest side) allows.
struct SharpScale {
  int columns = 1;  // 320 * columns texture pixels across
  int rows = 1;     // 200 * rows down
  friend bool operator==(const SharpScale&, const SharpScale&) = default;
};
SharpScale SharpScaleFor(const PictureRect& picture, int limit);

}  // namespace cascadium
