#include "hosts/sdl/sdl_keys.h"

#include <optional>

namespace cascadium {
namespace {

enum class Held { kNone, kShift, kCtrl, kAlt, kCtrlAlt };

// AltGr types the characters of a layout's third level, as text: it is no Alt to the demo.
Held HeldModifiers(uint16_t mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0 && (mod & KMOD_MODE) == 0;
  if (ctrl && alt) return Held::kCtrlAlt;
  if (ctrl) return Held::kCtrl;
  if (alt) return Held::kAlt;
  return (mod & KMOD_SHIFT) != 0 ? Held::kShift : Held::kNone;
}

constexpr KeyText kNothing{};
constexpr KeyText O(uint8_t code) { return KeyText{1, {code, 0}}; }
constexpr KeyText E(uint8_t scanCode) { return KeyText{2, {0, scanCode}}; }

// What a key that gives no text gives alone and with each modifier, as the PC keyboard reports
// it. Ctrl and Alt together give nothing.
struct SpecialKey {
  KeyText plain, shift, ctrl, alt;
  KeyText With(Held held) const {
    switch (held) {
      case Held::kNone:
        return plain;
      case Held::kShift:
        return shift;
      case Held::kCtrl:
        return ctrl;
      case Held::kAlt:
        return alt;
      case Held::kCtrlAlt:
        return kNothing;
    }
    return kNothing;
  }
};

// A cursor key: the same with Shift; `alt` 0 where Alt gives nothing.
constexpr SpecialKey Cursor(uint8_t plain, uint8_t ctrl, uint8_t alt = 0) {
  return {E(plain), E(plain), E(ctrl), alt != 0 ? E(alt) : kNothing};
}

std::optional<SpecialKey> Special(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    const auto i = static_cast<uint8_t>(key - SDLK_F1);
    return SpecialKey{E(59 + i), E(84 + i), E(94 + i), E(104 + i)};
  }
  switch (key) {
    case SDLK_ESCAPE:
      return SpecialKey{O(kEscCode), O(kEscCode), O(kEscCode), E(1)};
    case SDLK_TAB:
      return SpecialKey{O(kTabCode), E(15), E(148), E(165)};
    case SDLK_BACKSPACE:
      return SpecialKey{O(8), O(8), O(127), E(14)};
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return SpecialKey{O(13), O(13), O(10), kNothing};  // Alt+Enter is the window's
    case SDLK_HOME:
      return Cursor(71, 119, 151);
    case SDLK_UP:
      return Cursor(kExtendedUp, 141, 152);
    case SDLK_PAGEUP:
      return Cursor(73, 132, 153);
    case SDLK_LEFT:
      return Cursor(kExtendedLeft, 115, 155);
    case SDLK_RIGHT:
      return Cursor(kExtendedRight, 116, 157);
    case SDLK_END:
      return Cursor(79, 117, 159);
    case SDLK_DOWN:
      return Cursor(kExtendedDown, 145, 160);
    case SDLK_PAGEDOWN:
      return Cursor(81, 118, 161);
    case SDLK_INSERT:
      return Cursor(82, 146, 162);
    case SDLK_DELETE:
      return Cursor(83, 147, 163);
    default:
      return std::nullopt;
  }
}

// Without Num Lock the keypad's digits are the cursor keys they are labelled with, and give no
// text; with it they give digits as text, taken there. Alt with the keypad composes a character
// code on the PC, which a window has no way to finish: it gives nothing.
std::optional<SpecialKey> KeypadCursor(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_7:
      return Cursor(71, 119);
    case SDLK_KP_8:
      return Cursor(kExtendedUp, 141);
    case SDLK_KP_9:
      return Cursor(73, 132);
    case SDLK_KP_4:
      return Cursor(kExtendedLeft, 115);
    case SDLK_KP_6:
      return Cursor(kExtendedRight, 116);
    case SDLK_KP_1:
      return Cursor(79, 117);
    case SDLK_KP_2:
      return Cursor(kExtendedDown, 145);
    case SDLK_KP_3:
      return Cursor(81, 118);
    case SDLK_KP_0:
      return Cursor(82, 146);
    case SDLK_KP_PERIOD:
      return Cursor(83, 147);
    default:
      return std::nullopt;
  }
}

// The keypad's operators with Ctrl or Alt, which then give extended keys instead of their text.
KeyText KeypadOperator(SDL_Keycode key, Held held) {
  if (held != Held::kCtrl && held != Held::kAlt) return kNothing;
  const bool ctrl = held == Held::kCtrl;
  switch (key) {
    case SDLK_KP_PLUS:
      return E(ctrl ? 144 : 78);
    case SDLK_KP_MINUS:
      return E(ctrl ? 142 : 74);
    case SDLK_KP_MULTIPLY:
      return E(ctrl ? 150 : 55);
    case SDLK_KP_DIVIDE:
      return E(ctrl ? 149 : 164);
    default:
      return kNothing;
  }
}

