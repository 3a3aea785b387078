// SPDX-License-Identifier: MIT
// The codes a PC keyboard gives, as the demo's keyboard reads them: one character for an
// ordinary key, 0 and the key's code for an extended one. Every host translates its presses
// through this one table, so the window and the page type the same keys.
//
// Ctrl and Alt change what a key gives as the PC keyboard does: Ctrl with a letter gives its
// control code (Ctrl+A is 1), Alt with a key of the main block the extended key of its scan
// code (Alt+A is (0, 30)), and Tab, Backspace, Enter, the function keys and the cursor keys
// give codes of their own with Shift, Ctrl or Alt (Shift+Tab is (0, 15)). Ctrl and Alt
// together give nothing. Such a press gives no text of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace cascadium {

// The modifiers as the PC tells them apart.
enum class Held { kNone, kShift, kCtrl, kAlt, kCtrlAlt };

// AltGr types the characters of a layout's third level, as text: it is no Alt to the demo, so
// a host gives `alt` false for it.
Held HeldModifiers(bool shift, bool ctrl, bool alt);

// The keys a modifier changes, each named as the keyboard's place is named where hosts agree
// on one ("KeyA" is the place of a US keyboard's A, "Numpad7" the keypad's 7).
enum class PcKey : uint8_t {
  // Keys that give no text.
  kEscape, kTab, kBackspace, kEnter, kHome, kArrowUp, kPageUp, kArrowLeft, kArrowRight, kEnd,
  kArrowDown, kPageDown, kInsert, kDelete,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  // The keypad's digits and point: cursor keys without Num Lock, digits as text with it.
  kNumpad7, kNumpad8, kNumpad9, kNumpad4, kNumpad6, kNumpad1, kNumpad2, kNumpad3, kNumpad0,
  kNumpadDecimal,
  // The keypad's operators: text alone, extended keys with Ctrl or Alt.
  kNumpadAdd, kNumpadSubtract, kNumpadMultiply, kNumpadDivide,
  // The main block: text alone; with Ctrl by the character on the key's label, with Alt by
  // the key's place.
  kKeyA, kKeyB, kKeyC, kKeyD, kKeyE, kKeyF, kKeyG, kKeyH, kKeyI, kKeyJ, kKeyK, kKeyL, kKeyM,
  kKeyN, kKeyO, kKeyP, kKeyQ, kKeyR, kKeyS, kKeyT, kKeyU, kKeyV, kKeyW, kKeyX, kKeyY, kKeyZ,
  kDigit1, kDigit2, kDigit3, kDigit4, kDigit5, kDigit6, kDigit7, kDigit8, kDigit9, kDigit0,
  kMinus, kEqual, kBracketLeft, kBracketRight, kSemicolon, kQuote, kBackquote, kBackslash,
  kComma, kPeriod, kSlash, kSpace,
};
inline constexpr int kPcKeyCount = static_cast<int>(PcKey::kSpace) + 1;

// What a key gives alone and with each modifier; empty text where it gives nothing (a key of
// the main block alone gives its text, which the host takes as text).
struct PcKeyCodes {
  std::string_view name;
  KeyText plain, shift, ctrl, alt;
};

const PcKeyCodes& CodesOf(PcKey key);
std::optional<PcKey> PcKeyNamed(std::string_view name);
// The key of the main block whose US label shows `c` unshifted ('a', '1', '[', ' ').
std::optional<PcKey> MainKeyLabelled(char c);

// One press as a host reports it.
struct PcPress {
  // The key as the layout names it: the named keys and the keypad by what they are, a key of
  // the main block by the character on its label (what Ctrl goes by).
  std::optional<PcKey> key;
  // A key of the main block by its place on the keyboard, whatever the layout (what Alt goes
  // by).
  std::optional<PcKey> place;
  Held held = Held::kNone;
  bool numLock = false;
};

struct PcTyped {
  KeyText key;               // empty text: the press types nothing of its own
  bool textIsModifiers = false;  // the press belongs to Ctrl or Alt: any text it sends is not typed
};

// What the press types, besides the text a host may get for it.
PcTyped TypePress(const PcPress& press);

// A character of text a host received: the ordinary key that types it, or nothing beyond ASCII,
// which has no code the demo could read.
std::optional<KeyText> TypeCharacter(uint32_t character);

}  // namespace cascadium
