// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosts/sdl/sdl_keys.h"

namespace cascadium {
namespace {

// Where a US keyboard has the key: what Alt goes by.
SDL_Scancode UsScancode(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return SDL_Scancode(SDL_SCANCODE_A + (key - SDLK_a));
  if (key >= SDLK_1 && key <= SDLK_9) return SDL_Scancode(SDL_SCANCODE_1 + (key - SDLK_1));
  switch (key) {
    case SDLK_0: return SDL_SCANCODE_0;
    case SDLK_MINUS: return SDL_SCANCODE_MINUS;
    case SDLK_EQUALS: return SDL_SCANCODE_EQUALS;
    case SDLK_LEFTBRACKET: return SDL_SCANCODE_LEFTBRACKET;
    case SDLK_SPACE: return SDL_SCANCODE_SPACE;
    default: return SDL_SCANCODE_UNKNOWN;
  }
}

// A key-down of `key` on the key at `scancode`, as another layout places it.
SDL_Event KeyAt(SDL_Keycode key, SDL_Scancode scancode, uint16_t mod) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event KeyDown(SDL_Keycode key, uint16_t mod = KMOD_NONE, bool repeat = false) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = UsScancode(key);
  event.key.keysym.mod = mod;
  event.key.repeat = repeat ? 1 : 0;
  return event;
}

SDL_Event Text(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, text, sizeof event.text.text - 1);
  return event;
}

struct Press {
  const char* what;
  std::vector<SDL_Event> events;  // as SDL delivers one press, in order
  std::vector<KeyText> keys;      // what the type-ahead queue must receive
};

void PrintTo(const Press& p, std::ostream* os) {
  *os << p.what;
}

class OnePress : public ::testing::TestWithParam<Press> {};

TEST_P(OnePress, YieldsItsKeyExactlyOnce) {
  std::vector<KeyText> keys;
  KeyTranslation translation;
  for (const SDL_Event& event : GetParam().events) {
    EXPECT_EQ(TranslateInput(event, keys, translation), WindowCommand::kNone);
  }
  EXPECT_EQ(keys, GetParam().keys);
}

const SDL_Event kReleased = [] {
  SDL_Event event{};
  event.type = SDL_KEYUP;
  event.key.keysym.sym = SDLK_TAB;
  return event;
}();

