// SPDX-License-Identifier: MIT
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/display.h"
#include "platform/font.h"

namespace cascadium {
namespace {

constexpr uint8_t kBackground = 9;  // pre-fills the graphics screen to show which pixels change

Display GraphicsScreen() {
  Display display;
  EnterGraphicsMode(display);
  display.pixels.fill(kBackground);
  return display;
}

Display TextScreen80() {
  Display display;
  EnterGraphicsMode(display);
  EnterTextMode(display);
  SetTextWidth(display, 80);
  return display;
}

uint8_t PixelAt(const Display& display, int x, int y) {
  return display.pixels[y * kScreenWidth + x];
}

// True when the cell shows `code` exactly: glyph pixels in `colour`, all others 0.
testing::AssertionResult CellShows(const Display& display, int row, int column, char code,
                                   uint8_t colour) {
  const GlyphRows& glyph = Glyph(static_cast<uint8_t>(code));
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      int x = (column - 1) * 8 + c;
      int y = (row - 1) * 8 + r;
      uint8_t expected = (glyph[r] >> (7 - c)) & 1 ? colour : 0;
      if (PixelAt(display, x, y) != expected) {
        return testing::AssertionFailure()
               << "cell (" << row << ", " << column << ") pixel (" << x << ", " << y << ") is "
               << int{PixelAt(display, x, y)} << ", not " << int{expected} << " of '" << code
               << "'";
      }
    }
  }
  return testing::AssertionSuccess();
}

// The characters of one text-screen row, columns 1 to `columns`.
std::string RowText(const Display& display, int row, int columns = kTextMaxColumns) {
  std::string text;
  for (int c = 1; c <= columns; ++c) text += static_cast<char>(TextCellAt(display, row, c).character);
  return text;
}

std::string Pattern(int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

void ExpectCursor(const Display& display, int row, int column) {
  EXPECT_EQ(display.text.row, row);
  EXPECT_EQ(display.text.column, column);
}

// ---- Over the graphics screen ----

TEST(GraphicsText, PrintLineRewritesExactlyTheCellsOfItsText) {
  Display display = GraphicsScreen();
  SetColours(display, 255);
  SetTextCursor(display, 21, 5);
  const std::string text = "500 Particles  ";
  PrintLine(display, text);

  for (int i = 0; i < 15; ++i) EXPECT_TRUE(CellShows(display, 21, 5 + i, text[i], 255));
  // Everything outside x 32..151, y 160..167 is as it was.
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      bool inside = x >= 32 && x <= 151 && y >= 160 && y <= 167;
      if (!inside) {
        ASSERT_EQ(PixelAt(display, x, y), kBackground) << x << ", " << y;
      }
    }
  }
  ExpectCursor(display, 22, 1);
}

TEST(GraphicsText, ABlankClearsItsCellWhateverTheTextColour) {
  for (int colour : {0, 15, 200, 255}) {
    Display display = GraphicsScreen();
    SetColours(display, colour);
    SetTextCursor(display, 3, 7);
    PrintLine(display, " ");
    for (int y = 16; y < 24; ++y) {
      for (int x = 48; x < 56; ++x) ASSERT_EQ(PixelAt(display, x, y), 0) << colour;
    }
    EXPECT_EQ(PixelAt(display, 47, 16), kBackground);
    EXPECT_EQ(PixelAt(display, 56, 23), kBackground);
  }
}

TEST(GraphicsText, SetColoursSetsTheTextAndDrawingColour) {
  Display display = GraphicsScreen();
  SetColours(display, 30);
  EXPECT_EQ(display.text.textColour, 30);
  EXPECT_EQ(display.drawingColour, 30);
  SetColours(display, 256 + 7);  // a palette index is one byte
  EXPECT_EQ(display.text.textColour, 7);
  SetTextCursor(display, 1, 1);
  PrintLine(display, "H");
  EXPECT_TRUE(CellShows(display, 1, 1, 'H', 7));
}

TEST(GraphicsText, TheLastColumnIsFortyAndAFullRowBreaksOnce) {
  Display display = GraphicsScreen();
  SetTextCursor(display, 2, 1);
  PrintLine(display, Pattern(40));
  EXPECT_TRUE(CellShows(display, 2, 40, Pattern(40)[39], 15));
  ExpectCursor(display, 3, 1);
  PrintLine(display, "X");
  EXPECT_TRUE(CellShows(display, 3, 1, 'X', 15));
  ExpectCursor(display, 4, 1);
}