// Ctrl with a key of the main block: the control codes, by the character the key is labelled
// with in the layout.
KeyText WithCtrl(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return O(static_cast<uint8_t>(key - SDLK_a + 1));
  switch (key) {
    case SDLK_LEFTBRACKET:
      return O(27);
    case SDLK_BACKSLASH:
      return O(28);
    case SDLK_RIGHTBRACKET:
      return O(29);
    case SDLK_6:
      return O(30);
    case SDLK_MINUS:
      return O(31);
    case SDLK_2:
      return E(3);
    case SDLK_SPACE:
      return O(kSpaceCode);
    default:
      return kNothing;
  }
}

// Alt with a key of the main block: the extended key of the key's own scan code, by its place
// on the keyboard whatever the layout; the digit row and the two keys after it have codes of
// their own.
KeyText WithAlt(SDL_Scancode scan) {
  if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_0) {
    return E(static_cast<uint8_t>(120 + (scan - SDL_SCANCODE_1)));
  }
  switch (scan) {
    case SDL_SCANCODE_MINUS: return E(130);
    case SDL_SCANCODE_EQUALS: return E(131);
    case SDL_SCANCODE_Q: return E(16);
    case SDL_SCANCODE_W: return E(17);
    case SDL_SCANCODE_E: return E(18);
    case SDL_SCANCODE_R: return E(19);
    case SDL_SCANCODE_T: return E(20);
    case SDL_SCANCODE_Y: return E(21);
    case SDL_SCANCODE_U: return E(22);
    case SDL_SCANCODE_I: return E(23);
    case SDL_SCANCODE_O: return E(24);
    case SDL_SCANCODE_P: return E(25);
    case SDL_SCANCODE_LEFTBRACKET: return E(26);
    case SDL_SCANCODE_RIGHTBRACKET: return E(27);
    case SDL_SCANCODE_A: return E(30);
    case SDL_SCANCODE_S: return E(31);
    case SDL_SCANCODE_D: return E(32);
    case SDL_SCANCODE_F: return E(33);
    case SDL_SCANCODE_G: return E(34);
    case SDL_SCANCODE_H: return E(35);
    case SDL_SCANCODE_J: return E(36);
    case SDL_SCANCODE_K: return E(37);
    case SDL_SCANCODE_L: return E(38);
    case SDL_SCANCODE_SEMICOLON: return E(39);
    case SDL_SCANCODE_APOSTROPHE: return E(40);
    case SDL_SCANCODE_GRAVE: return E(41);
    case SDL_SCANCODE_BACKSLASH: return E(43);
    case SDL_SCANCODE_Z: return E(44);
    case SDL_SCANCODE_X: return E(45);
    case SDL_SCANCODE_C: return E(46);
    case SDL_SCANCODE_V: return E(47);
    case SDL_SCANCODE_B: return E(48);
    case SDL_SCANCODE_N: return E(49);
    case SDL_SCANCODE_M: return E(50);
    case SDL_SCANCODE_COMMA: return E(51);
    case SDL_SCANCODE_PERIOD: return E(52);
    case SDL_SCANCODE_SLASH: return E(53);
    case SDL_SCANCODE_SPACE: return O(kSpaceCode);
    default: return kNothing;
  }
}

WindowCommand TranslateKeyDown(const SDL_KeyboardEvent& event, std::vector<KeyText>& keys,
                               KeyTranslation& translation) {
  const SDL_Keycode key = event.keysym.sym;
  const Held held = HeldModifiers(event.keysym.mod);
  const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
  translation.dropText = false;
  if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
    // A held toggle would flip the window back and forth with every repeat.
    return event.repeat ? WindowCommand::kNone : WindowCommand::kToggleFullscreen;
  }
  if (key == SDLK_F12) return event.repeat ? WindowCommand::kNone : WindowCommand::kScreenshot;
  KeyText typed = kNothing;
  if (auto special = Special(key)) {
    typed = special->With(held);
  } else if ((event.keysym.mod & KMOD_NUM) == 0 && KeypadCursor(key)) {
    typed = KeypadCursor(key)->With(held);
  } else if (held == Held::kCtrl || held == Held::kAlt || held == Held::kCtrlAlt) {
    // The press is the modifier's: whatever text SDL sends for it is not typed.
    translation.dropText = true;
    if (held == Held::kCtrl) typed = WithCtrl(key);
    if (held == Held::kAlt) typed = WithAlt(event.keysym.scancode);
    if (typed == kNothing) typed = KeypadOperator(key, held);
  }
  if (typed.length > 0) keys.push_back(typed);
  return WindowCommand::kNone;
}

}  // namespace

WindowCommand TranslateInput(const SDL_Event& event, std::vector<KeyText>& keys,
                             KeyTranslation& translation) {
  if (event.type == SDL_KEYDOWN) return TranslateKeyDown(event.key, keys, translation);
  if (event.type == SDL_TEXTINPUT) {
    if (translation.dropText) {
      translation.dropText = false;
      return WindowCommand::kNone;
    }
    for (const char* c = event.text.text; *c != '\0'; ++c) {
      auto code = static_cast<unsigned char>(*c);
      // Characters beyond ASCII have no code the demo could read; they are not typed.
      if (code >= 32 && code <= 126) keys.push_back(OrdinaryKey(code));
    }
  }
  return WindowCommand::kNone;
}

}  // namespace cascadium
