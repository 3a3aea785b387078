// SPDX-License-Identifier: MIT
// Stroke macros: short texts of one-letter pen commands, drawn from the current point.
#pragma once

#include <string_view>

#include "platform/display.h"

namespace cascadium {

// Draws the macro from the current point in the drawing colour; the pen's end becomes the
// current point.
void DrawStrokeMacro(Display& display, std::string_view macro);

}  // namespace cascadium