TEST(GraphicsText, ALongTextWrapsAtTheFortiethColumn) {
  Display display = GraphicsScreen();
  SetTextCursor(display, 5, 1);
  const std::string text = Pattern(45);
  PrintLine(display, text);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(CellShows(display, 5, 1 + i, text[i], 15));
  for (int i = 40; i < 45; ++i) ASSERT_TRUE(CellShows(display, 6, i - 39, text[i], 15));
  EXPECT_EQ(PixelAt(display, 5 * 8, 5 * 8), kBackground);  // row 6, column 6 untouched
  ExpectCursor(display, 7, 1);
}

TEST(GraphicsText, SetTextCursorKeepsTheCursorOnTheGrid) {
  Display display = GraphicsScreen();
  SetTextCursor(display, 0, 0);
  ExpectCursor(display, 1, 1);
  SetTextCursor(display, 30, 50);
  ExpectCursor(display, 25, 40);
  SetTextCursor(display, -5, 41);
  ExpectCursor(display, 1, 40);
}

TEST(GraphicsText, ACursorOutsideTheGridIsBroughtBackBeforePrinting) {
  Display display = GraphicsScreen();
  display.text.row = 99;
  display.text.column = -3;
  PrintLine(display, "AB");
  // Printed on row 25, then the line break on row 25 scrolled rows 1 to 24.
  EXPECT_TRUE(CellShows(display, 25, 1, 'A', 15));
  EXPECT_TRUE(CellShows(display, 25, 2, 'B', 15));
  ExpectCursor(display, 24, 1);

  display.text.row = 3;
  display.text.column = 400;
  PrintLine(display, "C");
  EXPECT_TRUE(CellShows(display, 4, 1, 'C', 15));
}

TEST(GraphicsText, ALineBreakOnRow24ScrollsTheUpper24RowsOfPixels) {
  Display display = GraphicsScreen();
  for (int row = 1; row <= 24; ++row) {
    SetTextCursor(display, row, 1);
    PrintLine(display, std::string(1, static_cast<char>('A' + row - 1)));
  }
  // The line break after row 24 scrolled once: 'B' sits on row 1, row 24 is blank.
  EXPECT_TRUE(CellShows(display, 1, 1, 'B', 15));
  EXPECT_TRUE(CellShows(display, 23, 1, 'X', 15));
  EXPECT_TRUE(CellShows(display, 24, 1, ' ', 15));
  ExpectCursor(display, 24, 1);
  // The whole strip of 24 rows moved, beyond the printed cells too; row 25 stayed put.
  EXPECT_EQ(PixelAt(display, 200, 0), kBackground);
  EXPECT_EQ(PixelAt(display, 200, 190), 0);
  EXPECT_EQ(PixelAt(display, 200, 192), kBackground);

  PrintLine(display, "Z");
  EXPECT_TRUE(CellShows(display, 1, 1, 'C', 15));
  EXPECT_TRUE(CellShows(display, 22, 1, 'X', 15));
  EXPECT_TRUE(CellShows(display, 23, 1, 'Z', 15));
  ExpectCursor(display, 24, 1);

  // A line break on row 25 scrolls the same rows and leaves row 25 as printed.
  SetTextCursor(display, 25, 1);
  PrintLine(display, "Y");
  EXPECT_TRUE(CellShows(display, 25, 1, 'Y', 15));
  EXPECT_TRUE(CellShows(display, 22, 1, 'Z', 15));
  EXPECT_TRUE(CellShows(display, 1, 1, 'D', 15));
  ExpectCursor(display, 24, 1);
}

TEST(GraphicsText, PrintingNeverReachesPastTheScreen) {
  // A row width of 80 left in the text state must not push cells off the 40-column grid.
  Display display = GraphicsScreen();
  display.text.columns = 80;
  SetTextCursor(display, 25, 40);
  PrintLine(display, Pattern(1000));
  EXPECT_GE(display.text.row, 1);
  EXPECT_LE(display.text.row, 25);
  EXPECT_EQ(display.text.column, 1);
  // 1000 characters from column 40: the first breaks to a fresh row, then 25 full rows; the
  // last of them ends on row 23 after the final break scrolled it.
  const std::string text = Pattern(1000);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(CellShows(display, 23, 1 + i, text[960 + i], 15));
}

// ---- The text screen ----

