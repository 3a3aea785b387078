// SPDX-License-Identifier: MIT
#include "hosts/web/web_keys.h"

#include "kit/keys/pc_keys.h"

namespace cascadium {
namespace {

bool Between(PcKey key, PcKey first, PcKey last) { return key >= first && key <= last; }

bool OneCharacter(std::string_view text) {
  return text.size() == 1 && static_cast<unsigned char>(text[0]) < 128;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

BrowserKeyDown WithModifiers(std::string_view key, std::string_view code, int modifiers) {
  return {key, code, (modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0,
          (modifiers & 8) != 0};
}

std::optional<KeyText> TypeBrowserKey(const BrowserKeyDown& down) {
  PcPress press;
  press.held = HeldModifiers(down.shift, down.ctrl, down.alt && !down.altGraph);
  const std::optional<PcKey> place = PcKeyNamed(down.code);
  if (place && Between(*place, PcKey::kNumpad7, PcKey::kNumpadDivide)) {
    // The keypad by its place; with Num Lock its digits give their text as `key`, without it
    // the names of the cursor keys they are labelled with.
    press.key = place;
    press.numLock = OneCharacter(down.key);
  } else if (auto named = PcKeyNamed(down.key); named && Between(*named, PcKey::kEscape,
                                                                   PcKey::kF10)) {
    press.key = named;  // NumpadEnter's key is "Enter" too
  } else if (OneCharacter(down.key)) {
    press.key = MainKeyLabelled(Lower(down.key[0]));
  }
  if (place && Between(*place, PcKey::kKeyA, PcKey::kSpace)) press.place = place;
  const PcTyped typed = TypePress(press);
  if (typed.key.length > 0) return typed.key;
  if (typed.textIsModifiers || !OneCharacter(down.key)) return std::nullopt;
  return TypeCharacter(static_cast<unsigned char>(down.key[0]));
}

}  // namespace cascadium
