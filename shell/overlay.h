// SPDX-License-Identifier: MIT
// The frame-rate meter and the two status lines shown over the graphics screen.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace cascadium {

struct Demo;

inline constexpr int kCountLineRow = 21;
inline constexpr int kRateLineRow = 22;
inline constexpr uint8_t kOverlayColour = 128;
inline constexpr std::string_view kOverlayBlanks = "              ";  // 14 blanks

// A line of the overlay built without allocating: the number text of a value and a suffix.
struct OverlayLine {
  std::array<char, 48> chars{};
  int length = 0;
  std::string_view Text() const { return {chars.data(), static_cast<size_t>(length)}; }
};
OverlayLine NumberLine(int64_t value, std::string_view suffix);

void UpdateFrameRate(Demo& demo);
void DrawOverlay(Demo& demo);
void EraseOverlay(Demo& demo);

}  // namespace cascadium
