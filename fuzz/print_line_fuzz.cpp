// SPDX-License-Identifier: MIT
// PrintLine on any text from any cursor, over the graphics screen and on the text screen.
// Input: the screen (0 graphics, 1 the 40-column text screen, 2 the 80-column one, 3 a text
// screen of any width), that width, the cursor row and column (signed bytes, so cursors off the
// grid occur), the colour, then up to eight texts separated by NUL bytes, printed in turn.
//
// From a cursor inside the grid each line is checked against the printing rules, cell by cell;
// from anywhere, nothing outside the grid may change and the cursor must end inside it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "platform/display.h"
#include "platform/font.h"
#include "platform/text.h"

namespace cascadium::fuzz {
namespace {

constexpr int kCell = 8;
constexpr int kScrollingRows = 24;

int RowWidth(const Display& display) {
  return display.mode == DisplayMode::kGraphics ? kScreenWidth / kCell : display.text.columns;
}

void PutCharacter(Display& screen, int row, int column, uint8_t code) {
  if (screen.mode != DisplayMode::kGraphics) {
    screen.text.cells[(row - 1) * kTextMaxColumns + column - 1] = {code, screen.text.attribute};
    return;
  }
  const GlyphRows& glyph = Glyph(code);
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < kCell; ++x) {
      bool lit = (glyph[y] >> (7 - x)) & 1;
      screen.pixels[((row - 1) * kCell + y) * kScreenWidth + (column - 1) * kCell + x] =
          lit ? screen.text.textColour : 0;
    }
  }
}

// Rows 1 to 24 move up by one; row 24 becomes blank, row 25 stays.
void Scroll(Display& screen) {
  if (screen.mode == DisplayMode::kGraphics) {
    const int rowBytes = kCell * kScreenWidth;
    std::memmove(screen.pixels.data(), screen.pixels.data() + rowBytes,
                 (kScrollingRows - 1) * rowBytes);
    std::memset(screen.pixels.data() + (kScrollingRows - 1) * rowBytes, 0, rowBytes);
    return;
  }
  auto cells = screen.text.cells.begin();
  std::copy(cells + kTextMaxColumns, cells + kScrollingRows * kTextMaxColumns, cells);
  std::fill(cells + (kScrollingRows - 1) * kTextMaxColumns,
            cells + kScrollingRows * kTextMaxColumns, TextCell{' ', 0x07});
}

void LineBreak(Display& screen) {
  screen.text.column = 1;
  if (screen.text.row >= kScrollingRows) {
    Scroll(screen);
    screen.text.row = kScrollingRows;
  } else {
    ++screen.text.row;
  }
}

void PrintByTheRules(Display& screen, std::string_view text) {
  const int width = RowWidth(screen);
  TextState& cursor = screen.text;
  if (static_cast<int>(text.size()) > width - cursor.column + 1 && cursor.column != 1) {
    LineBreak(screen);
  }
  for (char c : text) {
    if (cursor.column > width) LineBreak(screen);
    PutCharacter(screen, cursor.row, cursor.column, static_cast<uint8_t>(c));
    ++cursor.column;
  }
  LineBreak(screen);
}

// Over the graphics screen only pixels may change, on the text screen only cells. Cells beyond
// the row width belong to no screen (a 40-column screen uses the first 40 of each row), so
// scrolling may carry them along.
bool SameOutsideTheGrid(const Display& a, const Display& b) {
  if (a.mode != b.mode || a.current != b.current || a.drawingColour != b.drawingColour ||
      a.dac.entries != b.dac.entries || a.text.columns != b.text.columns ||
      a.text.textColour != b.text.textColour || a.text.attribute != b.text.attribute ||
      a.portTrace != b.portTrace) {
    return false;
  }
  return a.mode == DisplayMode::kGraphics ? a.text.cells == b.text.cells : a.pixels == b.pixels;
}

}  // namespace
}  // namespace cascadium::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cascadium;
  using namespace cascadium::fuzz;
  FuzzInput input(data, size);
  auto screen = std::make_unique<Display>();
  uint8_t kind = input.Byte() % 4;
  uint8_t width = input.Byte();
  int row = static_cast<int8_t>(input.Byte());
  int column = static_cast<int8_t>(input.Byte());
  uint8_t colour = input.Byte();

  EnterGraphicsMode(*screen);
  if (kind >= 1) EnterTextMode(*screen);
  if (kind == 2) SetTextWidth(*screen, 80);
  if (kind == 3) screen->text.columns = static_cast<int8_t>(width);
  // Patterns, so that a cell written or left out shows whatever it holds.
  static const Display patterned = [] {
    Display d;
    for (int i = 0; i < kScreenBytes; ++i) d.pixels[i] = static_cast<uint8_t>(i * 13 + i / 320);
    for (int i = 0; i < kTextRows * kTextMaxColumns; ++i) {
      d.text.cells[i] = {static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(i)};
    }
    return d;
  }();
  screen->pixels = patterned.pixels;
  screen->text.cells = patterned.text.cells;
  if (screen->mode == DisplayMode::kGraphics) {
    SetColours(*screen, colour);
  } else {
    SetColours(*screen, colour & 31, colour >> 5);
  }
  screen->text.row = row;
  screen->text.column = column;

  const int gridWidth = RowWidth(*screen);
  bool onTheGrid = row >= 1 && row <= kTextRows && column >= 1 && column <= gridWidth &&
                   (gridWidth == 40 || gridWidth == 80);
  auto expected = std::make_unique<Display>(*screen);

  std::string_view texts = input.Rest();
  for (int line = 0; line < 8 && !texts.empty(); ++line) {
    std::string_view::size_type end = texts.find('\0');
    std::string_view text = texts.substr(0, end);
    texts = end == std::string_view::npos ? std::string_view{} : texts.substr(end + 1);

    Display before = *screen;
    PrintLine(*screen, text);
    Require(screen->text.column == 1, "a line ends with the cursor in column 1");
    Require(screen->text.row >= 2 && screen->text.row <= 24, "the line break ends on row 2 to 24");
    Require(SameOutsideTheGrid(before, *screen), "nothing outside the grid changes");
    if (onTheGrid) {
      PrintByTheRules(*expected, text);
      Require(screen->text.row == expected->text.row, "the cursor row follows the rules");
      Require(screen->pixels == expected->pixels, "the cells printed are those of the rules");
      Require(screen->text.cells == expected->text.cells, "the text cells are those of the rules");
    }
  }
  return 0;
}
