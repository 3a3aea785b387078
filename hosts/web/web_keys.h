// SPDX-License-Identifier: MIT
// The browser's key presses in the PC's codes: a keydown event as the page hands it over, its
// `key` (what the layout makes of the press) and `code` (the key's place), through the one
// table every host shares (kit/keys/pc_keys.h). The browser has no text event of its own for
// a press: a key whose `key` is one printable character types that character.
#pragma once

#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace cascadium {

struct BrowserKeyDown {
  std::string_view key;   // KeyboardEvent.key: "a", "A", "+", "Tab", "ArrowUp", "Home", "Dead"
  std::string_view code;  // KeyboardEvent.code: "KeyA", "Equal", "Numpad7", "" for none
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool altGraph = false;  // a layout's third level: text, not Alt
};

// The page's modifiers as one number: shift 1, ctrl 2, alt 4, altGraph 8.
BrowserKeyDown WithModifiers(std::string_view key, std::string_view code, int modifiers);

// The key the press types, if any.
std::optional<KeyText> TypeBrowserKey(const BrowserKeyDown& press);

}  // namespace cascadium
