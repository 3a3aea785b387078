// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "platform/display.h"

namespace cascadium {
namespace {

using PixelSet = std::set<std::pair<int, int>>;

// Collects (x, y) pairs for pixels that differ from 0, so a test must start from a cleared screen
// and draw in a non-zero colour; a mark in colour 0 would go unseen.
PixelSet ChangedPixels(const Display& display) {
  PixelSet changed;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (display.pixels[y * kScreenWidth + x] != 0) changed.insert({x, y});
    }
  }
  return changed;
}

// The tests here rely on the mode change having cleared the pixels, which is what makes
// ChangedPixels an account of the drawing alone.
Display GraphicsDisplay() {
  Display display;
  EnterGraphicsMode(display);
  return display;
}

struct SegmentCase {
  // Becomes the test's suffix, so it must be unique in the list and hold only letters, digits or
  // underscores.
  const char* name;
  Point from, to;
  PixelSet expected;
};

class SegmentClipping : public ::testing::TestWithParam<SegmentCase> {};

// The expected set comes from stepping the whole segment and dropping what is off screen.
// Diagonal, from (-2, 142), has reached y = 144 by x = 0; a clip that restarted at the edge with y
// = 142 would fail.
TEST_P(SegmentClipping, DrawsExactlyTheOnScreenPointsOfTheWholeSegment) {
  Display display = GraphicsDisplay();
  DrawLine(display, GetParam().from, GetParam().to, false, 9);
  EXPECT_EQ(ChangedPixels(display), GetParam().expected);
  // The current point is the end as asked for, not the last visible pixel: VerticalThroughBottom
  // leaves it at (5, 260), though drawing stops at row 199.
  EXPECT_EQ(display.current, GetParam().to);
}

// Both ends are included; x0 greater than x1 gives an empty set.
PixelSet Row(int y, int x0, int x1) {
  PixelSet s;
  for (int x = x0; x <= x1; ++x) s.insert({x, y});
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Segments, SegmentClipping,
    ::testing::Values(
        SegmentCase{"FullRow", {0, 101}, {319, 101}, Row(101, 0, 319)},
        SegmentCase{"EnteringFromLeft", {-3, 140}, {2, 140}, Row(140, 0, 2)},
        SegmentCase{"WhollyLeft", {-5, 140}, {-1, 140}, {}},
        SegmentCase{"Diagonal", {-2, 142}, {2, 146}, {{0, 144}, {1, 145}, {2, 146}}},
        SegmentCase{"ReversedDiagonal", {2, 146}, {-2, 142}, {{0, 144}, {1, 145}, {2, 146}}},
        SegmentCase{"SinglePoint", {7, 7}, {7, 7}, {{7, 7}}},
        SegmentCase{"VerticalThroughBottom", {5, 197}, {5, 260}, {{5, 197}, {5, 198}, {5, 199}}},
        SegmentCase{"FarOffBothEnds", {-30000, 3}, {30000, 3}, Row(3, 0, 319)},
        SegmentCase{"AntiDiagonalCorner", {321, -3}, {316, 2}, {{318, 0}, {317, 1}, {316, 2}}}),
    [](const auto& info) { return info.param.name; });

TEST(Display, SetPixelOffScreenMovesTheCurrentPointOnly) {
  Display display = GraphicsDisplay();
  // x needs its own range check: 141 * 320 - 64 = 45056 is a valid offset, which would light
  // column 256 of row 140.
  SetPixel(display, {-64, 141}, 80);
  EXPECT_TRUE(ChangedPixels(display).empty());
  EXPECT_EQ(display.current, (Point{-64, 141}));
  EXPECT_EQ(display.drawingColour, 80);
}

TEST(Display, BoxWithRelativeCornerDrawsOnlyTheOutline) {
  Display display = GraphicsDisplay();
  // With the relative flag set the second point is an extent: 180 + 73 = 253 and 24 + 153 = 177
  // give the opposite corner.
  DrawBox(display, {180, 24}, {73, 153}, true, 32);
  PixelSet expected;
  for (int x = 180; x <= 253; ++x) expected.insert({x, 24}), expected.insert({x, 177});
  for (int y = 24; y <= 177; ++y) expected.insert({180, y}), expected.insert({253, y});
  EXPECT_EQ(ChangedPixels(display), expected);
  EXPECT_EQ(display.current, (Point{253, 177}));
  EXPECT_EQ(display.pixels[100 * kScreenWidth + 200], 0);
}

