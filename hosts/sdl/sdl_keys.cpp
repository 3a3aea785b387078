// SPDX-License-Identifier: MIT
#include "hosts/sdl/sdl_keys.h"

#include <optional>

#include "kit/keys/pad_keys.h"
#include "kit/keys/pc_keys.h"

namespace cascadium {
namespace {

// The key as SDL's key code names it in the layout: the named keys, the keypad, and a key of
// the main block by the character on its label.
std::optional<PcKey> KeyOf(SDL_Keycode key) {
  // SDL numbers F1 to F12 consecutively, so the offset from F1 carries over: SDLK_F3 is 2 past
  // SDLK_F1 and gives kF1 + 2. This holds only while PcKey lists kF1 to kF10 without a gap. F11
  // and F12 never get this far, since TranslateKeyDown takes them first.
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (key - SDLK_F1));
  }
  switch (key) {
    case SDLK_ESCAPE: return PcKey::kEscape;
    case SDLK_TAB: return PcKey::kTab;
    case SDLK_BACKSPACE: return PcKey::kBackspace;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return PcKey::kEnter;
    case SDLK_HOME: return PcKey::kHome;
    case SDLK_UP: return PcKey::kArrowUp;
    case SDLK_PAGEUP: return PcKey::kPageUp;
    case SDLK_LEFT: return PcKey::kArrowLeft;
    case SDLK_RIGHT: return PcKey::kArrowRight;
    case SDLK_END: return PcKey::kEnd;
    case SDLK_DOWN: return PcKey::kArrowDown;
    case SDLK_PAGEDOWN: return PcKey::kPageDown;
    case SDLK_INSERT: return PcKey::kInsert;
    case SDLK_DELETE: return PcKey::kDelete;
    case SDLK_KP_7: return PcKey::kNumpad7;
    case SDLK_KP_8: return PcKey::kNumpad8;
    case SDLK_KP_9: return PcKey::kNumpad9;
    case SDLK_KP_4: return PcKey::kNumpad4;
    case SDLK_KP_6: return PcKey::kNumpad6;
    case SDLK_KP_1: return PcKey::kNumpad1;
    case SDLK_KP_2: return PcKey::kNumpad2;
    case SDLK_KP_3: return PcKey::kNumpad3;
    case SDLK_KP_0: return PcKey::kNumpad0;
    case SDLK_KP_PERIOD: return PcKey::kNumpadDecimal;
    case SDLK_KP_PLUS: return PcKey::kNumpadAdd;
    case SDLK_KP_MINUS: return PcKey::kNumpadSubtract;
    case SDLK_KP_MULTIPLY: return PcKey::kNumpadMultiply;
    case SDLK_KP_DIVIDE: return PcKey::kNumpadDivide;
    // Key codes SDL derives from scan codes have bit 30 set, so an unlisted one, such as keypad 5,
    // fails the upper bound and gives no key. SDLK_UNKNOWN is 0 and fails the lower one.
    default:
      // A printable key code is the character on the key's label.
      return key > 0 && key < 127 ? MainKeyLabelled(static_cast<char>(key)) : std::nullopt;
  }
}

// A key of the main block by its place on the keyboard, whatever the layout.
std::optional<PcKey> PlaceOf(SDL_Scancode scan) {
  // Scan codes name positions on a US keyboard: on a French layout the key labelled A sits at
  // SDL_SCANCODE_Q and gives the Q place. PcKey has to keep its letters in alphabetical order for
  // the offset to work.
  if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) {
    return static_cast<PcKey>(static_cast<int>(PcKey::kKeyA) + (scan - SDL_SCANCODE_A));
  }
  // SDL orders the digit row 1 to 9 and then 0, which is why the range ends at 0. The 0 key is 9
  // past SDL_SCANCODE_1, so PcKey needs its zero right after its nine.
  if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_0) {
    return static_cast<PcKey>(static_cast<int>(PcKey::kDigit1) + (scan - SDL_SCANCODE_1));
  }
  switch (scan) {
    case SDL_SCANCODE_MINUS: return PcKey::kMinus;
    case SDL_SCANCODE_EQUALS: return PcKey::kEqual;
    case SDL_SCANCODE_LEFTBRACKET: return PcKey::kBracketLeft;
    case SDL_SCANCODE_RIGHTBRACKET: return PcKey::kBracketRight;
    case SDL_SCANCODE_SEMICOLON: return PcKey::kSemicolon;
    case SDL_SCANCODE_APOSTROPHE: return PcKey::kQuote;
    case SDL_SCANCODE_GRAVE: return PcKey::kBackquote;
    case SDL_SCANCODE_BACKSLASH: return PcKey::kBackslash;
    case SDL_SCANCODE_COMMA: return PcKey::kComma;
    case SDL_SCANCODE_PERIOD: return PcKey::kPeriod;
    case SDL_SCANCODE_SLASH: return PcKey::kSlash;
    case SDL_SCANCODE_SPACE: return PcKey::kSpace;
    default: return std::nullopt;
  }
}

