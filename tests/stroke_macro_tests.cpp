// SPDX-License-Identifier: MIT
#include "platform/stroke_macro.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"

namespace cascadium {
namespace {

constexpr Point kStart{100, 100};

using PixelSet = std::set<std::pair<int, int>>;  // (x, y) of every pixel that is not colour 0

PixelSet LitPixels(const Display& display) {
  PixelSet lit;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (display.pixels[y * kScreenWidth + x] != 0) lit.insert({x, y});
    }
  }
  return lit;
}

Point Offset(Point p, int dx, int dy) {
  return Point{static_cast<int16_t>(p.x + dx), static_cast<int16_t>(p.y + dy)};
}

Display DrawnFrom(Point start, std::string_view macro) {
  Display display;
  EnterGraphicsMode(display);
  display.current = start;
  DrawStrokeMacro(display, macro);
  return display;
}

std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto code = static_cast<unsigned char>(c);
    if (code >= 32 && code < 127) {
      out += c;
    } else {
      out += "\\x" + std::to_string(code);
    }
  }
  return out;
}

// ---- Moves, counts and flags: what is drawn and where the pen ends, from kStart ----

struct MoveCase {
  std::string_view macro;
  std::vector<std::pair<int, int>> pixels;  // offsets from the start point
  std::pair<int, int> penEnd;               // offset from the start point
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << '"' << Printable(c.macro) << '"'; }

class StrokeMacroMoves : public testing::TestWithParam<MoveCase> {};

TEST_P(StrokeMacroMoves, DrawsExactlyTheStrokesAndEndsThePen) {
  const MoveCase& c = GetParam();
  Display display = DrawnFrom(kStart, c.macro);
  PixelSet expected;
  for (auto [dx, dy] : c.pixels) expected.insert({kStart.x + dx, kStart.y + dy});
  EXPECT_EQ(LitPixels(display), expected);
  EXPECT_EQ(display.current, Offset(kStart, c.penEnd.first, c.penEnd.second));
}

const MoveCase kDirectionCases[] = {
    {"U2", {{0, 0}, {0, -1}, {0, -2}}, {0, -2}},
    {"D2", {{0, 0}, {0, 1}, {0, 2}}, {0, 2}},
    {"L2", {{0, 0}, {-1, 0}, {-2, 0}}, {-2, 0}},
    {"R2", {{0, 0}, {1, 0}, {2, 0}}, {2, 0}},
    {"E2", {{0, 0}, {1, -1}, {2, -2}}, {2, -2}},
    {"F2", {{0, 0}, {1, 1}, {2, 2}}, {2, 2}},
    {"G2", {{0, 0}, {-1, 1}, {-2, 2}}, {-2, 2}},
    {"H2", {{0, 0}, {-1, -1}, {-2, -2}}, {-2, -2}},
};
INSTANTIATE_TEST_SUITE_P(Directions, StrokeMacroMoves, testing::ValuesIn(kDirectionCases));

// Spellings of one up-move of three: case, blanks and tabs anywhere, signs.
const MoveCase kUpThreeCases[] = {
    {"u3", {{0, 0}, {0, -1}, {0, -2}, {0, -3}}, {0, -3}},
    {"U3", {{0, 0}, {0, -1}, {0, -2}, {0, -3}}, {0, -3}},
    {"U 3", {{0, 0}, {0, -1}, {0, -2}, {0, -3}}, {0, -3}},
    {" \tu\t 3 ", {{0, 0}, {0, -1}, {0, -2}, {0, -3}}, {0, -3}},
    {"U+3", {{0, 0}, {0, -1}, {0, -2}, {0, -3}}, {0, -3}},
    {"U + + 3", {{0, 0}, {0, -1}, {0, -2}, {0, -3}}, {0, -3}},
    {"U--3", {{0, 0}, {0, -1}, {0, -2}, {0, -3}}, {0, -3}},
    {"U-+-3", {{0, 0}, {0, -1}, {0, -2}, {0, -3}}, {0, -3}},
    {"D-3", {{0, 0}, {0, -1}, {0, -2}, {0, -3}}, {0, -3}},
    {"d - 3", {{0, 0}, {0, -1}, {0, -2}, {0, -3}}, {0, -3}},
    {"U03", {{0, 0}, {0, -1}, {0, -2}, {0, -3}}, {0, -3}},
    {"U3;", {{0, 0}, {0, -1}, {0, -2}, {0, -3}}, {0, -3}},
};
INSTANTIATE_TEST_SUITE_P(Spellings, StrokeMacroMoves, testing::ValuesIn(kUpThreeCases));

