// SPDX-License-Identifier: MIT
// The stroke macro interpreter on any text, checked move by move against a plain reading of the
// macro language: the same pixels in the same colours, the same pen at the end, nothing else
// touched. Input: pen x and y (16 bits each), the drawing colour, then the macro text.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "platform/display.h"
#include "platform/stroke_macro.h"

namespace cascadium::fuzz {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The position of the next character that counts: blanks and tabs are skipped wherever they
// stand, also inside a count.
std::string_view::size_type Significant(std::string_view text, std::string_view::size_type at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

struct Move {
  int dx, dy;
};

bool DirectionOf(char command, Move& unit) {
  switch (command) {
    case 'U': unit = {0, -1}; return true;
    case 'D': unit = {0, 1}; return true;
    case 'L': unit = {-1, 0}; return true;
    case 'R': unit = {1, 0}; return true;
    case 'E': unit = {1, -1}; return true;
    case 'F': unit = {1, 1}; return true;
    case 'G': unit = {-1, 1}; return true;
    case 'H': unit = {-1, -1}; return true;
    default: return false;
  }
}

// The on-screen lattice points from `from`, n steps of `unit`, both ends included.
void PlotStraight(Display& screen, Point from, Move unit, int n, uint8_t colour) {
  int lo = 0;
  int hi = n;
  auto clip = [&](int start, int step, int limit) {
    if (step == 0) {
      if (start < 0 || start >= limit) hi = -1;
      return;
    }
    // start + i * step in [0, limit)
    int a = step > 0 ? -start : start - (limit - 1);
    int b = step > 0 ? limit - 1 - start : start;
    lo = std::max(lo, a);
    hi = std::min(hi, b);
  };
  clip(from.x, unit.dx, kScreenWidth);
  clip(from.y, unit.dy, kScreenHeight);
  for (int i = lo; i <= hi; ++i) {
    screen.pixels[(from.y + i * unit.dy) * kScreenWidth + from.x + i * unit.dx] = colour;
  }
}

// Draws the macro on `screen` by the reading rules, stopping at the first text outside the
// language, as the interpreter does. Returns the number of moves carried out.
int DrawByTheRules(Display& screen, std::string_view text) {
  Point pen = screen.current;
  uint8_t colour = screen.drawingColour;
  bool blank = false;
  bool stay = false;
  int moves = 0;
  std::string_view::size_type at = Significant(text, 0);
  while (at < text.size()) {
    char command = Upper(text[at]);
    at = Significant(text, at + 1);
    if (command == 'B' || command == 'N') {
      (command == 'B' ? blank : stay) = true;
      continue;
    }
    Move unit{};
    bool isMove = DirectionOf(command, unit);
    if (!isMove && command != 'C') break;
    int count = 1;
    bool omitted = at >= text.size() || IsLetter(text[at]);
    if (!omitted) {
      bool negative = false;
      while (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative ^= text[at] == '-';
        at = Significant(text, at + 1);
      }
      int value = 0;
      int digits = 0;
      bool tooLong = false;
      while (at < text.size() && IsDigit(text[at])) {
        value = value * 10 + (text[at] - '0');
        at = Significant(text, at + 1);
        ++digits;
        if (digits == 5 && at < text.size()) tooLong = true;  // a fifth digit must end the text
        if (tooLong) break;
      }
      if (tooLong) break;
      if (at < text.size() && text[at] == ';') at = Significant(text, at + 1);
      count = negative ? -value : value;
    }
    if (command == 'C') {
      if (omitted) break;
      colour = static_cast<uint8_t>(count & 0xFF);
      continue;
    }
    ++moves;
    int n = count < 0 ? -count : count;
    if (count < 0) unit = {-unit.dx, -unit.dy};
    int tx = pen.x + unit.dx * n;
    int ty = pen.y + unit.dy * n;
    Point target{static_cast<int16_t>(tx), static_cast<int16_t>(ty)};
    if (!blank) {
      screen.drawingColour = colour;
      if (target.x == tx && target.y == ty) {
        PlotStraight(screen, pen, unit, n, colour);
      } else {
        // The pen's 16-bit words wrapped: the segment runs between the wrapped ends.
        DrawSegment(screen, pen, target);
      }
    }
    if (!stay) pen = target;
    blank = false;
    stay = false;
  }
  screen.current = pen;
  screen.drawingColour = colour;
  return moves;
}

}  // namespace
}  // namespace cascadium::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cascadium;
  using namespace cascadium::fuzz;
  FuzzInput input(data, size);
  auto drawn = std::make_unique<Display>();
  drawn->mode = DisplayMode::kGraphics;
  drawn->current = {input.Word(), input.Word()};
  drawn->drawingColour = input.Byte();
  // A patterned screen, so a pixel drawn in any colour, or one left out, shows.
  static const auto pattern = [] {
    std::array<uint8_t, kScreenBytes> p;
    for (int i = 0; i < kScreenBytes; ++i) p[i] = static_cast<uint8_t>(i * 7 + i / 320);
    return p;
  }();
  drawn->pixels = pattern;
  std::string_view macro = input.Rest();
  auto expected = std::make_unique<Display>(*drawn);

  DrawStrokeMacro(*drawn, macro);
  int moves = DrawByTheRules(*expected, macro);

  // Every move takes at least its letter, so a text cannot make more moves than it has bytes.
  Require(moves <= static_cast<int>(macro.size()), "more moves than characters");
  Require(drawn->current == expected->current, "the pen ends where the moves put it");
  Require(drawn->drawingColour == expected->drawingColour, "the drawing colour is the last C");
  Require(drawn->pixels == expected->pixels, "exactly the pixels of the drawn moves change");
  Require(drawn->mode == expected->mode && drawn->text.cells == expected->text.cells &&
              drawn->dac.entries == expected->dac.entries,
          "nothing but pixels and the pen changes");
  return 0;
}
