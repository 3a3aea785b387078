// SPDX-License-Identifier: MIT
#include "platform/text.h"

#include <algorithm>
#include <cstring>

#include "platform/font.h"

namespace cascadium {
namespace {

inline constexpr int kGraphicsTextColumns = kScreenWidth / 8;  // 40 cells of 8 pixels
inline constexpr int kCellPixels = 8;
inline constexpr int kScrollRows = 24;  // rows 1 to 24 scroll; row 25 stays put
inline constexpr TextCell kBlankCell{' ', 0x07};

bool InGraphics(const Display& display) { return display.mode == DisplayMode::kGraphics; }

// The row width PrintLine wraps at. Over the graphics screen it is the grid's 40 columns
// whatever the text state says, so a cell can never lie beyond the right edge.
int RowWidth(const Display& display) {
  if (InGraphics(display)) return kGraphicsTextColumns;
  return std::clamp(display.text.columns, 1, kTextMaxColumns);
}

void BlankTextScreen(Display& display) { display.text.cells.fill(kBlankCell); }

void WriteGlyph(Display& display, int row, int column, uint8_t code) {
  const GlyphRows& glyph = Glyph(code);
  const int left = (column - 1) * kCellPixels;
  const int top = (row - 1) * kCellPixels;
  for (int r = 0; r < kCellPixels; ++r) {
    uint8_t* line = &display.pixels[(top + r) * kScreenWidth + left];
    for (int c = 0; c < kCellPixels; ++c) {
      line[c] = (glyph[r] & (0x80 >> c)) ? display.text.textColour : 0;
    }
  }
}

void WriteCharacter(Display& display, char character) {
  TextState& text = display.text;
  auto code = static_cast<uint8_t>(character);
  if (InGraphics(display)) {
    WriteGlyph(display, text.row, text.column, code);
  } else {
    TextCellAt(display, text.row, text.column) = TextCell{code, text.attribute};
  }
}

void ScrollUp(Display& display) {
  if (InGraphics(display)) {
    constexpr int kRowBytes = kCellPixels * kScreenWidth;
    uint8_t* first = display.pixels.data();
    std::memmove(first, first + kRowBytes, (kScrollRows - 1) * kRowBytes);
    std::memset(first + (kScrollRows - 1) * kRowBytes, 0, kRowBytes);
  } else {
    auto first = display.text.cells.begin();
    std::copy(first + kTextMaxColumns, first + kScrollRows * kTextMaxColumns, first);
    std::fill(first + (kScrollRows - 1) * kTextMaxColumns, first + kScrollRows * kTextMaxColumns,
              kBlankCell);
  }
}

void LineBreak(Display& display) {
  TextState& text = display.text;
  text.column = 1;
  if (text.row >= kScrollRows) {
    ScrollUp(display);
    text.row = kScrollRows;
  } else {
    ++text.row;
  }
}

}  // namespace

void EnterTextMode(Display& display) {
  // The text screen keeps the column count of the grid being left: the graphics grid has 40.
  int columns = InGraphics(display) ? kGraphicsTextColumns : display.text.columns;
  if (columns != kGraphicsTextColumns && columns != kTextMaxColumns) columns = kGraphicsTextColumns;
  display.mode = DisplayMode::kText;
  display.text.columns = columns;
  BlankTextScreen(display);
  display.text.row = 1;
  display.text.column = 1;
  display.text.attribute = kBlankCell.attribute;
}

void SetTextWidth(Display& display, int columns) {
  columns = std::clamp(columns, 1, kTextMaxColumns);
  if (display.mode == DisplayMode::kText && display.text.columns == columns) return;
  display.mode = DisplayMode::kText;
  display.text.columns = columns;
  BlankTextScreen(display);
  display.text.row = 1;
  display.text.column = 1;
}

void SetTextCursor(Display& display, int row, int column) {
  display.text.row = std::clamp(row, 1, kTextRows);
  display.text.column = std::clamp(column, 1, RowWidth(display));
}

void SetColours(Display& display, int foreground) {
  if (InGraphics(display)) {
    display.text.textColour = static_cast<uint8_t>(foreground & 0xFF);
    display.drawingColour = display.text.textColour;
    return;
  }
  // On the text screen a lone foreground keeps the background already set.
  SetColours(display, foreground, display.text.attribute >> 4);
}

void SetColours(Display& display, int foreground, int background) {
  if (InGraphics(display)) {
    SetColours(display, foreground);
    return;
  }
  // & 15 and & 7 are the remainders mod 16 and 8, also for negative arguments.
  int attribute = (background & 7) * 16 + (foreground & 15) + (foreground >= 16 ? 128 : 0);
  display.text.attribute = static_cast<uint8_t>(attribute);
}

void PrintLine(Display& display, std::string_view text) {
  TextState& state = display.text;
  const int width = RowWidth(display);
  // A cursor placed outside the grid is brought back into it; one column past the row is a
  // legal place, where the last PrintLine of a full row can leave it.
  state.row = std::clamp(state.row, 1, kTextRows);
  state.column = std::clamp(state.column, 1, width + 1);

  const auto room = static_cast<size_t>(width - state.column + 1);
  if (text.size() > room && state.column != 1) LineBreak(display);
  for (char character : text) {
    if (state.column > width) LineBreak(display);
    WriteCharacter(display, character);
    ++state.column;
  }
  LineBreak(display);
}

}  // namespace cascadium
