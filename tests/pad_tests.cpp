// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "hosts/sdl/sdl_keys.h"
#include "kit/keys/pad_keys.h"

namespace cascadium {
namespace {

SDL_Event ButtonDown(uint8_t button) {
  SDL_Event event{};
  event.type = SDL_CONTROLLERBUTTONDOWN;
  event.cbutton.button = button;
  event.cbutton.state = SDL_PRESSED;
  return event;
}

struct PadCase {
  const char* name;
  uint8_t sdlButton;
  std::optional<uint8_t> code;  // none: the button types nothing
};

// SDL names an Xbox pad's buttons, libretro a Super Nintendo pad's: the same places type the
// same keys in the window and in the core.
constexpr PadCase kPadCases[] = {
    {"DpadUpIsPlus", SDL_CONTROLLER_BUTTON_DPAD_UP, kPlusCode},
    {"RightFaceIsPlus", SDL_CONTROLLER_BUTTON_B, kPlusCode},
    {"DpadDownIsMinus", SDL_CONTROLLER_BUTTON_DPAD_DOWN, kMinusCode},
    {"BottomFaceIsMinus", SDL_CONTROLLER_BUTTON_A, kMinusCode},
    {"TopFaceIsSpace", SDL_CONTROLLER_BUTTON_Y, kSpaceCode},
    {"LeftFaceIsTab", SDL_CONTROLLER_BUTTON_X, kTabCode},
    {"BackIsTab", SDL_CONTROLLER_BUTTON_BACK, kTabCode},
    {"StartIsEsc", SDL_CONTROLLER_BUTTON_START, kEscCode},
    {"DpadLeftTypesNothing", SDL_CONTROLLER_BUTTON_DPAD_LEFT, std::nullopt},
    {"ShoulderTypesNothing", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, std::nullopt},
    {"GuideTypesNothing", SDL_CONTROLLER_BUTTON_GUIDE, std::nullopt},
};

class PadButtonKey : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadButtonKey, TypesItsKeyOnce) {
  std::vector<KeyText> keys;
  KeyTranslation translation;
  EXPECT_EQ(TranslateInput(ButtonDown(GetParam().sdlButton), keys, translation),
            WindowCommand::kNone);
  if (GetParam().code) {
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], OrdinaryKey(*GetParam().code));
  } else {
    EXPECT_TRUE(keys.empty());
  }
  // Letting go types nothing.
  SDL_Event up = ButtonDown(GetParam().sdlButton);
  up.type = SDL_CONTROLLERBUTTONUP;
  up.cbutton.state = SDL_RELEASED;
  keys.clear();
  TranslateInput(up, keys, translation);
  EXPECT_TRUE(keys.empty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, PadButtonKey, ::testing::ValuesIn(kPadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PadTable, EveryMappedButtonTypesItsCodeAndNoOtherDoes) {
  for (int b = 0; b <= static_cast<int>(PadButton::kR); ++b) {
    const auto button = static_cast<PadButton>(b);
    const bool mapped = (MappedButtons() & PadBit(button)) != 0;
    EXPECT_EQ(PadKey(button).length > 0, mapped) << "button " << b;
  }
  for (const PadMapping& mapping : PadMappings()) {
    EXPECT_EQ(PadKey(mapping.button), OrdinaryKey(mapping.code));
  }
}

// A pad as SDL's virtual joystick: plugged in, pressed and pulled out while SDL runs, as a
// real one would be, so no device is needed.
class VirtualPad : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    // The Windows programs' SDL is built with its video, events and timer parts only.
    GTEST_SKIP() << "the Windows build's SDL has no joystick support";
#endif
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  }
  void TearDown() override { SDL_Quit(); }

  // The keys the events waiting give, and whether a pad arrived or left meanwhile.
  std::vector<KeyText> Drain(int* added = nullptr, int* removed = nullptr) {
    std::vector<KeyText> keys;
    KeyTranslation translation;
    SDL_GameControllerUpdate();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_CONTROLLERDEVICEADDED && added != nullptr) ++*added;
      if (event.type == SDL_CONTROLLERDEVICEREMOVED && removed != nullptr) ++*removed;
      TranslateInput(event, keys, translation);
    }
    return keys;
  }
};

TEST_F(VirtualPad, PluggedInPressedAndPulledOut) {
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  ASSERT_TRUE(SDL_IsGameController(index));
  int added = 0;
  Drain(&added);
  EXPECT_EQ(added, 1);
  SDL_GameController* pad = SDL_GameControllerOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  SDL_Joystick* stick = SDL_GameControllerGetJoystick(pad);

  // Start, then held B (the bottom face) through two updates, then Back: Esc, -, Tab.
  ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED), 0);
  std::vector<KeyText> keys = Drain();
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, SDL_RELEASED);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  for (const KeyText& key : Drain()) keys.push_back(key);
  for (const KeyText& key : Drain()) keys.push_back(key);  // held: nothing more
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_BACK, SDL_PRESSED);
  for (const KeyText& key : Drain()) keys.push_back(key);
  const std::vector<KeyText> expected = {OrdinaryKey(kEscCode), OrdinaryKey(kMinusCode),
                                         OrdinaryKey(kTabCode)};
  EXPECT_EQ(keys, expected);

  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  int removed = 0;
  Drain(nullptr, &removed);
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(SDL_GameControllerGetAttached(pad));
  SDL_GameControllerClose(pad);
}

}  // namespace
}  // namespace cascadium