// Takes the window's own keys first, then describes the press by both label and place and lets
// TypePress decide what it types.
WindowCommand TranslateKeyDown(const SDL_KeyboardEvent& event, std::vector<KeyText>& keys,
                               KeyTranslation& translation) {
  const SDL_Keycode key = event.keysym.sym;
  const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
  // Cleared on each key-down, before any return, so a press whose text never arrived can't swallow
  // the text of a later one.
  translation.dropText = false;
  if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
    // A held toggle would flip the window back and forth with every repeat.
    return event.repeat ? WindowCommand::kNone : WindowCommand::kToggleFullscreen;
  }
  if (key == SDLK_F12) return event.repeat ? WindowCommand::kNone : WindowCommand::kScreenshot;
  const uint16_t mod = event.keysym.mod;
  // Where SDL reports AltGr as KMOD_MODE, Alt counts as not held, so the characters AltGr makes
  // still come through as text.
  const PcPress press{KeyOf(key), PlaceOf(event.keysym.scancode),
                      HeldModifiers((mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0,
                                    alt && (mod & KMOD_MODE) == 0),
                      (mod & KMOD_NUM) != 0};
  const PcTyped typed = TypePress(press);
  translation.dropText = typed.textIsModifiers;
  if (typed.key.length > 0) keys.push_back(typed.key);
  return WindowCommand::kNone;
}

// The RetroPad's button at the place of SDL's.
std::optional<PadButton> PadButtonOf(uint8_t button) {
  switch (button) {
    // The face buttons swap in pairs: SDL's X, on the left, becomes kY, and its Y, at the top,
    // becomes kX.
    case SDL_CONTROLLER_BUTTON_A: return PadButton::kB;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::kA;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::kY;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::kX;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::kSelect;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::kStart;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::kUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::kDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::kLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::kRight;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::kL;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::kR;
    default: return std::nullopt;
  }
}

}  // namespace

// Pass events in the order SDL delivers them and with the same `translation`, because a key-down
// leaves a flag there that the text event after it reads.
WindowCommand TranslateInput(const SDL_Event& event, std::vector<KeyText>& keys,
                             KeyTranslation& translation) {
  if (event.type == SDL_KEYDOWN) return TranslateKeyDown(event.key, keys, translation);
  if (event.type == SDL_CONTROLLERBUTTONDOWN) {
    if (const auto button = PadButtonOf(event.cbutton.button)) {
      if (const KeyText key = PadKey(*button); key.length > 0) keys.push_back(key);
    }
    return WindowCommand::kNone;
  }
  if (event.type == SDL_TEXTINPUT) {
    // The flag covers one text event: Alt+A sets it on the key-down, the "a" is dropped here, and
    // the next text is typed as usual.
    if (translation.dropText) {
      translation.dropText = false;
      return WindowCommand::kNone;
    }
    // A byte of a character beyond ASCII is no character of its own: none is typed.
    for (const char* c = event.text.text; *c != '\0'; ++c) {
      // Plain char may be signed, so without the cast the first byte of "é", 0xC3, could read as
      // -61 instead of 195.
      if (auto typed = TypeCharacter(static_cast<unsigned char>(*c))) keys.push_back(*typed);
    }
  }
  return WindowCommand::kNone;
}

}  // namespace cascadium
