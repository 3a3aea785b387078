// SPDX-License-Identifier: MIT
#include "scene/title_strokes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/stroke_macro.h"

namespace cascadium {
namespace {

// Draws the shadow and highlight stroke macros on a blank display and checks the picture they
// leave: its colour, box, letter shapes, untouched start pixels and final pen position. Most tests
// go through Drawn, then scan the pixels with Stroked, which tells strokes from the background and
// the markers, or with Letters, which groups stroked columns. StrokesOf splits off the colour
// command so that the macro text itself can be checked and the two macros compared. The pair tests
// at the end rely on both macros differing in nothing but colour.
constexpr int kX0 = 20;  // the word box's top-left corner, where each macro starts
constexpr int kY0 = 20;
// Must differ from 0 and from both macro colours (30 and 255), or Stroked could not tell a start
// pixel from a stroke.
constexpr uint8_t kMarker = 80;  // the start pixels' colour, as the frieze's SetPixel leaves it

struct TitleMacro {
  const char* name;
  std::string_view text;
  uint8_t colour;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter instead
// of its raw bytes.
void PrintTo(const TitleMacro& m, std::ostream* os) { *os << m.name; }

const TitleMacro kTitleMacros[] = {
    {"shadow", kShadowMacro, 30},
    {"highlight", kHighlightMacro, 255},
};

uint8_t At(const Display& display, int x, int y) { return display.pixels[y * kScreenWidth + x]; }

// The word drawn on a black screen from (kX0, kY0), whose start pixels are set beforehand, the
// way the frieze's SetPixel sets them.
Display Drawn(std::string_view macro) {
  Display display;
  EnterGraphicsMode(display);
  SetPixel(display, {kX0 + 1, kY0 + 1}, kMarker);
  // Set last because the macro's moves are relative: the pen has to be at (kX0, kY0) when drawing
  // starts.
  SetPixel(display, {kX0, kY0}, kMarker);
  DrawStrokeMacro(display, macro);
  return display;
}

bool Stroked(const Display& display, int x, int y) {
  uint8_t colour = At(display, x, y);
  return colour != 0 && colour != kMarker;
}

// Both ends are inclusive, so a run from 20 to 24 is 5 wide.
struct ColumnRun {
  int first;
  int last;
  int Width() const { return last - first + 1; }
};

// Runs of screen columns that hold at least one stroke pixel: the letters.
std::vector<ColumnRun> Letters(const Display& display) {
  std::vector<ColumnRun> runs;
  bool inRun = false;
  for (int x = 0; x < kScreenWidth; ++x) {
    bool any = false;
    for (int y = 0; y < kScreenHeight; ++y) any = any || Stroked(display, x, y);
    if (any && !inRun) runs.push_back({x, x});
    // A run is open whenever this column has a stroke, because the line above has just pushed one
    // if none was, so back() is valid.
    if (any) runs.back().last = x;
    inRun = any;
  }
  return runs;
}

// The strokes after the leading colour command, and that command's count.
std::string_view StrokesOf(std::string_view macro, int& colourCount) {
  // -1 means no leading colour command; a bare 'c' without digits gives 0 instead. For "c30b" the
  // count goes 3, then 30, and the view returned starts at 'b'.
  colourCount = -1;
  if (macro.empty() || (macro[0] != 'c' && macro[0] != 'C')) return macro;
  size_t end = 1;
  int count = 0;
  while (end < macro.size() && macro[end] >= '0' && macro[end] <= '9') {
    count = count * 10 + (macro[end] - '0');
    ++end;
  }
  colourCount = count;
  return macro.substr(end);
}

class TitleStrokes : public testing::TestWithParam<TitleMacro> {};

TEST_P(TitleStrokes, DrawsOnlyInTheMacrosColour) {
  Display display = Drawn(GetParam().text);
  EXPECT_EQ(display.drawingColour, GetParam().colour);
  int stroked = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      uint8_t colour = At(display, x, y);
      if (colour == 0 || colour == kMarker) continue;
      ++stroked;
      ASSERT_EQ(colour, GetParam().colour) << x << ", " << y;
    }
  }
  EXPECT_GT(stroked, 0);
}

TEST_P(TitleStrokes, FillsABoxSevenHighAndFiftyOneWide) {
  Display display = Drawn(GetParam().text);
  // The limits start inside out, so the first stroked pixel sets all four, and a blank screen
  // fails the checks below.
  int left = kScreenWidth, right = -1, top = kScreenHeight, bottom = -1;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (!Stroked(display, x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_EQ(left, kX0);
  EXPECT_EQ(right, kX0 + 50);
  EXPECT_EQ(top, kY0);
  EXPECT_EQ(bottom, kY0 + 6);
}

TEST_P(TitleStrokes, HasNineLettersTwoToEightWideOneBlankColumnApart) {
  Display display = Drawn(GetParam().text);
  std::vector<ColumnRun> letters = Letters(display);
  ASSERT_EQ(letters.size(), 9u);
  int total = 0;
  for (size_t i = 0; i < letters.size(); ++i) {
    EXPECT_GE(letters[i].Width(), 2) << "letter " << i + 1;
    EXPECT_LE(letters[i].Width(), 8) << "letter " << i + 1;
    total += letters[i].Width();
    if (i > 0) {
      // Ends are inclusive, so one blank column means a step of 2: the first letter ends at column
      // 24 and the next starts at 26.
      EXPECT_EQ(letters[i].first, letters[i - 1].last + 2) << "before letter " << i + 1;
    }
  }
  // The 51 columns of the box less the 8 gaps between nine letters.
  EXPECT_EQ(total, 43);
}

TEST_P(TitleStrokes, LettersAreShortOnFiveRowsOrTallOnSeven) {
  Display display = Drawn(GetParam().text);
  std::vector<ColumnRun> letters = Letters(display);
  ASSERT_EQ(letters.size(), 9u);
  int tall = 0;
  int shortLetters = 0;
  for (size_t i = 0; i < letters.size(); ++i) {
    int top = kScreenHeight, bottom = -1;
    for (int x = letters[i].first; x <= letters[i].last; ++x) {
      for (int y = 0; y < kScreenHeight; ++y) {
        if (!Stroked(display, x, y)) continue;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    EXPECT_EQ(bottom, kY0 + 6) << "letter " << i + 1;
    // With the shared bottom row 26, a top of 20 makes seven rows and a top of 22 makes five.
    EXPECT_TRUE(top == kY0 || top == kY0 + 2) << "letter " << i + 1 << " top " << top;
    tall += top == kY0;
    shortLetters += top == kY0 + 2;
  }
  EXPECT_GE(tall, 1);
  EXPECT_GE(shortLetters, 1);
}

TEST_P(TitleStrokes, LeavesBothStartPixelsAsTheyWere) {
  Display display = Drawn(GetParam().text);
  EXPECT_EQ(At(display, kX0, kY0), kMarker);
  EXPECT_EQ(At(display, kX0 + 1, kY0 + 1), kMarker);
}

TEST_P(TitleStrokes, EndsThePen52PixelsRightOfTheStart) {
  Display display = Drawn(GetParam().text);
  // The last stroked column is kX0 + 50, so the pen rests past one blank column, where a further
  // letter would begin.
  EXPECT_EQ(display.current, (Point{kX0 + 52, kY0}));
}

TEST_P(TitleStrokes, UsesOnlyLowerCaseMovesAndFlagsWithCountsOneToSix) {
  int colourCount = 0;
  std::string_view strokes = StrokesOf(GetParam().text, colourCount);
  EXPECT_EQ(colourCount, GetParam().colour);
  ASSERT_FALSE(strokes.empty());
  // The first command after the colour is a blank move away from the start point.
  EXPECT_EQ(strokes[0], 'b');
  ASSERT_GE(strokes.size(), 2u);
  EXPECT_NE(std::string_view("udlrefgh").find(strokes[1]), std::string_view::npos);

  for (size_t i = 0; i < strokes.size(); ++i) {
    char c = strokes[i];
    // These two take no count: a digit after one reaches the next pass as a command and fails the
    // lookup there.
    if (c == 'b' || c == 'n') continue;
    ASSERT_NE(std::string_view("udlrefgh").find(c), std::string_view::npos)
        << "'" << c << "' at " << i;
    if (i + 1 < strokes.size() && strokes[i + 1] >= '0' && strokes[i + 1] <= '9') {
      // Steps over the count so that the next pass starts on a command. "r6" passes, while "r12"
      // fails on the digit after the 1.
      ++i;
      ASSERT_TRUE(strokes[i] >= '1' && strokes[i] <= '6') << "count at " << i;
      ASSERT_TRUE(i + 1 == strokes.size() || strokes[i + 1] < '0' || strokes[i + 1] > '9')
          << "a count of two digits at " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothCopies, TitleStrokes, testing::ValuesIn(kTitleMacros),
                         [](const testing::TestParamInfo<TitleMacro>& info) {
                           return std::string(info.param.name);
                         });

TEST(TitleStrokesPair, BothMacrosCarryTheSameStrokes) {
  int shadowColour = 0;
  int highlightColour = 0;
  EXPECT_EQ(StrokesOf(kShadowMacro, shadowColour), StrokesOf(kHighlightMacro, highlightColour));
  EXPECT_EQ(shadowColour, 30);
  EXPECT_EQ(highlightColour, 255);

  Display shadow = Drawn(kShadowMacro);
  Display highlight = Drawn(kHighlightMacro);
  for (int i = 0; i < kScreenBytes; ++i) {
    // Compares where each macro painted, not the colours: background and marker pixels are false
    // on both sides.
    ASSERT_EQ(shadow.pixels[i] == 30, highlight.pixels[i] == 255) << "pixel " << i;
  }
}

TEST(TitleStrokesPair, TheHighlightOneUpAndLeftSparesTheShadowsStartPixel) {
  Display display;
  EnterGraphicsMode(display);
  // Each SetPixel comes right before its macro because it also places the pen. The shadow starts
  // at (21, 21) and the highlight at (20, 20), so the highlight's strokes pass close around the
  // shadow's start pixel, which must keep its colour.
  SetPixel(display, {kX0 + 1, kY0 + 1}, kMarker);
  DrawStrokeMacro(display, kShadowMacro);
  SetPixel(display, {kX0, kY0}, kMarker);
  DrawStrokeMacro(display, kHighlightMacro);
  EXPECT_EQ(At(display, kX0 + 1, kY0 + 1), kMarker);
  EXPECT_EQ(At(display, kX0, kY0), kMarker);
}

TEST(TitleStrokesPicture, ReadsCascadium) {
  // A tall initial C and eight small capitals.
  constexpr std::string_view kPicture[] = {
      ".####..............................................",
      "#..................................................",
      "#.......#....####..####...#...####..###.#...#.#...#",
      "#......#.#..#.....#......#.#..#...#..#..#...#.##.##",
      "#.....#...#..###..#.....#...#.#...#..#..#...#.#.#.#",
      "#.....#####.....#.#.....#####.#...#..#..#...#.#...#",
      ".####.#...#.####...####.#...#.####..###..###..#...#",
  };
  Display display = Drawn(kHighlightMacro);
  for (int r = 0; r < 7; ++r) {
    std::string row;
    // The start pixels hold the marker colour, so they read as '.' here, like the background.
    for (int c = 0; c < 51; ++c) row += Stroked(display, kX0 + c, kY0 + r) ? '#' : '.';
    EXPECT_EQ(row, kPicture[r]) << "row " << r;
  }
}

}  // namespace
}  // namespace cascadium
