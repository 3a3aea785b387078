// SPDX-License-Identifier: MIT
#include "platform/display.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace cascadium {
namespace {

bool OnScreen(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

void Plot(Display& display, int x, int y) {
  if (OnScreen(x, y)) display.pixels[y * kScreenWidth + x] = display.drawingColour;
}

int Sign(int v) {
  return (v > 0) - (v < 0);
}

// The range of steps i in [lo, hi] for which start + i * step stays within [0, limit).
void ClipSteps(int start, int step, int limit, int& lo, int& hi) {
  if (step == 0) {
    if (start < 0 || start >= limit) hi = lo - 1;
    return;
  }
  int first = step > 0 ? -start : start - (limit - 1);  // steps until the range is entered
  int last = step > 0 ? limit - 1 - start : start;      // steps until it is left
  lo = std::max(lo, first);
  hi = std::min(hi, last);
}

// Resolves the two points of a line or a box, each becoming the current point in turn, and
// takes the operation's colour as the drawing colour; returns the second point, absolute.
Point ResolveSecondPoint(Display& display, Point first, Point second, bool relative, int colour) {
  display.current = first;
  if (relative) {
    second =
        Point{static_cast<int16_t>(first.x + second.x), static_cast<int16_t>(first.y + second.y)};
  }
  display.current = second;
  display.drawingColour = static_cast<uint8_t>(colour);
  return second;
}

// A row of a width known to the compiler in wide moves of 16 bytes, then 8, then single bytes.
// The pieces are spelled out: WebAssembly turns a whole row's copy into a call of its
// byte-copying routine, the moves into vector loads and stores (and a loop over the pieces
// stays a loop on x86).
template <int kWidth, std::size_t... piece>
void CopyRowPieces(uint8_t* to, const uint8_t* from, std::index_sequence<piece...>) {
  (std::memcpy(to + 16 * piece, from + 16 * piece, 16), ...);
  constexpr int kWhole = kWidth / 16 * 16;
  if constexpr (kWidth - kWhole >= 8) std::memcpy(to + kWhole, from + kWhole, 8);
  for (int c = kWhole + (kWidth - kWhole) / 8 * 8; c < kWidth; ++c) to[c] = from[c];
}

template <int kWidth>
void CopyRowsOf(uint8_t* to, const uint8_t* from, int rows) {
  for (int r = 0; r < rows; ++r, to += kScreenWidth, from += kWidth) {
    CopyRowPieces<kWidth>(to, from, std::make_index_sequence<kWidth / 16>{});
  }
}

void CopyRows(uint8_t* to, const uint8_t* from, int width, int rows) {
  for (int r = 0; r < rows; ++r, to += kScreenWidth, from += width) {
    // Eight bytes at a time: a row is short, and a string move would spend longer starting
    // than copying.
    int c = 0;
    for (; c + 8 <= width; c += 8) std::memcpy(to + c, from + c, 8);
    for (; c < width; ++c) to[c] = from[c];
  }
}

}  // namespace

void EnterGraphicsMode(Display& display) {
  display.mode = DisplayMode::kGraphics;
  display.pixels.fill(0);
  display.dac = PaletteDac{};
  // A stand-in for the adapter's power-on palette: the sixteen text colours, a grey ramp, and
  // black beyond. The demo overwrites every entry before it draws.
  std::copy(kTextColours.begin(), kTextColours.end(), display.dac.entries.begin());
  for (int i = 0; i < 16; ++i) {
    auto grey = static_cast<uint8_t>(i * 63 / 15);
    display.dac.entries[16 + i] = {grey, grey, grey};
  }
  display.dac.changes = 1;
  display.drawingColour = 15;
  display.text.textColour = 15;
  display.text.columns = 40;
  display.text.row = 1;
  display.text.column = 1;
}

void WritePortByte(Display& display, uint16_t port, uint16_t value) {
  if (display.portTrace != nullptr) display.portTrace->emplace_back(port, value);
  PaletteDac& dac = display.dac;
  auto byte = static_cast<uint8_t>(value & 0xFF);
  if (port == kDacIndexPort) {
    dac.writeIndex = byte;
    dac.component = 0;
  } else if (port == kDacDataPort) {
    dac.pending[dac.component] = byte & 0x3F;
    if (++dac.component == 3) {
      dac.entries[dac.writeIndex] = dac.pending;
      ++dac.writeIndex;  // wraps from 255 to 0, as the DAC does
      dac.component = 0;
      ++dac.changes;
    }
  }
}

void SetPixel(Display& display, Point p, int colour) {
  display.current = p;
  display.drawingColour = static_cast<uint8_t>(colour);
  Plot(display, p.x, p.y);
}

void DrawSegment(Display& display, Point from, Point to) {
  int dx = to.x - from.x;
  int dy = to.y - from.y;
  int adx = std::abs(dx);
  int ady = std::abs(dy);
  if (dx == 0 || dy == 0 || adx == ady) {
    // Horizontal, vertical and 45-degree segments: exactly the on-screen points of the whole
    // segment, found without walking the off-screen part.
    int sx = Sign(dx);
    int sy = Sign(dy);
    int lo = 0;
    int hi = std::max(adx, ady);
    ClipSteps(from.x, sx, kScreenWidth, lo, hi);
    ClipSteps(from.y, sy, kScreenHeight, lo, hi);
    for (int i = lo; i <= hi; ++i) Plot(display, from.x + i * sx, from.y + i * sy);
    return;
  }
  // Other slopes: one pixel per step along the longer axis, the other coordinate rounded.
  int steps = std::max(adx, ady);
  for (int i = 0; i <= steps; ++i) {
    // Between far ends of the 16-bit range 2 * i * dx reaches 2^33, so the products are wide.
    const int64_t along = i;
    int x =
        from.x + static_cast<int>(adx >= ady ? along * Sign(dx)
                                             : (2 * along * dx + Sign(dx) * steps) / (2 * steps));
    int y =
        from.y + static_cast<int>(ady > adx ? along * Sign(dy)
                                            : (2 * along * dy + Sign(dy) * steps) / (2 * steps));
    Plot(display, x, y);
  }
}

void DrawLine(Display& display, Point first, Point second, bool relative, int colour) {
  DrawSegment(display, first, ResolveSecondPoint(display, first, second, relative, colour));
}

void DrawBox(Display& display, Point first, Point second, bool relative, int colour) {
  Point end = ResolveSecondPoint(display, first, second, relative, colour);
  DrawSegment(display, {first.x, end.y}, {end.x, end.y});
  DrawSegment(display, {first.x, first.y}, {end.x, first.y});
  DrawSegment(display, {end.x, first.y}, {end.x, end.y});
  DrawSegment(display, {first.x, first.y}, {first.x, end.y});
}

void CopyImageBlock(Display& display, Point topLeft, std::span<const uint8_t> block) {
  display.current = topLeft;
  if (block.size() < 4) return;
  int width = (block[0] | block[1] << 8) / 8;
  int height = block[2] | block[3] << 8;
  const uint8_t* source = block.data() + 4;
  // Every copy the demo makes lies wholly on the screen; anything else is cut to the screen and
  // to the bytes the block really holds.
  if (static_cast<std::size_t>(height) * static_cast<std::size_t>(width) > block.size() - 4) {
    height = static_cast<int>((block.size() - 4) / std::max(width, 1));
  }
  if (topLeft.x >= 0 && topLeft.x + width <= kScreenWidth) {
    // Whole rows on the screen, as every copy of the window is: one run of bytes per row.
    const int first = std::max(0, -static_cast<int>(topLeft.y));
    const int last = std::min(height, kScreenHeight - topLeft.y);
    uint8_t* to = display.pixels.data() + (topLeft.y + first) * kScreenWidth + topLeft.x;
    const uint8_t* from = source + first * width;
    if (width == kWindowBlockWidth) {
      CopyRowsOf<kWindowBlockWidth>(to, from, last - first);
    } else {
      CopyRows(to, from, width, last - first);
    }
    return;
  }
  for (int r = 0; r < height; ++r) {
    int y = topLeft.y + r;
    if (y < 0 || y >= kScreenHeight) continue;
    for (int c = 0; c < width; ++c) {
      int x = topLeft.x + c;
      if (x >= 0 && x < kScreenWidth) display.pixels[y * kScreenWidth + x] = source[r * width + c];
    }
  }
}

}  // namespace cascadium