TEST(Display, EnterGraphicsModeClearsAndResetsColours) {
  Display display;
  // Start from values unlike the expected ones, so that the clear and the colour reset show.
  display.pixels.fill(7);
  display.drawingColour = 3;
  EnterGraphicsMode(display);
  EXPECT_EQ(display.mode, DisplayMode::kGraphics);
  EXPECT_TRUE(ChangedPixels(display).empty());
  EXPECT_EQ(display.drawingColour, 15);
  EXPECT_EQ(display.text.textColour, 15);
  EXPECT_EQ(display.dac.entries[0], (Rgb{0, 0, 0}));
}

// A long segment of another slope than the eight directions, from far off the screen: the minor
// coordinate of a step far along it is a product beyond 32 bits, so it is worked out wide.
struct LongSegment {
  const char* name;
  Point from, to;
};
// GoogleTest finds this by argument lookup and prints the name in place of the struct's raw bytes.
void PrintTo(const LongSegment& c, std::ostream* os) { *os << c.name; }
class LongSlantedSegment : public ::testing::TestWithParam<LongSegment> {};

TEST_P(LongSlantedSegment, SetsOnlyPixelsOnTheLineAndOnePerColumn) {
  Display display = GraphicsDisplay();
  const LongSegment& c = GetParam();
  DrawLine(display, c.from, c.to, false, 9);
  const double slope = static_cast<double>(c.to.y - c.from.y) / (c.to.x - c.from.x);
  int columnsOnScreen = 0;
  for (int x = 0; x < kScreenWidth; ++x) {
    // The unrounded line at this column, in floating point and so independent of the integer
    // stepping. The first case has slope 59600 / 60000 and crosses x = 0 at y = 100.
    double ideal = c.from.y + (x - c.from.x) * slope;
    int lit = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      if (display.pixels[y * kScreenWidth + x] == 0) continue;
      ++lit;
      EXPECT_LE(std::abs(y - ideal), 1.0) << "pixel (" << x << ", " << y << ")";
    }
    // Holds because each slope is below 1 in size, making x the axis stepped by one; a steeper
    // case would need rows counted instead.
    EXPECT_LE(lit, 1) << "column " << x;
    // One row of margin at top and bottom: a pixel up to 1 away from the ideal is then still on
    // screen and must be found.
    if (ideal >= 1 && ideal <= kScreenHeight - 2) {
      ++columnsOnScreen;
      EXPECT_EQ(lit, 1) << "column " << x << " where the line crosses the screen";
    }
  }
  // Without this, a line that missed the screen would pass with nothing checked.
  EXPECT_GT(columnsOnScreen, 50);  // the case does cross the screen
}

INSTANTIATE_TEST_SUITE_P(
    DrawSegment, LongSlantedSegment,
    ::testing::Values(
        LongSegment{"AcrossFromFarUpperLeft", {-30000, -29700}, {30000, 29900}},
        LongSegment{"AcrossFromFarLowerRight", {30000, 29900}, {-30000, -29700}},
        LongSegment{"ShallowFromTheLeftEdgeOfTheRange", {-32768, -16284}, {32767, 16483}}),
    [](const auto& info) { return info.param.name; });

TEST(PaletteDac, IndexThenThreeComponentsAndTheIndexMovesOn) {
  Display display = GraphicsDisplay();
  WritePortByte(display, kDacIndexPort, 0x1FF);  // only the low byte counts: 255
  // Components keep six bits: 0x43 & 0x3F = 3.
  for (uint16_t v : {1, 2, 0x43}) WritePortByte(display, kDacDataPort, v);  // 0x43 keeps 3
  EXPECT_EQ(display.dac.entries[255], (Rgb{1, 2, 3}));
  for (uint16_t v : {4, 5, 6}) WritePortByte(display, kDacDataPort, v);
  EXPECT_EQ(display.dac.entries[0], (Rgb{4, 5, 6}));  // wrapped on to entry 0
  // A new index restarts the component count.
  WritePortByte(display, kDacIndexPort, 9);
  // Leaves entry 9 with one component of three; if the count carried over the index write, 7 would
  // be taken as entry 10's second component.
  WritePortByte(display, kDacDataPort, 60);
  WritePortByte(display, kDacIndexPort, 10);
  for (uint16_t v : {7, 8, 9}) WritePortByte(display, kDacDataPort, v);
  EXPECT_EQ(display.dac.entries[10], (Rgb{7, 8, 9}));
  EXPECT_NE(display.dac.entries[9][0], 60);
}

}  // namespace
}  // namespace cascadium
