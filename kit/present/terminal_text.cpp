// SPDX-License-Identifier: MIT
#include "kit/present/terminal_text.h"

#include <algorithm>
#include <array>

namespace cascadium {
namespace {

// The PC's colour order (black, blue, green, cyan, red, magenta, brown, light grey) in ANSI's
// (black, red, green, yellow, blue, magenta, cyan, white); brown is ANSI's dark yellow.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t kBlinkBit = 0x80;
// Light grey on black, the text screen's own colours: what a terminal shows by default.
constexpr uint8_t kDefaultAttribute = 0x07;

int Foreground(uint8_t attribute) {
  return attribute & 0x0F;
}
int Background(uint8_t attribute) {
  return (attribute >> 4) & 0x07;
}

// What a terminal shows for a cell's character: the demo prints only ASCII, and a code outside
// it is marked rather than sent as a byte the terminal would take for something else.
char TerminalCharacter(uint8_t character) {
  if (character == 0) return ' ';
  return character >= 32 && character <= 126 ? static_cast<char>(character) : '?';
}

bool IsBlank(uint8_t character) {
  return character == ' ' || character == 0;
}

// A cell a reader would see: a mark, or a background other than black.
bool Visible(const TextCell& cell, TextOutput output) {
  if (!IsBlank(cell.character)) return true;
  return output == TextOutput::kTerminal && Background(cell.attribute) != 0;
}

int ScreenColumns(const TextState& text) {
  return std::clamp(text.columns, 1, kTextMaxColumns);
}

const TextCell* RowCells(const TextState& text, int row) {
  return text.cells.data() + (row - 1) * kTextMaxColumns;
}

// The number of cells of a row up to and including its last visible one.
int UsedLength(const TextState& text, int row, TextOutput output) {
  const TextCell* cells = RowCells(text, row);
  int length = ScreenColumns(text);
  while (length > 0 && !Visible(cells[length - 1], output)) --length;
  return length;
}

void AppendColours(std::string& out, uint8_t attribute) {
  int fg = Foreground(attribute);
  int fgCode = fg < 8 ? 30 + kAnsiColour[fg] : 90 + kAnsiColour[fg - 8];
  int bgCode = 40 + kAnsiColour[Background(attribute)];
  out += "\x1b[0;";
  if (attribute & kBlinkBit) out += "5;";
  out += std::to_string(fgCode);
  out += ';';
  out += std::to_string(bgCode);
  out += 'm';
}

}  // namespace

std::string RenderTextScreen(const TextState& text, TextOutput output) {
  int lastRow = 0;
  for (int row = 1; row <= kTextRows; ++row) {
    // Blanks on a coloured background hold something even in plain text: the title bar's row
    // is printed as a line of its own whichever way it is shown.
    if (UsedLength(text, row, TextOutput::kTerminal) > 0) lastRow = row;
  }
  std::string out;
  // Whatever stands where the cursor is (the ^C a terminal echoes for Ctrl+C) goes first, so
  // the title bar starts at the first column.
  if (output == TextOutput::kTerminal) out += "\r\x1b[K";
  for (int row = 1; row <= lastRow; ++row) {
    const TextCell* cells = RowCells(text, row);
    const int length = UsedLength(text, row, output);
    // Each row starts in the terminal's own colours, which stand for the default pair: on a
    // light terminal its text is dark on light, not in a black box.
    uint8_t current = kDefaultAttribute;
    for (int i = 0; i < length; ++i) {
      if (output == TextOutput::kTerminal && cells[i].attribute != current) {
        if (cells[i].attribute == kDefaultAttribute) {
          out += "\x1b[0m";
        } else {
          AppendColours(out, cells[i].attribute);
        }
        current = cells[i].attribute;
      }
      out += TerminalCharacter(cells[i].character);
    }
    // Reset before the break, so a terminal that scrolls does not paint the new line blue.
    if (current != kDefaultAttribute) out += "\x1b[0m";
    out += '\n';
  }
  if (output == TextOutput::kTerminal) out += "\x1b[0m\x1b[?25h";
  return out;
}

}  // namespace cascadium
