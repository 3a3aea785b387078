#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosts/sdl/sdl_keys.h"

namespace cascadium {
namespace {

SDL_Event KeyDown(SDL_Keycode key, uint16_t mod = KMOD_NONE, bool repeat = false) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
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
  for (const SDL_Event& event : GetParam().events) {
    EXPECT_EQ(TranslateInput(event, keys), WindowCommand::kNone);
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
        Press{"f12", {KeyDown(SDLK_F12)}, {ExtendedKey(134)}},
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

TEST(KeyRepeat, HeldKeysDeliverAStreamOfKeys) {
  std::vector<KeyText> keys;
  TranslateInput(KeyDown(SDLK_EQUALS, KMOD_LSHIFT), keys);
  TranslateInput(Text("+"), keys);
  for (int i = 0; i < 3; ++i) {
    TranslateInput(KeyDown(SDLK_EQUALS, KMOD_LSHIFT, true), keys);
    TranslateInput(Text("+"), keys);
  }
  TranslateInput(KeyDown(SDLK_TAB), keys);
  TranslateInput(KeyDown(SDLK_TAB, KMOD_NONE, true), keys);
  EXPECT_EQ(keys, (std::vector<KeyText>{OrdinaryKey(kPlusCode), OrdinaryKey(kPlusCode),
                                        OrdinaryKey(kPlusCode), OrdinaryKey(kPlusCode),
                                        OrdinaryKey(kTabCode), OrdinaryKey(kTabCode)}));
}

TEST(KeyText, ASeveralCharacterTextGivesEachInOrder) {
  std::vector<KeyText> keys;
  TranslateInput(Text("+ -"), keys);
  EXPECT_EQ(keys, (std::vector<KeyText>{OrdinaryKey(kPlusCode), OrdinaryKey(kSpaceCode),
                                        OrdinaryKey(kMinusCode)}));
}

struct Toggle {
  SDL_Event event;
  WindowCommand command;
};

class FullscreenToggle : public ::testing::TestWithParam<Toggle> {};

TEST_P(FullscreenToggle, BelongsToTheWindowNotTheQueue) {
  std::vector<KeyText> keys;
  EXPECT_EQ(TranslateInput(GetParam().event, keys), GetParam().command);
  EXPECT_TRUE(keys.empty());
}

INSTANTIATE_TEST_SUITE_P(
    AltEnterAndF11, FullscreenToggle,
    ::testing::Values(Toggle{KeyDown(SDLK_F11), WindowCommand::kToggleFullscreen},
                      Toggle{KeyDown(SDLK_RETURN, KMOD_LALT), WindowCommand::kToggleFullscreen},
                      Toggle{KeyDown(SDLK_RETURN, KMOD_RALT), WindowCommand::kToggleFullscreen},
                      Toggle{KeyDown(SDLK_KP_ENTER, KMOD_LALT), WindowCommand::kToggleFullscreen},
                      // a held toggle must not flip the window back and forth
                      Toggle{KeyDown(SDLK_F11, KMOD_NONE, true), WindowCommand::kNone},
                      Toggle{KeyDown(SDLK_RETURN, KMOD_LALT, true), WindowCommand::kNone}));

}  // namespace
}  // namespace cascadium
