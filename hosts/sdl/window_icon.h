// SPDX-License-Identifier: MIT
// The window's icon: the program's own edition's icon, as the build made it from the demo's own
// picture (the 64 x 64 PNG installed among the hicolor icons), compiled into each program.
#pragma once

#include <cstdint>
#include <span>

namespace cascadium {

// The PNG file's bytes.
std::span<const uint8_t> BuiltWindowIcon();

}  // namespace cascadium
