// SPDX-License-Identifier: MIT
// The 320 x 200 screen of palette indices, its palette behind the two DAC ports, and the drawing
// state (current point, drawing colour) that pixels, lines and boxes share.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace cascadium {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenBytes = kScreenWidth * kScreenHeight;

inline constexpr uint16_t kDacIndexPort = 0x3C8;
inline constexpr uint16_t kDacDataPort = 0x3C9;

struct Point {
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(Point, Point) = default;
};

using Rgb = std::array<uint8_t, 3>;  // 6-bit red, green, blue

// The sixteen standard text colours by attribute nibble (0 black, 1 blue, ... 7 light grey,
// 8 dark grey, ... 14 yellow, 15 white), on the 0 to 63 scale.
inline constexpr std::array<Rgb, 16> kTextColours = {{{0, 0, 0},
                                                      {0, 0, 42},
                                                      {0, 42, 0},
                                                      {0, 42, 42},
                                                      {42, 0, 0},
                                                      {42, 0, 42},
                                                      {42, 21, 0},
                                                      {42, 42, 42},
                                                      {21, 21, 21},
                                                      {21, 21, 63},
                                                      {21, 63, 21},
                                                      {21, 63, 63},
                                                      {63, 21, 21},
                                                      {63, 21, 63},
                                                      {63, 63, 21},
                                                      {63, 63, 63}}};

// The DAC: an index written to 0x3C8 selects an entry and restarts the component count; three
// writes to 0x3C9 give red, green and blue, after which the index moves on by itself.
struct PaletteDac {
  std::array<Rgb, 256> entries{};
  uint8_t writeIndex = 0;
  uint8_t component = 0;
  Rgb pending{};
  uint32_t changes = 0;  // raised whenever an entry takes a new colour; hosts watch it
};

enum class DisplayMode : uint8_t { kStartupText, kGraphics, kText };

struct TextCell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  friend bool operator==(TextCell, TextCell) = default;
};

inline constexpr int kTextRows = 25;
inline constexpr int kTextMaxColumns = 80;

// Text output state shared by the 40 x 25 grid over the graphics screen and the text screen.
struct TextState {
  int columns = 80;        // row width: 40 over graphics and on the first text screen, then 80
  int row = 1;             // cursor, counted from 1
  int column = 1;
  uint8_t textColour = 15;  // graphics mode: palette index of glyph pixels
  uint8_t attribute = 0x07;  // text mode: background * 16 + foreground (+128 blink)
  // The text screen, 25 rows of 80 cells; a 40-column screen uses the first 40 of each row.
  std::array<TextCell, kTextRows * kTextMaxColumns> cells{};
};

struct Display {
  DisplayMode mode = DisplayMode::kStartupText;
  std::array<uint8_t, kScreenBytes> pixels{};
  PaletteDac dac;
  Point current;
  uint8_t drawingColour = 15;
  TextState text;
  // When set, every port write is appended here (port, value): lets a test see the protocol.
  std::vector<std::pair<uint16_t, uint16_t>>* portTrace = nullptr;
};

void EnterGraphicsMode(Display& display);
void WritePortByte(Display& display, uint16_t port, uint16_t value);

void SetPixel(Display& display, Point p, int colour);
// The second point is absolute, or relative to the first when `relative` is set.
void DrawLine(Display& display, Point first, Point second, bool relative, int colour);
void DrawBox(Display& display, Point first, Point second, bool relative, int colour);
// Draws the segment between two points in the drawing colour, both ends included, clipped.
void DrawSegment(Display& display, Point from, Point to);

// A block in the image-block layout: 16-bit width in bits, 16-bit height, then the rows. A block
// of kWindowBlockWidth pixels, the demo's window that is copied every frame, takes a path of its
// own.
inline constexpr int kWindowBlockWidth = 72;
void CopyImageBlock(Display& display, Point topLeft, std::span<const uint8_t> block);

}  // namespace cascadium
