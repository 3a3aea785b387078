#include "hosts/sdl/sdl_keys.h"

#include <optional>

namespace cascadium {
namespace {

// The second character the PC keyboard gives for each extended key.
std::optional<uint8_t> ExtendedCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_F1:
      return uint8_t{59};
    case SDLK_F2:
      return uint8_t{60};
    case SDLK_F3:
      return uint8_t{61};
    case SDLK_F4:
      return uint8_t{62};
    case SDLK_F5:
      return uint8_t{63};
    case SDLK_F6:
      return uint8_t{64};
    case SDLK_F7:
      return uint8_t{65};
    case SDLK_F8:
      return uint8_t{66};
    case SDLK_F9:
      return uint8_t{67};
    case SDLK_F10:
      return uint8_t{68};
    case SDLK_F12:
      return uint8_t{134};
    case SDLK_HOME:
      return uint8_t{71};
    case SDLK_UP:
      return kExtendedUp;
    case SDLK_PAGEUP:
      return uint8_t{73};
    case SDLK_LEFT:
      return kExtendedLeft;
    case SDLK_RIGHT:
      return kExtendedRight;
    case SDLK_END:
      return uint8_t{79};
    case SDLK_DOWN:
      return kExtendedDown;
    case SDLK_PAGEDOWN:
      return uint8_t{81};
    case SDLK_INSERT:
      return uint8_t{82};
    case SDLK_DELETE:
      return uint8_t{83};
    default:
      return std::nullopt;
  }
}

// Without Num Lock the keypad's digits are the cursor keys they are labelled with, and give no
// text; with it they give digits as text, taken there.
std::optional<uint8_t> KeypadCursorCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_7:
      return uint8_t{71};
    case SDLK_KP_8:
      return kExtendedUp;
    case SDLK_KP_9:
      return uint8_t{73};
    case SDLK_KP_4:
      return kExtendedLeft;
    case SDLK_KP_6:
      return kExtendedRight;
    case SDLK_KP_1:
      return uint8_t{79};
    case SDLK_KP_2:
      return kExtendedDown;
    case SDLK_KP_3:
      return uint8_t{81};
    case SDLK_KP_0:
      return uint8_t{82};
    case SDLK_KP_PERIOD:
      return uint8_t{83};
    default:
      return std::nullopt;
  }
}

std::optional<uint8_t> OrdinaryCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
      return kEscCode;
    case SDLK_TAB:
      return kTabCode;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return uint8_t{13};
    case SDLK_BACKSPACE:
      return uint8_t{8};
    default:
      return std::nullopt;
  }
}

WindowCommand TranslateKeyDown(const SDL_KeyboardEvent& event, std::vector<KeyText>& keys) {
  const SDL_Keycode key = event.keysym.sym;
  const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
  if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
    // A held toggle would flip the window back and forth with every repeat.
    return event.repeat ? WindowCommand::kNone : WindowCommand::kToggleFullscreen;
  }
  if (auto code = OrdinaryCode(key)) {
    keys.push_back(OrdinaryKey(*code));
  } else if (auto scan = ExtendedCode(key)) {
    keys.push_back(ExtendedKey(*scan));
  } else if ((event.keysym.mod & KMOD_NUM) == 0) {
    if (auto cursor = KeypadCursorCode(key)) keys.push_back(ExtendedKey(*cursor));
  }
  return WindowCommand::kNone;
}

}  // namespace

WindowCommand TranslateInput(const SDL_Event& event, std::vector<KeyText>& keys) {
  if (event.type == SDL_KEYDOWN) return TranslateKeyDown(event.key, keys);
  if (event.type == SDL_TEXTINPUT) {
    for (const char* c = event.text.text; *c != '\0'; ++c) {
      auto code = static_cast<unsigned char>(*c);
      // Characters beyond ASCII have no code the demo could read; they are not typed.
      if (code >= 32 && code <= 126) keys.push_back(OrdinaryKey(code));
    }
  }
  return WindowCommand::kNone;
}

}  // namespace cascadium