const MoveCase kCountCases[] = {
    // The count is omitted at the end of the text and before a letter: one pixel.
    {"U", {{0, 0}, {0, -1}}, {0, -1}},
    {"u ", {{0, 0}, {0, -1}}, {0, -1}},
    {"ur", {{0, 0}, {0, -1}, {1, -1}}, {1, -1}},
    {"u r", {{0, 0}, {0, -1}, {1, -1}}, {1, -1}},
    // Letter runs: D4 then R2, two commands.
    {"D4R2", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 4}, {2, 4}}, {2, 4}},
    {"d4r2", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 4}, {2, 4}}, {2, 4}},
    // Blanks between digits do not end the count.
    {"R1 2", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0},
              {10, 0}, {11, 0}, {12, 0}}, {12, 0}},
    // A count of 0, and a count read without digits, draw the pen's pixel only.
    {"R0", {{0, 0}}, {0, 0}},
    {"R-", {{0, 0}}, {0, 0}},
    {"R+", {{0, 0}}, {0, 0}},
    // A semicolon after a count is a separator; directly after a letter it ends an empty count.
    {"R2;U2", {{0, 0}, {1, 0}, {2, 0}, {2, -1}, {2, -2}}, {2, -2}},
    {"R2 ; U2", {{0, 0}, {1, 0}, {2, 0}, {2, -1}, {2, -2}}, {2, -2}},
    {"R;U", {{0, 0}, {0, -1}}, {0, -1}},
    // Joint pixels are shared; a closed square returns to its start.
    {"R2D2L2U2", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}, {0, 0}},
    // Nothing at all.
    {"", {}, {0, 0}},
    {" \t ", {}, {0, 0}},
};
INSTANTIATE_TEST_SUITE_P(Counts, StrokeMacroMoves, testing::ValuesIn(kCountCases));

const MoveCase kFlagCases[] = {
    // B: the next move goes without drawing; the move after it draws again.
    {"BR2", {}, {2, 0}},
    {"br2r", {{2, 0}, {3, 0}}, {3, 0}},
    {"b r2 r", {{2, 0}, {3, 0}}, {3, 0}},
    {"bbr2r", {{2, 0}, {3, 0}}, {3, 0}},
    // N: the next move draws but leaves the pen; the move after it starts from the old place.
    {"NR3", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {0, 0}},
    {"nr3d", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}}, {0, 1}},
    // Both: a move that neither draws nor moves.
    {"bnr3", {}, {0, 0}},
    {"nbr3u", {{0, 0}, {0, -1}}, {0, -1}},
    // A colour command between a flag and its move does not clear the flag.
    {"bc9r2r", {{2, 0}, {3, 0}}, {3, 0}},
    {"nc9r2d", {{0, 0}, {1, 0}, {2, 0}, {0, 1}}, {0, 1}},
    // A flag at the end of the text has nothing to act on.
    {"r2b", {{0, 0}, {1, 0}, {2, 0}}, {2, 0}},
    {"r2n", {{0, 0}, {1, 0}, {2, 0}}, {2, 0}},
};
INSTANTIATE_TEST_SUITE_P(Flags, StrokeMacroMoves, testing::ValuesIn(kFlagCases));

// ---- Counts large and small, read through blank moves so only the pen shows them ----

struct PenCase {
  std::string_view macro;
  int dx;  // pen's horizontal displacement (all cases move along x)
};

