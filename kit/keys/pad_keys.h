// SPDX-License-Identifier: MIT
// The gamepad's buttons and the keys they type, one table for every host that reads a pad (the
// window's game controllers and the libretro core's RetroPad): up or A +, down or B -, X Space
// (the smooth deposit), Y or Select/Back Tab (the overlay), Start Esc. A press types its key
// into the type-ahead queue as the keyboard's key would; holding a button types it once.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/keyboard.h"

namespace cascadium {

// The pad's buttons, numbered as libretro numbers the RetroPad's.
enum class PadButton : uint8_t {
  kB = 0, kY = 1, kSelect = 2, kStart = 3, kUp = 4, kDown = 5, kLeft = 6, kRight = 7, kA = 8,
  kX = 9, kL = 10, kR = 11,
};

struct PadMapping {
  PadButton button;
  uint8_t code;  // the ordinary key a press types
  std::string_view description;  // as a frontend's input menu shows it
};

std::span<const PadMapping> PadMappings();

constexpr uint16_t PadBit(PadButton button) {
  return static_cast<uint16_t>(1u << static_cast<unsigned>(button));
}
// The buttons a mapping names, as a bit mask by button number.
uint16_t MappedButtons();
// The key a press of `button` types; empty text for a button that types nothing.
KeyText PadKey(PadButton button);

}  // namespace cascadium
