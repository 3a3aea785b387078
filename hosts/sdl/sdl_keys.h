// Keys by the character they yield. SDL reports a printable character as text input, whatever
// key and layout made it (a shifted '=' key-down comes before the '+'), and Esc, Tab, Return,
// Backspace and the extended keys only as key-downs; Space and the keypad come both ways. So
// printable characters are taken from text input alone and key-downs only for the rest, which
// takes each press exactly once.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/keyboard.h"

namespace cascadium {

enum class WindowCommand { kNone, kToggleFullscreen };

// Appends the keys the event yields to `keys`, in order; auto-repeats yield keys too. Alt+Enter
// and F11 belong to the window and yield its fullscreen toggle instead of a key.
WindowCommand TranslateInput(const SDL_Event& event, std::vector<KeyText>& keys);

}  // namespace cascadium
