// SPDX-License-Identifier: MIT
#include "platform/stroke_macro.h"

#include <cctype>
#include <cstddef>
#include <cstdint>

namespace cascadium {
namespace {

// Reads the macro text one significant character at a time; blanks and tabs never count.
struct MacroReader {
  std::string_view text;
  size_t at = 0;

  static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

  void SkipBlanks() {
    while (at < text.size() && IsBlank(text[at])) ++at;
  }
  bool AtEnd() {
    SkipBlanks();
    return at >= text.size();
  }
  // The next significant character, upper-cased if it is a letter; only valid when !AtEnd().
  char Peek() {
    SkipBlanks();
    char c = text[at];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

enum class CountResult { kOmitted, kRead, kInvalid };

// The count after a command letter. Omitted when the text ends or a letter follows; otherwise
// signs, then up to four digits (five when the fifth ends the text), then an optional semicolon.
CountResult ReadCount(MacroReader& reader, int32_t& count) {
  if (reader.AtEnd() || IsLetter(reader.Peek())) return CountResult::kOmitted;
  bool negative = false;
  while (!reader.AtEnd() && (reader.Peek() == '+' || reader.Peek() == '-')) {
    if (reader.Peek() == '-') negative = !negative;
    ++reader.at;
  }
  int32_t value = 0;
  int digits = 0;
  while (!reader.AtEnd() && std::isdigit(static_cast<unsigned char>(reader.Peek()))) {
    int digit = reader.Peek() - '0';
    ++reader.at;
    // A fifth digit is accepted only as the last thing in the text.
    if (++digits == 5 && !reader.AtEnd()) return CountResult::kInvalid;
    value = value * 10 + digit;
  }
  if (!reader.AtEnd() && reader.Peek() == ';') ++reader.at;
  count = negative ? -value : value;
  return CountResult::kRead;
}

bool Direction(char command, int32_t& dx, int32_t& dy) {
  switch (command) {
    case 'U': dx = 0; dy = -1; return true;
    case 'D': dx = 0; dy = 1; return true;
    case 'L': dx = -1; dy = 0; return true;
    case 'R': dx = 1; dy = 0; return true;
    case 'E': dx = 1; dy = -1; return true;
    case 'F': dx = 1; dy = 1; return true;
    case 'G': dx = -1; dy = 1; return true;
    case 'H': dx = -1; dy = -1; return true;
    default: return false;
  }
}

// Pen coordinates are 16-bit, so a move past the end of the range wraps as the pen's word does.
int16_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }

}  // namespace

void DrawStrokeMacro(Display& display, std::string_view macro) {
  MacroReader reader{macro};
  Point pen = display.current;
  bool blankMove = false;
  bool noUpdate = false;

  // Every pass consumes at least one character or stops, so the loop ends on any text. The first
  // character that is not a command ends the macro where the pen stands.
  while (!reader.AtEnd()) {
    char command = reader.Peek();
    ++reader.at;
    if (command == 'B') {
      blankMove = true;
      continue;
    }
    if (command == 'N') {
      noUpdate = true;
      continue;
    }
    int32_t dx = 0;
    int32_t dy = 0;
    bool isMove = Direction(command, dx, dy);
    if (!isMove && command != 'C') break;

    int32_t count = 1;
    CountResult result = ReadCount(reader, count);
    if (result == CountResult::kInvalid) break;
    if (command == 'C') {
      if (result == CountResult::kOmitted) break;
      display.drawingColour = static_cast<uint8_t>(count & 0xFF);
      continue;  // the flags wait for the next move
    }

    Point target{Wrap16(pen.x + dx * count), Wrap16(pen.y + dy * count)};
    if (!blankMove) DrawSegment(display, pen, target);
    if (!noUpdate) pen = target;
    blankMove = false;
    noUpdate = false;
  }
  display.current = pen;
}

}  // namespace cascadium