void PrintTo(const PenCase& c, std::ostream* os) { *os << '"' << Printable(c.macro) << '"'; }

class StrokeMacroCountDigits : public testing::TestWithParam<PenCase> {};

TEST_P(StrokeMacroCountDigits, MovesThePenByTheCount) {
  constexpr Point kOrigin{0, 100};
  Display display = DrawnFrom(kOrigin, GetParam().macro);
  EXPECT_EQ(display.current, Offset(kOrigin, GetParam().dx, 0));
  EXPECT_TRUE(LitPixels(display).empty());
}

const PenCase kDigitCases[] = {
    {"BR1234", 1234},
    {"BR9999", 9999},
    {"BL9999", -9999},
    {"BR-9999", -9999},
    {"BR 9 9 9 9", 9999},
    {"BR0000", 0},
    // A fifth digit is accepted when it ends the text, trailing blanks aside.
    {"BR12345", 12345},
    {"BR12345 \t", 12345},
    {"BR 1 2 3 4 5", 12345},
    {"BR1234;BR1", 1235},
};
INSTANTIATE_TEST_SUITE_P(Digits, StrokeMacroCountDigits, testing::ValuesIn(kDigitCases));

TEST(StrokeMacroPen, CoordinatesWrapAsSixteenBitValues) {
  Display display = DrawnFrom({32767, 5}, "br1");
  EXPECT_EQ(display.current, (Point{-32768, 5}));
  display = DrawnFrom({0, -32768}, "bu1");
  EXPECT_EQ(display.current, (Point{0, 32767}));
  display = DrawnFrom({30000, 0}, "bf12345");  // 42345 wraps to 42345 - 65536
  EXPECT_EQ(display.current, (Point{-23191, 12345}));
}

// A diagonal whose ends wrap apart in the pen's 16-bit words: the segment between them is a
// long slanted one, which must stay within the screen, and the pen ends where the words say.
TEST(StrokeMacroPen, WrappingPastTheWordsEndsWhereTheWordsSay) {
  Display display = DrawnFrom({32128, -32000}, "R R8047E98325");
  // x: 32128 + 1 + 8047 + 98325 = 138501, less two turns of 65536; y: -32000 - 98325, plus two.
  EXPECT_EQ(display.current, (Point{7429, 747}));
}

// ---- Colour ----

struct ColourCase {
  std::string_view macro;
  uint8_t colour;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << '"' << Printable(c.macro) << '"'; }

class StrokeMacroColour : public testing::TestWithParam<ColourCase> {};

TEST_P(StrokeMacroColour, SetsTheDrawingColourFromTheCountsLowByte) {
  Display display = DrawnFrom(kStart, GetParam().macro);
  EXPECT_EQ(display.drawingColour, GetParam().colour);
}

const ColourCase kColourCases[] = {
    {"c30", 30},    {"C255", 255},  {"c 2 5 5", 255}, {"C256", 0},   {"C257", 1},
    {"C-1", 255},   {"C+7", 7},     {"c30c40", 40},   {"C1234", 210}, {"C65535", 255},
    {"c9;r", 9},    {"r", 15},  // no colour command: the colour of the operation before
};
INSTANTIATE_TEST_SUITE_P(Colours, StrokeMacroColour, testing::ValuesIn(kColourCases));

TEST(StrokeMacroColourUse, StrokesTakeTheColourInForceWhenDrawn) {
  Display display;
  EnterGraphicsMode(display);
  SetPixel(display, {-64, 141}, 80);  // off the screen: sets the start point and colour only
  display.current = kStart;
  DrawStrokeMacro(display, "r c255b r2 r c30 r");
  auto at = [&](int dx) { return display.pixels[kStart.y * kScreenWidth + kStart.x + dx]; };
  EXPECT_EQ(at(0), 80);
  EXPECT_EQ(at(1), 80);
  EXPECT_EQ(at(2), 0);  // skipped by the blank move
  EXPECT_EQ(at(3), 255);
  EXPECT_EQ(at(4), 30);  // the joint of the 255 and the 30 stroke: the later stroke wins
  EXPECT_EQ(at(5), 30);
  EXPECT_EQ(display.drawingColour, 30);
}