INSTANTIATE_TEST_SUITE_P(
    AsSdlDeliversThem, OnePress,
    ::testing::Values(
        // the main row: a shifted '=' key-down, then the text
        Press{"plus", {KeyDown(SDLK_EQUALS, KMOD_LSHIFT), Text("+")}, {OrdinaryKey(kPlusCode)}},
        Press{"minus", {KeyDown(SDLK_MINUS), Text("-")}, {OrdinaryKey(kMinusCode)}},
        // the keypad and Space come both ways
        Press{"keypad plus", {KeyDown(SDLK_KP_PLUS), Text("+")}, {OrdinaryKey(kPlusCode)}},
        Press{"keypad minus", {KeyDown(SDLK_KP_MINUS), Text("-")}, {OrdinaryKey(kMinusCode)}},
        Press{"space", {KeyDown(SDLK_SPACE), Text(" ")}, {OrdinaryKey(kSpaceCode)}},
        Press{"keypad digit with Num Lock",
              {KeyDown(SDLK_KP_8, KMOD_NUM), Text("8")},
              {OrdinaryKey('8')}},
        // a layout where '+' has a key of its own
        Press{"plus key", {KeyDown(SDLK_PLUS), Text("+")}, {OrdinaryKey(kPlusCode)}},
        // only key-downs for these
        Press{"tab", {KeyDown(SDLK_TAB), kReleased}, {OrdinaryKey(kTabCode)}},
        Press{"esc", {KeyDown(SDLK_ESCAPE)}, {OrdinaryKey(kEscCode)}},
        Press{"return", {KeyDown(SDLK_RETURN)}, {OrdinaryKey(13)}},
        Press{"keypad enter", {KeyDown(SDLK_KP_ENTER)}, {OrdinaryKey(13)}},
        Press{"backspace", {KeyDown(SDLK_BACKSPACE)}, {OrdinaryKey(8)}},
        Press{"up", {KeyDown(SDLK_UP)}, {ExtendedKey(kExtendedUp)}},
        Press{"down", {KeyDown(SDLK_DOWN)}, {ExtendedKey(kExtendedDown)}},
        Press{"left", {KeyDown(SDLK_LEFT)}, {ExtendedKey(kExtendedLeft)}},
        Press{"right", {KeyDown(SDLK_RIGHT)}, {ExtendedKey(kExtendedRight)}},
        Press{"f1", {KeyDown(SDLK_F1)}, {ExtendedKey(kExtendedF1)}},
        Press{"f10", {KeyDown(SDLK_F10)}, {ExtendedKey(68)}},
        Press{"home", {KeyDown(SDLK_HOME)}, {ExtendedKey(71)}},
        Press{"end", {KeyDown(SDLK_END)}, {ExtendedKey(79)}},
        Press{"page up", {KeyDown(SDLK_PAGEUP)}, {ExtendedKey(73)}},
        Press{"page down", {KeyDown(SDLK_PAGEDOWN)}, {ExtendedKey(81)}},
        Press{"insert", {KeyDown(SDLK_INSERT)}, {ExtendedKey(82)}},
        Press{"delete", {KeyDown(SDLK_DELETE)}, {ExtendedKey(83)}},
        // without Num Lock the keypad's 8 is its up arrow and gives no text
        Press{"keypad up", {KeyDown(SDLK_KP_8)}, {ExtendedKey(kExtendedUp)}},
        // shift and control alone type nothing
        Press{"shift", {KeyDown(SDLK_LSHIFT, KMOD_LSHIFT)}, {}},
        Press{"control", {KeyDown(SDLK_LCTRL, KMOD_LCTRL)}, {}},
        // characters beyond ASCII have no code to give
        Press{"e acute", {KeyDown(SDLK_e), Text("\xC3\xA9")}, {}}),
    [](const ::testing::TestParamInfo<Press>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

// Shift, Ctrl and Alt as the PC keyboard gives them: none of Shift+Tab, Ctrl+Tab and Alt+Tab
// is Tab, so none toggles the overlay; Ctrl with a letter is its control code; Alt with a key
// is the extended key of its scan code, and the text SDL sends for that press is not typed.
INSTANTIATE_TEST_SUITE_P(
    WithModifiers, OnePress,
    ::testing::Values(
        Press{"shift tab", {KeyDown(SDLK_TAB, KMOD_LSHIFT)}, {ExtendedKey(15)}},
        Press{"ctrl tab", {KeyDown(SDLK_TAB, KMOD_LCTRL)}, {ExtendedKey(148)}},
        Press{"alt tab", {KeyDown(SDLK_TAB, KMOD_LALT)}, {ExtendedKey(165)}},
        Press{"right ctrl tab", {KeyDown(SDLK_TAB, KMOD_RCTRL)}, {ExtendedKey(148)}},
        Press{"ctrl alt tab", {KeyDown(SDLK_TAB, KMOD_LCTRL | KMOD_LALT)}, {}},
        // SDL sends no text with Ctrl
        Press{"ctrl a", {KeyDown(SDLK_a, KMOD_LCTRL)}, {OrdinaryKey(1)}},
        Press{"ctrl z", {KeyDown(SDLK_z, KMOD_RCTRL)}, {OrdinaryKey(26)}},
        Press{"ctrl shift a", {KeyDown(SDLK_a, KMOD_LCTRL | KMOD_LSHIFT)}, {OrdinaryKey(1)}},
        Press{"ctrl left bracket is esc", {KeyDown(SDLK_LEFTBRACKET, KMOD_LCTRL)}, {OrdinaryKey(27)}},
        Press{"ctrl 2", {KeyDown(SDLK_2, KMOD_LCTRL)}, {ExtendedKey(3)}},
        Press{"ctrl minus", {KeyDown(SDLK_MINUS, KMOD_LCTRL)}, {OrdinaryKey(31)}},
        Press{"ctrl equals gives nothing", {KeyDown(SDLK_EQUALS, KMOD_LCTRL)}, {}},
        Press{"ctrl enter", {KeyDown(SDLK_RETURN, KMOD_LCTRL)}, {OrdinaryKey(10)}},
        Press{"ctrl backspace", {KeyDown(SDLK_BACKSPACE, KMOD_LCTRL)}, {OrdinaryKey(127)}},
        Press{"ctrl space", {KeyDown(SDLK_SPACE, KMOD_LCTRL), Text(" ")}, {OrdinaryKey(32)}},
        // SDL sends the letter as text too; only the extended key is typed
        Press{"alt a", {KeyDown(SDLK_a, KMOD_LALT), Text("a")}, {ExtendedKey(30)}},
        Press{"alt q", {KeyDown(SDLK_q, KMOD_LALT), Text("q")}, {ExtendedKey(16)}},
        Press{"alt m", {KeyDown(SDLK_m, KMOD_RALT), Text("m")}, {ExtendedKey(50)}},
        Press{"alt shift a", {KeyDown(SDLK_a, KMOD_LALT | KMOD_LSHIFT), Text("A")}, {ExtendedKey(30)}},
        Press{"alt 1", {KeyDown(SDLK_1, KMOD_LALT), Text("1")}, {ExtendedKey(120)}},
        Press{"alt 0", {KeyDown(SDLK_0, KMOD_LALT), Text("0")}, {ExtendedKey(129)}},
        Press{"alt minus", {KeyDown(SDLK_MINUS, KMOD_LALT), Text("-")}, {ExtendedKey(130)}},
        Press{"alt plus", {KeyDown(SDLK_EQUALS, KMOD_LALT | KMOD_LSHIFT), Text("+")}, {ExtendedKey(131)}},
        Press{"alt space is space", {KeyDown(SDLK_SPACE, KMOD_LALT), Text(" ")}, {OrdinaryKey(32)}},
        Press{"alt esc", {KeyDown(SDLK_ESCAPE, KMOD_LALT)}, {ExtendedKey(1)}},
        Press{"alt backspace", {KeyDown(SDLK_BACKSPACE, KMOD_LALT)}, {ExtendedKey(14)}},
        // Alt goes by the key's place: an AZERTY keyboard's 'a' sits where Q is
        Press{"alt a on azerty", {KeyAt(SDLK_a, SDL_SCANCODE_Q, KMOD_LALT), Text("a")}, {ExtendedKey(16)}},
        // AltGr types a layout's third level as text
        Press{"altgr", {KeyAt(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT | KMOD_MODE), Text("@")}, {OrdinaryKey('@')}},
        Press{"ctrl alt a", {KeyDown(SDLK_a, KMOD_LCTRL | KMOD_LALT), Text("a")}, {}},
        // the keypad's operators stop being + and - with Ctrl or Alt
        Press{"ctrl keypad plus", {KeyDown(SDLK_KP_PLUS, KMOD_LCTRL), Text("+")}, {ExtendedKey(144)}},
        Press{"alt keypad minus", {KeyDown(SDLK_KP_MINUS, KMOD_LALT), Text("-")}, {ExtendedKey(74)}},
        Press{"shift keypad plus", {KeyDown(SDLK_KP_PLUS, KMOD_LSHIFT), Text("+")}, {OrdinaryKey(kPlusCode)}},
        // function and cursor keys with each modifier
        Press{"shift f1", {KeyDown(SDLK_F1, KMOD_LSHIFT)}, {ExtendedKey(84)}},
        Press{"ctrl f1", {KeyDown(SDLK_F1, KMOD_LCTRL)}, {ExtendedKey(94)}},
        Press{"alt f10", {KeyDown(SDLK_F10, KMOD_LALT)}, {ExtendedKey(113)}},
        Press{"shift up is up", {KeyDown(SDLK_UP, KMOD_LSHIFT)}, {ExtendedKey(kExtendedUp)}},
        Press{"ctrl left", {KeyDown(SDLK_LEFT, KMOD_LCTRL)}, {ExtendedKey(115)}},
        Press{"alt up", {KeyDown(SDLK_UP, KMOD_LALT)}, {ExtendedKey(152)}},
        Press{"ctrl keypad home", {KeyDown(SDLK_KP_7, KMOD_LCTRL)}, {ExtendedKey(119)}},
        Press{"alt keypad home", {KeyDown(SDLK_KP_7, KMOD_LALT)}, {}},
        Press{"shift esc", {KeyDown(SDLK_ESCAPE, KMOD_LSHIFT)}, {OrdinaryKey(kEscCode)}},
        // the text after a dropped press is typed again
        Press{"alt a then b",
              {KeyDown(SDLK_a, KMOD_LALT), Text("a"), KeyDown(SDLK_b), Text("b")},
              {ExtendedKey(30), OrdinaryKey('b')}},
        Press{"alt f1 then b",
              {KeyDown(SDLK_F1, KMOD_LALT), KeyDown(SDLK_b), Text("b")},
              {ExtendedKey(104), OrdinaryKey('b')}}),
    [](const ::testing::TestParamInfo<Press>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

TEST(KeyRepeat, HeldKeysDeliverAStreamOfKeys) {
  std::vector<KeyText> keys;
  KeyTranslation t;
  TranslateInput(KeyDown(SDLK_EQUALS, KMOD_LSHIFT), keys, t);
  TranslateInput(Text("+"), keys, t);
  for (int i = 0; i < 3; ++i) {
    TranslateInput(KeyDown(SDLK_EQUALS, KMOD_LSHIFT, true), keys, t);
    TranslateInput(Text("+"), keys, t);
  }
  TranslateInput(KeyDown(SDLK_TAB), keys, t);
  TranslateInput(KeyDown(SDLK_TAB, KMOD_NONE, true), keys, t);
  EXPECT_EQ(keys, (std::vector<KeyText>{OrdinaryKey(kPlusCode), OrdinaryKey(kPlusCode),
                                        OrdinaryKey(kPlusCode), OrdinaryKey(kPlusCode),
                                        OrdinaryKey(kTabCode), OrdinaryKey(kTabCode)}));
}

TEST(KeyText, ASeveralCharacterTextGivesEachInOrder) {
  std::vector<KeyText> keys;
  KeyTranslation t;
  TranslateInput(Text("+ -"), keys, t);
  EXPECT_EQ(keys, (std::vector<KeyText>{OrdinaryKey(kPlusCode), OrdinaryKey(kSpaceCode),
                                        OrdinaryKey(kMinusCode)}));
}

struct Toggle {
  const char* name;
  SDL_Event event;
  WindowCommand command;
};

class FullscreenToggle : public ::testing::TestWithParam<Toggle> {};

TEST_P(FullscreenToggle, BelongsToTheWindowNotTheQueue) {
  std::vector<KeyText> keys;
  KeyTranslation translation;
  EXPECT_EQ(TranslateInput(GetParam().event, keys, translation), GetParam().command);
  EXPECT_TRUE(keys.empty());
}

INSTANTIATE_TEST_SUITE_P(
    AltEnterAndF11, FullscreenToggle,
    ::testing::Values(
        Toggle{"F11", KeyDown(SDLK_F11), WindowCommand::kToggleFullscreen},
        Toggle{"LeftAltEnter", KeyDown(SDLK_RETURN, KMOD_LALT), WindowCommand::kToggleFullscreen},
        Toggle{"RightAltEnter", KeyDown(SDLK_RETURN, KMOD_RALT), WindowCommand::kToggleFullscreen},
        Toggle{"AltKeypadEnter", KeyDown(SDLK_KP_ENTER, KMOD_LALT),
               WindowCommand::kToggleFullscreen},
        // a held toggle must not flip the window back and forth
        Toggle{"F11Repeated", KeyDown(SDLK_F11, KMOD_NONE, true), WindowCommand::kNone},
        Toggle{"AltEnterRepeated", KeyDown(SDLK_RETURN, KMOD_LALT, true), WindowCommand::kNone},
        // F12 saves a screenshot, once per press, whatever else is held
        Toggle{"F12", KeyDown(SDLK_F12), WindowCommand::kScreenshot},
        Toggle{"ShiftF12", KeyDown(SDLK_F12, KMOD_LSHIFT), WindowCommand::kScreenshot},
        Toggle{"F12Repeated", KeyDown(SDLK_F12, KMOD_NONE, true), WindowCommand::kNone}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cascadium
