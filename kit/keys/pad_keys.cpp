// SPDX-License-Identifier: MIT
#include "kit/keys/pad_keys.h"

namespace cascadium {
namespace {

// One table answers every query here, so a changed row alters the listing, the button mask and the
// typed key together. Buttons may share a code, but the lookup takes a button's first row, so a
// second row for it would never type.
constexpr PadMapping kPadMappings[] = {
    {PadButton::kUp, kPlusCode, "+ (more particles)"},
    {PadButton::kA, kPlusCode, "+ (more particles)"},
    {PadButton::kDown, kMinusCode, "- (fewer particles)"},
    {PadButton::kB, kMinusCode, "- (fewer particles)"},
    {PadButton::kX, kSpaceCode, "Space (smooth deposit)"},
    {PadButton::kY, kTabCode, "Tab (overlay)"},
    {PadButton::kSelect, kTabCode, "Tab (overlay)"},
    {PadButton::kStart, kEscCode, "Esc (leave; again to start afresh)"},
};

}  // namespace

std::span<const PadMapping> PadMappings() { return kPadMappings; }

uint16_t MappedButtons() {
  uint16_t mask = 0;
  for (const PadMapping& mapping : kPadMappings) mask = static_cast<uint16_t>(mask | PadBit(mapping.button));
  return mask;
}

KeyText PadKey(PadButton button) {
  for (const PadMapping& mapping : kPadMappings) {
    if (mapping.button == button) return OrdinaryKey(mapping.code);
  }
  // Left, right, L and R have no row and end here.
  return KeyText{};
}

}  // namespace cascadium
