// SPDX-License-Identifier: MIT
// Keys by the character they yield. SDL reports a printable character as text input, whatever
// key and layout made it (a shifted '=' key-down comes before the '+'), and Esc, Tab, Return,
// Backspace and the extended keys only as key-downs; Space and the keypad come both ways. So
// printable characters are taken from text input alone and key-downs only for the rest, which
// takes each press exactly once.
//
// Ctrl and Alt change what a key gives as the PC keyboard does (kit/keys/pc_keys.h): Ctrl goes
// by the key code, the character on the key's label, and Alt by the scan code, the key's place.
// Such a press gives no text of its own: SDL's text for Alt+A ("a") is dropped.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/keyboard.h"

namespace cascadium {

enum class WindowCommand { kNone, kToggleFullscreen, kScreenshot };

// What translation remembers from one event to the next: a key-down whose meaning Ctrl or Alt
// changed drops the text SDL sends for the same press.
struct KeyTranslation {
  bool dropText = false;
};

// Appends the keys the event yields to `keys`, in order; auto-repeats yield keys too. Alt+Enter
// and F11 belong to the window and yield its fullscreen toggle, F12 its screenshot, instead of a
// key.
//
// A game controller's button types the key the pad table gives it (kit/keys/pad_keys.h), as
// the libretro core's RetroPad does on the same pad: SDL names the buttons by an Xbox pad's
// labels and libretro by a Super Nintendo pad's, so the buttons go by their place (SDL's A,
// at the bottom, is the RetroPad's B).
WindowCommand TranslateInput(const SDL_Event& event, std::vector<KeyText>& keys,
                             KeyTranslation& translation);

}  // namespace cascadium