// ---- Off the screen ----

TEST(StrokeMacroClipping, AMacroWhollyLeftOfTheScreenDrawsNothing) {
  Display display = DrawnFrom({-64, 141}, "c30br4l3gd4fr3br2u2e2f2dnl4d");
  EXPECT_TRUE(LitPixels(display).empty());
  EXPECT_EQ(display.current, (Point{-54, 147}));
}

struct ClipCase {
  Point start;
  std::string_view macro;
  std::vector<std::pair<int, int>> pixels;  // absolute
  Point penEnd;
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << '"' << Printable(c.macro) << '"'; }

class StrokeMacroClip : public testing::TestWithParam<ClipCase> {};

TEST_P(StrokeMacroClip, DrawsOnlyTheOnScreenPartOfEachStroke) {
  const ClipCase& c = GetParam();
  Display display = DrawnFrom(c.start, c.macro);
  EXPECT_EQ(LitPixels(display), PixelSet(c.pixels.begin(), c.pixels.end()));
  EXPECT_EQ(display.current, c.penEnd);
}

const ClipCase kClipCases[] = {
    {{-3, 140}, "r5", {{0, 140}, {1, 140}, {2, 140}}, {2, 140}},
    {{-5, 140}, "r4", {}, {-1, 140}},
    {{-2, 142}, "f4", {{0, 144}, {1, 145}, {2, 146}}, {2, 146}},
    {{317, 197}, "f5", {{317, 197}, {318, 198}, {319, 199}}, {322, 202}},
    {{1, 1}, "h6", {{1, 1}, {0, 0}}, {-5, -5}},
    {{319, 10}, "e3 br9999 l9999", {{319, 10}}, {322, 7}},
    {{5, -10}, "d11", {{5, 0}, {5, 1}}, {5, 1}},
    {{-10, -10}, "br9999 bd9999", {}, {9989, 9989}},
};
INSTANTIATE_TEST_SUITE_P(Edges, StrokeMacroClip, testing::ValuesIn(kClipCases));

// ---- Texts outside the language: the macro stops at the first character that is no command ----

struct StopCase {
  std::string_view macro;
  std::vector<std::pair<int, int>> pixels;  // offsets from the start point
  std::pair<int, int> penEnd;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << '"' << Printable(c.macro) << '"'; }

class StrokeMacroStops : public testing::TestWithParam<StopCase> {};

TEST_P(StrokeMacroStops, KeepsWhatWasDrawnAndLeavesThePenThere) {
  const StopCase& c = GetParam();
  Display display = DrawnFrom(kStart, c.macro);
  PixelSet expected;
  for (auto [dx, dy] : c.pixels) expected.insert({kStart.x + dx, kStart.y + dy});
  EXPECT_EQ(LitPixels(display), expected);
  EXPECT_EQ(display.current, Offset(kStart, c.penEnd.first, c.penEnd.second));
}

const std::vector<std::pair<int, int>> kRightTwo = {{0, 0}, {1, 0}, {2, 0}};

