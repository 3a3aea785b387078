// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hosts/web/web_keys.h"
#include "kit/keys/pc_keys.h"

namespace cascadium {
namespace {

// Checks key translation at two levels: TypePress, which maps a host-neutral key press to a PC key
// code, and TypeBrowserKey, which takes a browser's keydown event and should reach the same codes.
// Both are driven by tables of named cases, one parameterised test body per table. Smaller tests
// cover the lookups by key name and by US label, the range of characters that can be typed, and
// the unpacking of modifier bits. The two levels report "nothing" differently: an empty KeyText
// from the first, nullopt from the second.
const KeyText kNone{};

// GoogleTest accepts only letters, digits and underscores in a parameterised test's name, so
// "shift tab" becomes "shift_tab". Only spaces are replaced: a case name with other punctuation,
// or one that repeats within its suite, is rejected by the framework.
std::string CaseName(std::string name) {
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
}

// A press as any host reports it, and what the shared table types for it.
struct PressCase {
  const char* what;
  // The first key is the one the layout's label gives, the second the one at that physical place,
  // then come the modifiers and Num Lock. Keys such as Tab or F10 go in the first with the second
  // left empty.
  PcPress press;
  // kNone covers two outcomes: the press gives nothing at all, or its character arrives separately
  // as text. The flag below helps tell them apart.
  KeyText typed;
  // True where Ctrl or Alt is held on a key that would otherwise give a character. "ctrl 5" has
  // kNone with true, so nothing is typed; "a" has kNone with false, and its character comes as
  // text.
  bool textIsModifiers;
};

// GoogleTest finds this through the namespace of PressCase, so it has to stay beside the type;
// failures then show the case's name instead of its raw bytes.
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.what; }

class SharedTable : public ::testing::TestWithParam<PressCase> {};

TEST_P(SharedTable, TypesThePcCode) {
  const PcTyped typed = TypePress(GetParam().press);
  EXPECT_EQ(typed.key, GetParam().typed);
  EXPECT_EQ(typed.textIsModifiers, GetParam().textIsModifiers);
}

using K = PcKey;
// Ctrl follows the label and Alt the place: with A printed on the key where a US keyboard has Q,
// Ctrl gives 1, the code for A, and Alt gives 16, the code for Q. Ctrl codes are the ASCII
// character less 64, so backslash, 92, gives 28. Keypad 7 is a navigation key without Num Lock and
// text with it.
INSTANTIATE_TEST_SUITE_P(
    Presses, SharedTable,
    ::testing::Values(
        PressCase{"tab", {K::kTab, {}, Held::kNone}, OrdinaryKey(kTabCode), false},
        PressCase{"shift tab", {K::kTab, {}, Held::kShift}, ExtendedKey(15), false},
        PressCase{"ctrl tab", {K::kTab, {}, Held::kCtrl}, ExtendedKey(148), false},
        PressCase{"alt tab", {K::kTab, {}, Held::kAlt}, ExtendedKey(165), false},
        PressCase{"ctrl alt tab", {K::kTab, {}, Held::kCtrlAlt}, kNone, false},
        PressCase{"esc", {K::kEscape, {}, Held::kShift}, OrdinaryKey(kEscCode), false},
        PressCase{"alt esc", {K::kEscape, {}, Held::kAlt}, ExtendedKey(1), false},
        PressCase{"ctrl enter", {K::kEnter, {}, Held::kCtrl}, OrdinaryKey(10), false},
        PressCase{"alt enter gives nothing", {K::kEnter, {}, Held::kAlt}, kNone, false},
        PressCase{"f10", {K::kF10, {}, Held::kNone}, ExtendedKey(68), false},
        PressCase{"shift f2", {K::kF2, {}, Held::kShift}, ExtendedKey(85), false},
        PressCase{"ctrl f5", {K::kF5, {}, Held::kCtrl}, ExtendedKey(98), false},
        PressCase{"alt f1", {K::kF1, {}, Held::kAlt}, ExtendedKey(104), false},
        PressCase{"alt delete", {K::kDelete, {}, Held::kAlt}, ExtendedKey(163), false},
        PressCase{"ctrl page down", {K::kPageDown, {}, Held::kCtrl}, ExtendedKey(118), false},
        PressCase{"keypad 7 without num lock", {K::kNumpad7, {}, Held::kNone, false},
                  ExtendedKey(71), false},
        PressCase{"alt keypad 7 gives nothing", {K::kNumpad7, {}, Held::kAlt, false}, kNone,
                  false},
        PressCase{"keypad 7 with num lock is text", {K::kNumpad7, {}, Held::kNone, true}, kNone,
                  false},
        PressCase{"ctrl keypad 7 with num lock", {K::kNumpad7, {}, Held::kCtrl, true}, kNone,
                  true},
        PressCase{"keypad plus is text", {K::kNumpadAdd, {}, Held::kShift}, kNone, false},
        PressCase{"ctrl keypad multiply", {K::kNumpadMultiply, {}, Held::kCtrl},
                  ExtendedKey(150), true},
        PressCase{"alt keypad divide", {K::kNumpadDivide, {}, Held::kAlt}, ExtendedKey(164),
                  true},
        PressCase{"a is text", {K::kKeyA, K::kKeyA, Held::kNone}, kNone, false},
        PressCase{"shift a is text", {K::kKeyA, K::kKeyA, Held::kShift}, kNone, false},
        PressCase{"ctrl a", {K::kKeyA, K::kKeyA, Held::kCtrl}, OrdinaryKey(1), true},
        PressCase{"ctrl backslash", {K::kBackslash, K::kBackslash, Held::kCtrl}, OrdinaryKey(28),
                  true},
        PressCase{"ctrl 2", {K::kDigit2, K::kDigit2, Held::kCtrl}, ExtendedKey(3), true},
        PressCase{"ctrl 5 gives nothing", {K::kDigit5, K::kDigit5, Held::kCtrl}, kNone, true},
        PressCase{"alt goes by the place", {K::kKeyA, K::kKeyQ, Held::kAlt}, ExtendedKey(16),
                  true},
        PressCase{"ctrl goes by the label", {K::kKeyA, K::kKeyQ, Held::kCtrl}, OrdinaryKey(1),
                  true},
        PressCase{"alt on a key the layout alone has", {std::nullopt, K::kMinus, Held::kAlt},
                  ExtendedKey(130), true},
        PressCase{"alt slash", {K::kSlash, K::kSlash, Held::kAlt}, ExtendedKey(53), true},
        PressCase{"alt space", {K::kSpace, K::kSpace, Held::kAlt}, OrdinaryKey(kSpaceCode), true},
        PressCase{"ctrl alt a", {K::kKeyA, K::kKeyA, Held::kCtrlAlt}, kNone, true},
        PressCase{"an unknown key", {std::nullopt, std::nullopt, Held::kNone}, kNone, false}),
    [](const auto& info) { return CaseName(info.param.what); });

// A plain TEST does not use the fixture class above. It runs in the suite SharedTable, apart from
// the table's Presses/SharedTable, so a test filter has to name both.
TEST(SharedTable, EveryKeyIsFoundByItsName) {
  for (int i = 0; i < kPcKeyCount; ++i) {
    // The cast relies on the enumerators running from 0 to kPcKeyCount - 1 without gaps.
    const auto key = static_cast<PcKey>(i);
    // A round trip through the name: if two keys shared one, the lookup could return only one of
    // them and the other would fail here.
    EXPECT_EQ(PcKeyNamed(CodesOf(key).name), key) << CodesOf(key).name;
  }
  EXPECT_EQ(PcKeyNamed("F11"), std::nullopt);
  EXPECT_EQ(PcKeyNamed(""), std::nullopt);
}

// Labels are the unshifted ones, so 'A' and '+' find no key although 'a' and '=' do.
TEST(SharedTable, MainKeysByTheirUsLabel) {
  const std::pair<char, std::optional<PcKey>> kLabels[] = {
      {'a', K::kKeyA}, {'z', K::kKeyZ},       {'1', K::kDigit1}, {'0', K::kDigit0},
      {'-', K::kMinus}, {'=', K::kEqual},     {'[', K::kBracketLeft}, {'\'', K::kQuote},
      {'`', K::kBackquote}, {'/', K::kSlash}, {' ', K::kSpace},  {'A', std::nullopt},
      {'+', std::nullopt}, {'\0', std::nullopt}};
  for (const auto& [label, key] : kLabels) EXPECT_EQ(MainKeyLabelled(label), key) << label;
}

TEST(SharedTable, OnlyAsciiTextIsTyped) {
  EXPECT_EQ(TypeCharacter('+'), OrdinaryKey(kPlusCode));
  EXPECT_EQ(TypeCharacter(' '), OrdinaryKey(kSpaceCode));
  // Space and '~' are the two ends of printable ASCII; 0x7F, the next code, is already refused.
  EXPECT_EQ(TypeCharacter('~'), OrdinaryKey('~'));
  EXPECT_EQ(TypeCharacter(0x7F), std::nullopt);
  EXPECT_EQ(TypeCharacter(0xE9), std::nullopt);
  // Tab is typed as a key press through TypePress, not as a character.
  EXPECT_EQ(TypeCharacter('\t'), std::nullopt);
}

// The page's keydown events: KeyboardEvent.key and .code, and the modifiers held.
struct BrowserCase {
  const char* what;
  // After key and code the flags are shift, ctrl, alt and altGraph, in that order; the cases fill
  // them by position and leave off trailing ones.
  BrowserKeyDown down;
  // nullopt stands both for a key left to the browser, such as F11, and for a combination that
  // gives nothing, such as Ctrl with equals.
  std::optional<KeyText> typed;
};

void PrintTo(const BrowserCase& c, std::ostream* os) { *os << c.what; }

class BrowserKeys : public ::testing::TestWithParam<BrowserCase> {};

TEST_P(BrowserKeys, TypeWhatTheWindowTypes) {
  EXPECT_EQ(TypeBrowserKey(GetParam().down), GetParam().typed);
}

constexpr bool kShift = true;

// Num Lock has no flag here; it shows in the pair of strings. Code "Numpad8" with key "ArrowUp"
// means it is off and gives the arrow, with key "8" it is on and gives the digit. AltGr with Q
// types the '@' it produced, whereas Ctrl and Alt together type nothing. The e acute is two UTF-8
// bytes and outside ASCII, so it is refused.
INSTANTIATE_TEST_SUITE_P(
    AsTheBrowserReportsThem, BrowserKeys,
    ::testing::Values(
        BrowserCase{"plus", {"+", "Equal", kShift}, OrdinaryKey(kPlusCode)},
        BrowserCase{"keypad plus", {"+", "NumpadAdd"}, OrdinaryKey(kPlusCode)},
        BrowserCase{"minus", {"-", "Minus"}, OrdinaryKey(kMinusCode)},
        BrowserCase{"keypad minus", {"-", "NumpadSubtract"}, OrdinaryKey(kMinusCode)},
        BrowserCase{"space", {" ", "Space"}, OrdinaryKey(kSpaceCode)},
        BrowserCase{"a", {"a", "KeyA"}, OrdinaryKey('a')},
        BrowserCase{"shift a", {"A", "KeyA", kShift}, OrdinaryKey('A')},
        BrowserCase{"tab", {"Tab", "Tab"}, OrdinaryKey(kTabCode)},
        BrowserCase{"shift tab", {"Tab", "Tab", kShift}, ExtendedKey(15)},
        BrowserCase{"ctrl tab", {"Tab", "Tab", false, true}, ExtendedKey(148)},
        BrowserCase{"escape", {"Escape", "Escape"}, OrdinaryKey(kEscCode)},
        BrowserCase{"enter", {"Enter", "Enter"}, OrdinaryKey(13)},
        BrowserCase{"keypad enter", {"Enter", "NumpadEnter"}, OrdinaryKey(13)},
        BrowserCase{"backspace", {"Backspace", "Backspace"}, OrdinaryKey(8)},
        BrowserCase{"arrow up", {"ArrowUp", "ArrowUp"}, ExtendedKey(kExtendedUp)},
        BrowserCase{"alt arrow up", {"ArrowUp", "ArrowUp", false, false, true}, ExtendedKey(152)},
        BrowserCase{"home", {"Home", "Home"}, ExtendedKey(71)},
        BrowserCase{"f1", {"F1", "F1"}, ExtendedKey(kExtendedF1)},
        BrowserCase{"f11 belongs to the browser", {"F11", "F11"}, std::nullopt},
        BrowserCase{"keypad 8 without num lock", {"ArrowUp", "Numpad8"}, ExtendedKey(kExtendedUp)},
        BrowserCase{"alt keypad 7 without num lock", {"Home", "Numpad7", false, false, true},
                    std::nullopt},
        BrowserCase{"keypad 8 with num lock", {"8", "Numpad8"}, OrdinaryKey('8')},
        BrowserCase{"ctrl a", {"a", "KeyA", false, true}, OrdinaryKey(1)},
        BrowserCase{"ctrl shift a", {"A", "KeyA", kShift, true}, OrdinaryKey(1)},
        BrowserCase{"ctrl left bracket is esc", {"[", "BracketLeft", false, true},
                    OrdinaryKey(27)},
        BrowserCase{"ctrl equals gives nothing", {"=", "Equal", false, true}, std::nullopt},
        BrowserCase{"ctrl space", {" ", "Space", false, true}, OrdinaryKey(kSpaceCode)},
        BrowserCase{"alt a", {"a", "KeyA", false, false, true}, ExtendedKey(30)},
        BrowserCase{"alt a on azerty", {"a", "KeyQ", false, false, true}, ExtendedKey(16)},
        BrowserCase{"alt plus", {"+", "Equal", kShift, false, true}, ExtendedKey(131)},
        BrowserCase{"ctrl keypad plus", {"+", "NumpadAdd", false, true}, ExtendedKey(144)},
        BrowserCase{"altgr", {"@", "KeyQ", false, false, false, true}, OrdinaryKey('@')},
        BrowserCase{"ctrl alt a", {"a", "KeyA", false, true, true}, std::nullopt},
        BrowserCase{"e acute", {"\xC3\xA9", "Digit2"}, std::nullopt},
        BrowserCase{"a dead key", {"Dead", "BracketLeft"}, std::nullopt},
        BrowserCase{"shift alone", {"Shift", "ShiftLeft", kShift}, std::nullopt},
        BrowserCase{"a touch button", {"-", ""}, OrdinaryKey(kMinusCode)}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(BrowserKeys, ModifiersArriveAsOneNumber) {
  // The bits are 1 for shift, 2 for ctrl, 4 for alt and 8 for altGraph. Here 1 | 4 = 5 must set
  // shift and alt and leave the other two clear; the last two checks try 8 and 2 alone.
  const BrowserKeyDown down = WithModifiers("a", "KeyA", 1 | 4);
  EXPECT_TRUE(down.shift);
  EXPECT_FALSE(down.ctrl);
  EXPECT_TRUE(down.alt);
  EXPECT_FALSE(down.altGraph);
  EXPECT_TRUE(WithModifiers("@", "KeyQ", 8).altGraph);
  EXPECT_TRUE(WithModifiers("a", "KeyA", 2).ctrl);
}

}  // namespace
}  // namespace cascadium
