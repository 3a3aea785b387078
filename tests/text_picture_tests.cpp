// SPDX-License-Identifier: MIT
// The text screen drawn as pixels, held against cells drawn by hand from the font's rows and a
// colour written out for each attribute.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "kit/headless/headless_demo.h"
#include "kit/present/text_picture.h"
#include "kit/still/still.h"
#include "platform/font.h"

namespace cascadium {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;

// One cell of the screen and what it must look like.
struct CellCase {
  const char* name;
  int columns;  // the screen's width: 80, or 40
  int row;
  int column;
  uint8_t character;
  uint8_t attribute;
  int scale;
  uint32_t foreground;  // written out here, not taken from any table of the code's
  uint32_t background;
};
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

// Whether the font's pixel at (x, y) of the 8 x 8 glyph is lit: bit 7 is the leftmost.
bool Lit(uint8_t character, int x, int y) {
  return (Glyph(character)[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
}

uint32_t At(const TextPicture& picture, int x, int y) {
  return picture.xrgb[static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                      static_cast<size_t>(x)];
}

class TextCells : public ::testing::TestWithParam<CellCase> {};

// The cell holds its glyph, each font row on two picture rows and each font pixel `widen`
// wide, scaled; everything else on a screen of blanks (light grey on black) is black.
TEST_P(TextCells, DrawTheirGlyphInTheirAttributesColours) {
  const CellCase& c = GetParam();
  TextState text;
  text.columns = c.columns;
  text.row = 0;  // the cursor off the screen, out of the way
  text.cells[static_cast<size_t>((c.row - 1) * kTextMaxColumns + c.column - 1)] = {c.character,
                                                                                   c.attribute};
  const TextPicture picture = DrawTextScreen(text, c.scale);
  ASSERT_EQ(picture.width, 640 * c.scale);
  ASSERT_EQ(picture.height, 400 * c.scale);
  ASSERT_EQ(picture.xrgb.size(), size_t(640 * 400) * size_t(c.scale * c.scale));
  const int widen = 80 / c.columns;
  const int cellWidth = 8 * widen * c.scale;
  const int cellHeight = 16 * c.scale;
  const int left = (c.column - 1) * cellWidth;
  const int top = (c.row - 1) * cellHeight;
  int wrong = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      uint32_t expected = kBlack;
      if (x >= left && x < left + cellWidth && y >= top && y < top + cellHeight) {
        const int fontX = (x - left) / c.scale / widen;
        const int fontY = (y - top) / c.scale / 2;
        expected = Lit(c.character, fontX, fontY) ? c.foreground : c.background;
      }
      if (At(picture, x, y) != expected && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << At(picture, x, y)
                      << " instead of " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, TextCells,
    ::testing::Values(
        CellCase{"YellowOnBlue", 80, 1, 1, 'C', 0x1E, 1, 0xFFFFFF55, 0xFF0000AA},
        CellCase{"WhiteOnBlackInTheLastColumn", 80, 3, 80, 'x', 0x0F, 1, 0xFFFFFFFF, kBlack},
        CellCase{"LightGreyOnTheLastRow", 80, 25, 40, 'w', 0x07, 1, 0xFFAAAAAA, kBlack},
        CellCase{"BrownOnRed", 80, 12, 33, '#', 0x46, 1, 0xFFAA5500, 0xFFAA0000},
        CellCase{"DarkGreyOnCyan", 80, 7, 2, '@', 0x38, 1, 0xFF555555, 0xFF00AAAA},
        CellCase{"BlinkingShownLit", 80, 5, 5, 'B', 0x9C, 1, 0xFFFF5555, 0xFF0000AA},
        CellCase{"TheTopBitBlinksRatherThanBrightensTheBackground", 80, 9, 9, 'k', 0xF0, 1, kBlack,
                 0xFFAAAAAA},
        CellCase{"LightGreenOnGreenAtScaleThree", 80, 2, 2, 'A', 0x2A, 3, 0xFF55FF55, 0xFF00AA00},
        CellCase{"AFortyColumnCellIsTwiceAsWide", 40, 1, 40, 'Z', 0x5D, 1, 0xFFFF55FF,
                 0xFFAA00AA},
        CellCase{"AFortyColumnCellAtScaleTwo", 40, 20, 3, 'm', 0x6B, 2, 0xFF55FFFF, 0xFFAA5500}),
    [](const auto& info) { return std::string(info.param.name); });

struct CursorCase {
  const char* name;
  int columns;
  int row;
  int column;
  uint8_t character;  // in the cursor's cell
  uint8_t attribute;
  bool shown;
  uint32_t cursor;  // its colour: the cell's foreground
};
void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class TextCursor : public ::testing::TestWithParam<CursorCase> {};

// The cursor is lines 13 and 14 of its cell, all across, over whatever the glyph has there.
TEST_P(TextCursor, StandsOnLinesThirteenAndFourteenOfItsCell) {
  const CursorCase& c = GetParam();
  TextState text;
  text.columns = c.columns;
  text.row = c.row;
  text.column = c.column;
  const bool onScreen = c.row >= 1 && c.row <= 25 && c.column >= 1 && c.column <= c.columns;
  if (onScreen) {
    text.cells[static_cast<size_t>((c.row - 1) * kTextMaxColumns + c.column - 1)] = {c.character,
                                                                                     c.attribute};
  }
  const TextPicture picture = DrawTextScreen(text, 1);
  const int cellWidth = 8 * (80 / c.columns);
  int cursorPixels = 0;
  int wrong = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const bool inCell = onScreen && x / cellWidth == c.column - 1 && y / 16 == c.row - 1;
      if (!inCell) {
        if (At(picture, x, y) != kBlack) ++wrong;
        continue;
      }
      const int line = y % 16;
      if (line == 13 || line == 14) {
        if (At(picture, x, y) == c.cursor) ++cursorPixels;
      } else if (c.character == ' ' && At(picture, x, y) != kBlack) {
        ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(cursorPixels, c.shown ? 2 * cellWidth : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Places, TextCursor,
    ::testing::Values(
        CursorCase{"WhereTheExitScreenLeavesIt", 80, 8, 1, ' ', 0x07, true, 0xFFAAAAAA},
        CursorCase{"OverACharacterInItsColour", 80, 1, 1, 'C', 0x1E, true, 0xFFFFFF55},
        CursorCase{"InTheLastCell", 80, 25, 80, ' ', 0x0C, true, 0xFFFF5555},
        CursorCase{"AcrossAFortyColumnCell", 40, 4, 40, ' ', 0x07, true, 0xFFAAAAAA},
        CursorCase{"PastTheLastColumnIsNotDrawn", 80, 1, 81, ' ', 0x07, false, 0},
        CursorCase{"PastTheFortiethColumnIsNotDrawn", 40, 1, 41, ' ', 0x07, false, 0},
        CursorCase{"BelowTheLastRowIsNotDrawn", 80, 26, 1, ' ', 0x07, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The exit screen a run leaves: the title bar across the whole first row in yellow and blue,
// an empty black row under it, and the cursor at row 8, column 1.
TEST(TextPictureOfTheExitScreen, ShowsTheTitleBarAndTheCursor) {
  HeadlessDemo run(kEdition14, 3600000, 20'000'000, {{5, OrdinaryKey(kEscCode)}});
  while (run.Frame()) {
  }
  const TextState& text = run.demo->platform.display.text;
  const TextPicture picture = DrawTextScreen(text, 1);
  int yellow = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint32_t pixel = At(picture, x, y);
      ASSERT_TRUE(pixel == 0xFF0000AAu || pixel == 0xFFFFFF55u) << x << ", " << y;
      yellow += pixel == 0xFFFFFF55u;
    }
  }
  EXPECT_GT(yellow, 0);
  EXPECT_EQ(At(picture, 639, 0), 0xFF0000AAu);
  for (int x = 0; x < 640; ++x) EXPECT_EQ(At(picture, x, 16 + 8), kBlack) << x;
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(At(picture, x, 7 * 16 + 13), 0xFFAAAAAAu);
    EXPECT_EQ(At(picture, x, 7 * 16 + 12), kBlack);
  }
  EXPECT_EQ(At(picture, 8, 7 * 16 + 13), kBlack);
}

// The RGB picture for PNG files holds the same colours, three bytes a pixel; a scale out of
// range is taken as the nearest.
TEST(TextPictureAsRgb, HoldsTheSameColoursAndKeepsTheScaleInRange) {
  TextState text;
  text.cells[0] = {'Q', 0x4E};
  text.row = 3;
  text.column = 7;
  const TextPicture words = DrawTextScreen(text, 2);
  const RgbImage image = TextScreenImage(text, 2);
  ASSERT_EQ(image.width, words.width);
  ASSERT_EQ(image.height, words.height);
  ASSERT_EQ(image.rgb.size(), words.xrgb.size() * 3);
  for (size_t i = 0; i < words.xrgb.size(); ++i) {
    const uint32_t rgb = uint32_t{image.rgb[i * 3]} << 16 | uint32_t{image.rgb[i * 3 + 1]} << 8 |
                         image.rgb[i * 3 + 2];
    ASSERT_EQ(rgb | 0xFF000000u, words.xrgb[i]) << i;
  }
  EXPECT_EQ(DrawTextScreen(text, 0).width, 640);
  EXPECT_EQ(DrawTextScreen(text, -3).height, 400);
  EXPECT_EQ(DrawTextScreen(text, 17).width, 640 * 16);
}

// A window shows the picture stretched to its 4:3 place, each pixel the picture pixel under its
// centre, with black bars; the places are worked out by hand.
struct FitCase {
  const char* name;
  int width, height;                  // the window
  int x, y, placeWidth, placeHeight;  // where the picture stands in it
};
void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.name;
}

class TextPictureInWindow : public ::testing::TestWithParam<FitCase> {};

TEST_P(TextPictureInWindow, StretchesToTheFourByThreePlaceWithBlackBars) {
  const FitCase& c = GetParam();
  // Every picture pixel names its own column and row, so the one shown can be read back.
  TextPicture picture;
  picture.width = 640;
  picture.height = 400;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x)
      picture.xrgb.push_back(0xFF000000u | uint32_t(y) << 12 | uint32_t(x));
  }
  const std::vector<uint32_t> window = FitTextPicture(picture, c.width, c.height);
  ASSERT_EQ(window.size(), size_t(c.width) * size_t(c.height));
  std::vector<bool> columnShown(640), rowShown(400);
  int wrong = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const uint32_t got = window[size_t(y) * size_t(c.width) + size_t(x)];
      const bool inside = x >= c.x && x < c.x + c.placeWidth && y >= c.y && y < c.y + c.placeHeight;
      uint32_t want = kBlack;
      if (inside) {
        const int column = int(std::floor((x - c.x + 0.5) * 640.0 / c.placeWidth));
        const int row = int(std::floor((y - c.y + 0.5) * 400.0 / c.placeHeight));
        want = 0xFF000000u | uint32_t(row) << 12 | uint32_t(column);
        columnShown[size_t(column)] = true;
        rowShown[size_t(row)] = true;
      }
      if (got != want && ++wrong <= 3) {
        ADD_FAILURE() << "window (" << x << ", " << y << ") holds " << std::hex << got
                      << ", expected " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // A place at least the picture's size shows every column and row of it.
  if (c.placeWidth >= 640 && c.placeHeight >= 400) {
    EXPECT_EQ(std::count(columnShown.begin(), columnShown.end(), false), 0);
    EXPECT_EQ(std::count(rowShown.begin(), rowShown.end(), false), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TextPictureInWindow,
    ::testing::Values(FitCase{"ExactlyFourByThree", 640, 480, 0, 0, 640, 480},
                      FitCase{"WiderWithBarsLeftAndRight", 1000, 480, 180, 0, 640, 480},
                      FitCase{"TallerWithBarsAboveAndBelow", 640, 600, 0, 60, 640, 480},
                      FitCase{"TheSmallestWindow", 320, 240, 0, 0, 320, 240},
                      FitCase{"OddSizeRounded", 321, 241, 0, 0, 321, 241},
                      FitCase{"LargeWindow", 1600, 1200, 0, 0, 1600, 1200}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(TextPictureInWindow, AnEmptyWindowOrPictureGivesOnlyBlack) {
  TextPicture picture;
  EXPECT_TRUE(FitTextPicture(picture, 0, 0).empty());
  const std::vector<uint32_t> window = FitTextPicture(picture, 8, 6);
  ASSERT_EQ(window.size(), 48u);
  EXPECT_EQ(std::count(window.begin(), window.end(), kBlack), 48);
}

}  // namespace
}  // namespace cascadium