const StopCase kStopCases[] = {
    {"r2xr5", kRightTwo, {2, 0}},           // a letter that is no command
    {"r2 M10,10", kRightTwo, {2, 0}},       // absolute moves are not part of the language
    {"r2 c", kRightTwo, {2, 0}},            // C without a count at the end
    {"r2cr5", kRightTwo, {2, 0}},           // C without a count before a letter
    {"r2 r12345r", kRightTwo, {2, 0}},      // a fifth digit that does not end the text
    {"r2 r12345;", kRightTwo, {2, 0}},
    {"r2 r123456", kRightTwo, {2, 0}},      // six digits
    {"r2#r", kRightTwo, {2, 0}},            // stray punctuation
    {"r2;;r", kRightTwo, {2, 0}},           // only one semicolon closes a count
    {"r2-r", kRightTwo, {2, 0}},            // a sign after a count
    {"r2b;r", kRightTwo, {2, 0}},           // a semicolon after a flag
    {"r2\nr", kRightTwo, {2, 0}},           // line breaks are not blanks
    {"r2\rr", kRightTwo, {2, 0}},
    {std::string_view("r2\0r", 4), kRightTwo, {2, 0}},
    {"r2\xff" "r", kRightTwo, {2, 0}},
    {"r2\xe9r", kRightTwo, {2, 0}},
    {"?r2", {}, {0, 0}},
    {"br2x", {}, {2, 0}},
    {"c", {}, {0, 0}},
};
INSTANTIATE_TEST_SUITE_P(BadTexts, StrokeMacroStops, testing::ValuesIn(kStopCases));

TEST(StrokeMacroStopsColour, KeepsTheColourSetBeforeTheStop) {
  Display display = DrawnFrom(kStart, "c40r2 x c50r");
  EXPECT_EQ(display.drawingColour, 40);
}

// ---- Random macros: every spelling draws the same as its plain form ----

// A small generator of test texts (the demo's own random source is not needed here).
struct TextRandom {
  uint32_t state;
  uint32_t Next(uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  }
};

struct GeneratedMacro {
  std::string styled;    // mixed case, blanks and tabs, signs, omitted counts, semicolons
  std::string plain;     // upper case, explicit positive counts, no blanks
  Point penEnd;
  bool endsInBareLetter = false;  // the last move's count was omitted
};

char Opposite(char direction) {
  switch (direction) {
    case 'U': return 'D';
    case 'D': return 'U';
    case 'L': return 'R';
    case 'R': return 'L';
    case 'E': return 'G';
    case 'G': return 'E';
    case 'F': return 'H';
    default: return 'F';  // H
  }
}

void StepOf(char direction, int& dx, int& dy) {
  std::string_view letters = "UDLREFGH";
  const int kDx[] = {0, 0, -1, 1, 1, 1, -1, -1};
  const int kDy[] = {-1, 1, 0, 0, -1, 1, 1, -1};
  size_t i = letters.find(direction);
  dx = kDx[i];
  dy = kDy[i];
}

GeneratedMacro Generate(TextRandom& random, Point start, int commands) {
  GeneratedMacro out;
  int32_t x = start.x;
  int32_t y = start.y;
  bool noUpdate = false;
  auto maybeBlanks = [&](std::string& text) {
    while (random.Next(4) == 0) text += random.Next(2) ? ' ' : '\t';
  };
  auto letter = [&](char upper) {
    return random.Next(2) ? upper : static_cast<char>(upper - 'A' + 'a');
  };
  for (int i = 0; i < commands; ++i) {
    maybeBlanks(out.styled);
    uint32_t kind = random.Next(10);
    if (kind == 0) {
      out.styled += letter('B');
      out.plain += 'B';
      continue;
    }
    if (kind == 1) {
      out.styled += letter('N');
      out.plain += 'N';
      noUpdate = true;
      continue;
    }
    if (kind == 2) {
      int colour = 1 + static_cast<int>(random.Next(255));
      out.styled += letter('C');
      maybeBlanks(out.styled);
      out.styled += std::to_string(colour);
      out.styled += ';';
      out.plain += 'C' + std::to_string(colour) + ';';
      continue;
    }
    char direction = "UDLREFGH"[random.Next(8)];
    out.styled += letter(direction);
    maybeBlanks(out.styled);
    int count = 1;
    out.endsInBareLetter = false;
    uint32_t form = random.Next(4);
    if (form == 0) {
      // Omitted count: every command starts with a letter (after blanks at most), so the count
      // is 1 unless this is the last command and a stray character is appended.
      out.endsInBareLetter = i + 1 == commands;
    } else {
      count = static_cast<int>(random.Next(2000));
      bool negative = random.Next(3) == 0;
      if (negative) {
        out.styled += random.Next(2) ? "-" : "+-+";
        maybeBlanks(out.styled);
      } else if (random.Next(4) == 0) {
        out.styled += '+';
      }
      std::string digits = std::to_string(count);
      for (char d : digits) {
        out.styled += d;
        maybeBlanks(out.styled);
      }
      if (random.Next(3) == 0) out.styled += ';';
      if (negative) count = -count;
    }
    char plainDirection = count < 0 ? Opposite(direction) : direction;
    int n = count < 0 ? -count : count;
    out.plain += plainDirection + std::to_string(n) + ';';
    int dx = 0;
    int dy = 0;
    StepOf(direction, dx, dy);
    int32_t tx = static_cast<int16_t>(x + dx * count);
    int32_t ty = static_cast<int16_t>(y + dy * count);
    if (!noUpdate) {
      x = tx;
      y = ty;
    }
    noUpdate = false;
  }
  out.penEnd = Point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
  return out;
}