TEST(TextScreen, EnterTextModeGivesABlankFortyColumnScreen) {
  Display display;
  EnterGraphicsMode(display);
  display.text.cells.fill(TextCell{'x', 0x4E});
  SetTextCursor(display, 12, 30);
  EnterTextMode(display);
  EXPECT_EQ(display.mode, DisplayMode::kText);
  EXPECT_EQ(display.text.columns, 40);
  ExpectCursor(display, 1, 1);
  EXPECT_EQ(display.text.attribute, 0x07);
  for (const TextCell& cell : display.text.cells) ASSERT_EQ(cell, (TextCell{' ', 0x07}));
}

TEST(TextScreen, OnlySetTextWidth80GivesEightyColumns) {
  Display display;
  EnterGraphicsMode(display);
  EnterTextMode(display);
  SetTextCursor(display, 4, 3);
  PrintLine(display, "forty");
  SetTextWidth(display, 80);
  EXPECT_EQ(display.text.columns, 80);
  ExpectCursor(display, 1, 1);
  EXPECT_EQ(TextCellAt(display, 4, 3), (TextCell{' ', 0x07}));

  // A second switch to the width it already has changes nothing.
  SetTextCursor(display, 6, 9);
  PrintLine(display, "kept");
  SetTextWidth(display, 80);
  ExpectCursor(display, 7, 1);
  EXPECT_EQ(RowText(display, 6).substr(8, 4), "kept");
}

TEST(TextScreen, FortyColumnRowsUseTheFirstFortyCellsOfEachRow) {
  Display display;
  EnterGraphicsMode(display);
  EnterTextMode(display);
  const std::string text = Pattern(45);
  PrintLine(display, text);
  EXPECT_EQ(RowText(display, 1, 40), text.substr(0, 40));
  EXPECT_EQ(RowText(display, 1).substr(40), std::string(40, ' '));
  EXPECT_EQ(RowText(display, 2, 5), text.substr(40));
  ExpectCursor(display, 3, 1);
}

struct AttributeCase {
  int foreground;
  int background;
  uint8_t attribute;
};

class TextAttributes : public testing::TestWithParam<AttributeCase> {};

TEST_P(TextAttributes, AttributeIsBackgroundTimesSixteenPlusForegroundAndBlink) {
  const AttributeCase& c = GetParam();
  Display display = TextScreen80();
  SetColours(display, c.foreground, c.background);
  EXPECT_EQ(display.text.attribute, c.attribute);
  PrintLine(display, "A");
  EXPECT_EQ(TextCellAt(display, 1, 1), (TextCell{'A', c.attribute}));
}

const AttributeCase kAttributeCases[] = {
    {14, 1, 0x1E},  // the exit screen's title bar: yellow on blue
    {15, 0, 0x0F},  {7, 0, 0x07},   {0, 0, 0x00},   {0, 7, 0x70},
    {16, 0, 0x80},  // 16 and up blink
    {30, 1, 0x9E},  {31, 7, 0xFF},
    {15, 8, 0x0F},  // the background is taken mod 8: no bright backgrounds
    {12, 15, 0x7C},
};
INSTANTIATE_TEST_SUITE_P(Colours, TextAttributes, testing::ValuesIn(kAttributeCases),
                         [](const auto& info) {
                           return "Fg" + std::to_string(info.param.foreground) + "Bg" +
                                  std::to_string(info.param.background);
                         });

TEST(TextScreen, AttributeAppliesToWhatIsPrintedNext) {
  Display display = TextScreen80();
  SetColours(display, 14, 1);
  PrintLine(display, "AB");
  SetColours(display, 7, 0);
  PrintLine(display, "C");
  EXPECT_EQ(TextCellAt(display, 1, 1), (TextCell{'A', 0x1E}));
  EXPECT_EQ(TextCellAt(display, 1, 2), (TextCell{'B', 0x1E}));
  EXPECT_EQ(TextCellAt(display, 1, 3), (TextCell{' ', 0x07}));
  EXPECT_EQ(TextCellAt(display, 2, 1), (TextCell{'C', 0x07}));
}

TEST(TextScreen, EightyCharactersFillTheRowWithNoEmptyRowAfter) {
  Display display = TextScreen80();
  SetColours(display, 14, 1);
  const std::string title = " CASCADIUM v.1.4" + std::string(64, ' ');
  PrintLine(display, title);
  ExpectCursor(display, 2, 1);
  PrintLine(display, "");
  ExpectCursor(display, 3, 1);
  SetColours(display, 15, 0);
  PrintLine(display, "(c) line");

  EXPECT_EQ(RowText(display, 1), title);
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(TextCellAt(display, 1, c).attribute, 0x1E) << c;
  EXPECT_EQ(RowText(display, 2), std::string(80, ' '));
  EXPECT_EQ(TextCellAt(display, 2, 1).attribute, 0x07);  // an empty text paints nothing
  EXPECT_EQ(RowText(display, 3, 8), "(c) line");
  ExpectCursor(display, 4, 1);
}

