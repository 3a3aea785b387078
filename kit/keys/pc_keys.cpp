// SPDX-License-Identifier: MIT
#include "kit/keys/pc_keys.h"

#include <array>

namespace cascadium {
namespace {

// Turns a key press and the modifiers held with it into the codes a PC keyboard gives. Small
// builders fill a compile-time table with one row per key, and a compile-time check ties its order
// to PcKey, so that a key's number is its row. HeldModifiers folds three flags into one state, and
// TypePress uses that state to pick a code from the key's row. Text goes through TypeCharacter
// instead, and textIsModifiers says when a press's text must be dropped. Nothing is kept between
// calls.
constexpr KeyText kNothing{};
constexpr KeyText O(uint8_t code) { return KeyText{1, {code, 0}}; }
constexpr KeyText E(uint8_t scanCode) { return KeyText{2, {0, scanCode}}; }

struct Row {
  PcKey key;
  PcKeyCodes codes;
};

// A cursor key: the same with Shift; `alt` 0 where Alt gives nothing.
constexpr PcKeyCodes Cursor(std::string_view name, uint8_t plain, uint8_t ctrl, uint8_t alt = 0) {
  return {name, E(plain), E(plain), E(ctrl), alt != 0 ? E(alt) : kNothing};
}
constexpr PcKeyCodes Function(std::string_view name, uint8_t i) {
  // `i` counts from 0 and must stay below 10: F10 has 9 and gives 68, 93, 103 and 113, while 10
  // would give 94 with Shift, the code of Ctrl+F1.
  return {name, E(59 + i), E(84 + i), E(94 + i), E(104 + i)};
}
// A key of the main block: text alone and with Shift, the control code `ctrl` of its label and
// the extended key of its scan code.
constexpr PcKeyCodes Main(std::string_view name, KeyText ctrl, KeyText alt) {
  return {name, kNothing, kNothing, ctrl, alt};
}
constexpr PcKeyCodes Letter(std::string_view name, char letter, uint8_t scanCode) {
  // `letter` must be lower case: 'a' gives 1 and 'z' gives 26. Some letters share a code with a
  // named key: Ctrl+H gives 8 as Backspace does, and Ctrl+M gives 13 as Enter does.
  return Main(name, O(static_cast<uint8_t>(letter - 'a' + 1)), E(scanCode));
}
// A keypad operator: its text alone, and extended keys with Ctrl or Alt.
constexpr PcKeyCodes Operator(std::string_view name, uint8_t ctrl, uint8_t alt) {
  return {name, kNothing, kNothing, E(ctrl), E(alt)};
}

using K = PcKey;
constexpr std::array<Row, kPcKeyCount> kRows = {{
    {K::kEscape, {"Escape", O(kEscCode), O(kEscCode), O(kEscCode), E(1)}},
    {K::kTab, {"Tab", O(kTabCode), E(15), E(148), E(165)}},
    {K::kBackspace, {"Backspace", O(8), O(8), O(127), E(14)}},
    {K::kEnter, {"Enter", O(13), O(13), O(10), kNothing}},  // Alt+Enter is the window's
    {K::kHome, Cursor("Home", 71, 119, 151)},
    {K::kArrowUp, Cursor("ArrowUp", kExtendedUp, 141, 152)},
    {K::kPageUp, Cursor("PageUp", 73, 132, 153)},
    {K::kArrowLeft, Cursor("ArrowLeft", kExtendedLeft, 115, 155)},
    {K::kArrowRight, Cursor("ArrowRight", kExtendedRight, 116, 157)},
    {K::kEnd, Cursor("End", 79, 117, 159)},
    {K::kArrowDown, Cursor("ArrowDown", kExtendedDown, 145, 160)},
    {K::kPageDown, Cursor("PageDown", 81, 118, 161)},
    {K::kInsert, Cursor("Insert", 82, 146, 162)},
    {K::kDelete, Cursor("Delete", 83, 147, 163)},
    {K::kF1, Function("F1", 0)},
    {K::kF2, Function("F2", 1)},
    {K::kF3, Function("F3", 2)},
    {K::kF4, Function("F4", 3)},
    {K::kF5, Function("F5", 4)},
    {K::kF6, Function("F6", 5)},
    {K::kF7, Function("F7", 6)},
    {K::kF8, Function("F8", 7)},
    {K::kF9, Function("F9", 8)},
    {K::kF10, Function("F10", 9)},
    // Alt with the keypad composes a character code on the PC, which a host has no way to
    // finish: it gives nothing.
    {K::kNumpad7, Cursor("Numpad7", 71, 119)},
    {K::kNumpad8, Cursor("Numpad8", kExtendedUp, 141)},
    {K::kNumpad9, Cursor("Numpad9", 73, 132)},
    {K::kNumpad4, Cursor("Numpad4", kExtendedLeft, 115)},
    {K::kNumpad6, Cursor("Numpad6", kExtendedRight, 116)},
    {K::kNumpad1, Cursor("Numpad1", 79, 117)},
    {K::kNumpad2, Cursor("Numpad2", kExtendedDown, 145)},
    {K::kNumpad3, Cursor("Numpad3", 81, 118)},
    {K::kNumpad0, Cursor("Numpad0", 82, 146)},
    {K::kNumpadDecimal, Cursor("NumpadDecimal", 83, 147)},
    {K::kNumpadAdd, Operator("NumpadAdd", 144, 78)},
    {K::kNumpadSubtract, Operator("NumpadSubtract", 142, 74)},
    {K::kNumpadMultiply, Operator("NumpadMultiply", 150, 55)},
    {K::kNumpadDivide, Operator("NumpadDivide", 149, 164)},
    {K::kKeyA, Letter("KeyA", 'a', 30)},
    {K::kKeyB, Letter("KeyB", 'b', 48)},
    {K::kKeyC, Letter("KeyC", 'c', 46)},
    {K::kKeyD, Letter("KeyD", 'd', 32)},
    {K::kKeyE, Letter("KeyE", 'e', 18)},
    {K::kKeyF, Letter("KeyF", 'f', 33)},
    {K::kKeyG, Letter("KeyG", 'g', 34)},
    {K::kKeyH, Letter("KeyH", 'h', 35)},
    {K::kKeyI, Letter("KeyI", 'i', 23)},
    {K::kKeyJ, Letter("KeyJ", 'j', 36)},
    {K::kKeyK, Letter("KeyK", 'k', 37)},
    {K::kKeyL, Letter("KeyL", 'l', 38)},
    {K::kKeyM, Letter("KeyM", 'm', 50)},
    {K::kKeyN, Letter("KeyN", 'n', 49)},
    {K::kKeyO, Letter("KeyO", 'o', 24)},
    {K::kKeyP, Letter("KeyP", 'p', 25)},
    {K::kKeyQ, Letter("KeyQ", 'q', 16)},
    {K::kKeyR, Letter("KeyR", 'r', 19)},
    {K::kKeyS, Letter("KeyS", 's', 31)},
    {K::kKeyT, Letter("KeyT", 't', 20)},
    {K::kKeyU, Letter("KeyU", 'u', 22)},
    {K::kKeyV, Letter("KeyV", 'v', 47)},
    {K::kKeyW, Letter("KeyW", 'w', 17)},
    {K::kKeyX, Letter("KeyX", 'x', 45)},
    {K::kKeyY, Letter("KeyY", 'y', 21)},
    {K::kKeyZ, Letter("KeyZ", 'z', 44)},
    // The digit row and the two keys after it have Alt codes of their own.
    {K::kDigit1, Main("Digit1", kNothing, E(120))},
    {K::kDigit2, Main("Digit2", E(3), E(121))},  // Ctrl+2 is the PC's NUL key
    {K::kDigit3, Main("Digit3", kNothing, E(122))},
    {K::kDigit4, Main("Digit4", kNothing, E(123))},
    {K::kDigit5, Main("Digit5", kNothing, E(124))},
    {K::kDigit6, Main("Digit6", O(30), E(125))},
    {K::kDigit7, Main("Digit7", kNothing, E(126))},
    {K::kDigit8, Main("Digit8", kNothing, E(127))},
    {K::kDigit9, Main("Digit9", kNothing, E(128))},
    {K::kDigit0, Main("Digit0", kNothing, E(129))},
    {K::kMinus, Main("Minus", O(31), E(130))},
    {K::kEqual, Main("Equal", kNothing, E(131))},
    {K::kBracketLeft, Main("BracketLeft", O(27), E(26))},
    {K::kBracketRight, Main("BracketRight", O(29), E(27))},
    {K::kSemicolon, Main("Semicolon", kNothing, E(39))},
    {K::kQuote, Main("Quote", kNothing, E(40))},
    {K::kBackquote, Main("Backquote", kNothing, E(41))},
    {K::kBackslash, Main("Backslash", O(28), E(43))},
    {K::kComma, Main("Comma", kNothing, E(51))},
    {K::kPeriod, Main("Period", kNothing, E(52))},
    {K::kSlash, Main("Slash", kNothing, E(53))},
    // Space is Space with Ctrl and with Alt alike.
    {K::kSpace, Main("Space", O(kSpaceCode), O(kSpaceCode))},
}};

// A row left out fails too: the rows after it move up by one, and the empty row at the end has key
// 0, which is kEscape.
constexpr bool InEnumOrder() {
  for (int i = 0; i < kPcKeyCount; ++i) {
    if (static_cast<int>(kRows[static_cast<std::size_t>(i)].key) != i) return false;
  }
  return true;
}
static_assert(InEnumOrder(), "the table's rows stand in the order of PcKey");

// The US labels of the main block, unshifted, in the order of its keys from KeyA on.
constexpr std::string_view kMainLabels = "abcdefghijklmnopqrstuvwxyz1234567890-=[];'`\\,./ ";
// Only the count is checked here, 48 labels for 48 keys; two labels swapped would still compile
// and make MainKeyLabelled return the wrong key.
static_assert(kMainLabels.size() == kPcKeyCount - static_cast<int>(PcKey::kKeyA));

// Both ends count. The ranges TypePress asks for rest on the order in which PcKey declares its
// keys, so a key added there joins whichever range surrounds it.
bool Between(PcKey key, PcKey first, PcKey last) { return key >= first && key <= last; }

KeyText With(const PcKeyCodes& codes, Held held) {
  switch (held) {
    case Held::kNone: return codes.plain;
    case Held::kShift: return codes.shift;
    case Held::kCtrl: return codes.ctrl;
    case Held::kAlt: return codes.alt;
    case Held::kCtrlAlt: return kNothing;
  }
  return kNothing;
}

}  // namespace

// Shift counts only when neither Ctrl nor Alt is down, so Ctrl+Shift+A gives the same as Ctrl+A.
Held HeldModifiers(bool shift, bool ctrl, bool alt) {
  if (ctrl && alt) return Held::kCtrlAlt;
  if (ctrl) return Held::kCtrl;
  if (alt) return Held::kAlt;
  return shift ? Held::kShift : Held::kNone;
}

// There is no range check: `key` must be one of the enumerators. The reference points into the
// static table and stays valid for the whole run.
const PcKeyCodes& CodesOf(PcKey key) { return kRows[static_cast<std::size_t>(key)].codes; }

std::optional<PcKey> PcKeyNamed(std::string_view name) {
  for (const Row& row : kRows) {
    if (row.codes.name == name) return row.key;
  }
  return std::nullopt;
}

// A label's position in kMainLabels is the key's distance from kKeyA: '1' stands at 26, which
// leads to kDigit1. Shifted characters such as 'A' or '!' are not in the string and give nothing.
std::optional<PcKey> MainKeyLabelled(char c) {
  const std::size_t at = kMainLabels.find(c);
  if (c == '\0' || at == std::string_view::npos) return std::nullopt;
  return static_cast<PcKey>(static_cast<std::size_t>(PcKey::kKeyA) + at);
}

PcTyped TypePress(const PcPress& press) {
  const std::optional<PcKey> key = press.key;
  // These keys come first because they give codes without a modifier too. They have no text to
  // drop, so the flag stays false.
  if (key && Between(*key, PcKey::kEscape, PcKey::kF10)) {
    return {With(CodesOf(*key), press.held), false};
  }
  // With Num Lock on, these keys fall through: alone or with Shift the result is empty and the
  // digit comes as the host's text; with Ctrl or Alt the press types nothing and its text is
  // dropped.
  if (key && Between(*key, PcKey::kNumpad7, PcKey::kNumpadDecimal) && !press.numLock) {
    return {With(CodesOf(*key), press.held), false};
  }
  const bool ctrl = press.held == Held::kCtrl;
  const bool alt = press.held == Held::kAlt;
  if (!ctrl && !alt && press.held != Held::kCtrlAlt) return {};
  // The press is the modifier's: whatever text the host has for it is not typed.
  PcTyped typed{kNothing, true};
  if (key && Between(*key, PcKey::kNumpadAdd, PcKey::kNumpadDivide)) {
    typed.key = With(CodesOf(*key), press.held);
  } else if (ctrl && key && Between(*key, PcKey::kKeyA, PcKey::kSpace)) {
    // Ctrl goes by label and Alt by place. On a layout that has A where a US keyboard has Q, that
    // key gives 1 with Ctrl but (0, 16) with Alt.
    typed.key = CodesOf(*key).ctrl;
  } else if (alt && press.place && Between(*press.place, PcKey::kKeyA, PcKey::kSpace)) {
    typed.key = CodesOf(*press.place).alt;
  }
  return typed;
}

std::optional<KeyText> TypeCharacter(uint32_t character) {
  // The range is tested before the cast to 8 bits; otherwise 321 would be cut down to 65 and typed
  // as 'A'. Control characters and 127 are refused as well.
  if (character < 32 || character > 126) return std::nullopt;
  return OrdinaryKey(static_cast<uint8_t>(character));
}

}  // namespace cascadium
