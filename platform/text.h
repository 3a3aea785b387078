// SPDX-License-Identifier: MIT
// Text output: the 40 x 25 grid of 8 x 8 cells over the graphics screen, and the 80 x 25 text
// screen of character and attribute cells shown at exit. Rows and columns count from 1.
#pragma once

#include <string_view>

#include "platform/display.h"

namespace cascadium {

// Leaves the graphics mode for colour text with the grid's 40 columns: blank, cursor at 1, 1.
void EnterTextMode(Display& display);
// Switches the text screen to `columns` columns (blank, cursor 1, 1) unless it already has them.
void SetTextWidth(Display& display, int columns);
void SetTextCursor(Display& display, int row, int column);
// Graphics mode: the text colour (a palette index).
void SetColours(Display& display, int foreground);
// Text mode: the attribute of what is printed next.
void SetColours(Display& display, int foreground, int background);
// Prints the text at the cursor, then a line break.
void PrintLine(Display& display, std::string_view text);

// The cell at (row, column) of the text screen, both counted from 1.
inline int TextCellIndex(int row, int column) { return (row - 1) * kTextMaxColumns + (column - 1); }
inline const TextCell& TextCellAt(const Display& display, int row, int column) {
  return display.text.cells[TextCellIndex(row, column)];
}
inline TextCell& TextCellAt(Display& display, int row, int column) {
  return display.text.cells[TextCellIndex(row, column)];
}

}  // namespace cascadium