struct WrapCase {
  int column;      // where the cursor starts, on row 10
  int length;      // of the printed text
  int firstRow;    // where its first character lands
  int firstColumn;
  int endRow;      // the cursor afterwards (always column 1)
};

class TextWrapping : public testing::TestWithParam<WrapCase> {};

TEST_P(TextWrapping, ATextThatDoesNotFitStartsOnAFreshRow) {
  const WrapCase& c = GetParam();
  Display display = TextScreen80();
  SetTextCursor(display, 10, c.column);
  const std::string text = Pattern(c.length);
  PrintLine(display, text);
  if (c.length > 0) {
    EXPECT_EQ(TextCellAt(display, c.firstRow, c.firstColumn).character, 'A');
  }
  // Every character sits at the cell after its predecessor, wrapping at column 80.
  int row = c.firstRow;
  int column = c.firstColumn;
  for (int i = 0; i < c.length; ++i) {
    if (column > 80) {
      ++row;
      column = 1;
    }
    ASSERT_EQ(TextCellAt(display, row, column).character, text[i]) << i;
    ++column;
  }
  ExpectCursor(display, c.endRow, 1);
}

const WrapCase kWrapCases[] = {
    {71, 10, 10, 71, 11},   // exactly the room left: stays on the row
    {71, 11, 11, 1, 12},    // one more: the whole text moves to the next row
    {1, 80, 10, 1, 11},     // a full row from column 1
    {1, 81, 10, 1, 12},     // one over: wraps, no break first
    {1, 200, 10, 1, 13},
    {40, 200, 11, 1, 14},   // long text not at column 1: break, then wrap
    {80, 1, 10, 80, 11},    // the last cell of the row
    {5, 0, 10, 5, 11},      // an empty text only breaks the line
};
INSTANTIATE_TEST_SUITE_P(Rows, TextWrapping, testing::ValuesIn(kWrapCases),
                         [](const auto& info) {
                           return "Column" + std::to_string(info.param.column) + "Length" +
                                  std::to_string(info.param.length);
                         });

TEST(TextScreen, ALineBreakOnRow24ScrollsRowsOneTo24) {
  Display display = TextScreen80();
  for (int row = 1; row <= 24; ++row) {
    SetTextCursor(display, row, 1);
    SetColours(display, row % 16, 0);
    PrintLine(display, "row " + std::to_string(row));
  }
  EXPECT_EQ(RowText(display, 1, 5), "row 2");
  EXPECT_EQ(TextCellAt(display, 1, 1).attribute, 2);
  EXPECT_EQ(RowText(display, 23, 6), "row 24");
  EXPECT_EQ(RowText(display, 24), std::string(80, ' '));
  EXPECT_EQ(TextCellAt(display, 24, 1).attribute, 0x07);
  ExpectCursor(display, 24, 1);

  SetTextCursor(display, 25, 1);
  PrintLine(display, "row 25");
  EXPECT_EQ(RowText(display, 25, 6), "row 25");
  EXPECT_EQ(RowText(display, 22, 6), "row 24");
  EXPECT_EQ(RowText(display, 1, 5), "row 3");
  ExpectCursor(display, 24, 1);
}

TEST(TextScreen, AVeryLongTextEndsInsideTheScreen) {
  Display display = TextScreen80();
  const std::string text = Pattern(10000);  // 125 full rows
  PrintLine(display, text);
  EXPECT_EQ(RowText(display, 23), text.substr(9920));
  EXPECT_EQ(RowText(display, 22), text.substr(9840, 80));
  EXPECT_EQ(RowText(display, 24), std::string(80, ' '));
  ExpectCursor(display, 24, 1);
}

TEST(TextScreen, SetTextCursorKeepsTheCursorOnTheEightyColumnGrid) {
  Display display = TextScreen80();
  SetTextCursor(display, 26, 81);
  ExpectCursor(display, 25, 80);
  SetTextCursor(display, 0, -1);
  ExpectCursor(display, 1, 1);
}

}  // namespace
}  // namespace cascadium