TEST(StrokeMacroRandom, EverySpellingDrawsLikeItsPlainForm) {
  TextRandom random{12345};
  for (int trial = 0; trial < 300; ++trial) {
    Point start{static_cast<int16_t>(random.Next(400)) , static_cast<int16_t>(random.Next(300))};
    start = Offset(start, -40, -50);
    GeneratedMacro macro = Generate(random, start, 1 + static_cast<int>(random.Next(40)));
    Display styled = DrawnFrom(start, macro.styled);
    Display plain = DrawnFrom(start, macro.plain);
    ASSERT_EQ(styled.pixels, plain.pixels) << Printable(macro.styled) << " vs " << macro.plain;
    ASSERT_EQ(styled.current, macro.penEnd) << Printable(macro.styled);
    ASSERT_EQ(plain.current, macro.penEnd) << macro.plain;
    ASSERT_EQ(styled.drawingColour, plain.drawingColour) << Printable(macro.styled);
  }
}

TEST(StrokeMacroRandom, GarbageAfterAStrayCharacterIsIgnored) {
  TextRandom random{777};
  constexpr std::string_view kStrayLetters = "AIJKMOPQSTVWXYZaijkmopqstvwxyz";
  constexpr std::string_view kStrayOthers = "#!?*.,:/\\\"'()[]{}=<>@$%&\n\r\x01\x7f\x80\xff";
  for (int trial = 0; trial < 200; ++trial) {
    Point start{static_cast<int16_t>(random.Next(320)), static_cast<int16_t>(random.Next(200))};
    GeneratedMacro macro = Generate(random, start, 1 + static_cast<int>(random.Next(20)));
    std::string text = macro.styled;
    // After a letter whose count was left out, only a letter keeps that count at 1.
    if (macro.endsInBareLetter || random.Next(2) == 0) {
      text += kStrayLetters[random.Next(kStrayLetters.size())];
    } else {
      text += kStrayOthers[random.Next(kStrayOthers.size())];
    }
    for (int i = 0; i < 5000; ++i) text += static_cast<char>(random.Next(256));
    Display withGarbage = DrawnFrom(start, text);
    Display clean = DrawnFrom(start, macro.styled);
    ASSERT_EQ(withGarbage.pixels, clean.pixels) << Printable(macro.styled);
    ASSERT_EQ(withGarbage.current, macro.penEnd) << Printable(macro.styled);
  }
}

TEST(StrokeMacroLongTexts, ManyMovesOfTheLargestCountsEndWhereTheirSumWraps) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "r9999";
  Display display = DrawnFrom({0, 50}, text);
  // 9,999,000 pixels to the right wrap to 9999000 mod 65536 = 37528, that is -28008.
  EXPECT_EQ(display.current, (Point{-28008, 50}));
  PixelSet row;
  for (int x = 0; x < kScreenWidth; ++x) row.insert({x, 50});
  EXPECT_EQ(LitPixels(display), row);
}

}  // namespace
}  // namespace cascadium
