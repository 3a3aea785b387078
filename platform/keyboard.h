// SPDX-License-Identifier: MIT
// The keyboard's type-ahead queue: keys wait in the order typed until PollKey takes them.
#pragma once

#include <array>
#include <cstdint>

namespace cascadium {

// What one poll yields: nothing, one character, or two for an extended key (first code 0).
struct KeyText {
  uint8_t length = 0;
  std::array<uint8_t, 2> chars{};
  friend bool operator==(const KeyText&, const KeyText&) = default;
};

inline KeyText OrdinaryKey(uint8_t code) { return KeyText{1, {code, 0}}; }
inline KeyText ExtendedKey(uint8_t scanCode) { return KeyText{2, {0, scanCode}}; }

inline constexpr uint8_t kEscCode = 27;
inline constexpr uint8_t kTabCode = 9;
inline constexpr uint8_t kSpaceCode = 32;
inline constexpr uint8_t kPlusCode = 43;
inline constexpr uint8_t kMinusCode = 45;
// Second characters of extended keys, as the PC keyboard reports them.
inline constexpr uint8_t kExtendedUp = 72;
inline constexpr uint8_t kExtendedDown = 80;
inline constexpr uint8_t kExtendedLeft = 75;
inline constexpr uint8_t kExtendedRight = 77;
inline constexpr uint8_t kExtendedF1 = 59;

// Fifteen keys, as the PC's sixteen-word ring buffer holds: one slot always stays free.
struct KeyQueue {
  static constexpr int kCapacity = 15;
  std::array<KeyText, kCapacity> keys{};
  int head = 0;
  int count = 0;
};

// Adds a typed key; a key typed while the queue is full is dropped (false).
bool TypeKey(KeyQueue& queue, KeyText key);
// Takes the oldest waiting key, or empty text.
KeyText TakeKey(KeyQueue& queue);

}  // namespace cascadium
