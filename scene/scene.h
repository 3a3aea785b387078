// SPDX-License-Identifier: MIT
// The static picture drawn once around the window: the backdrop band, the title frieze and the
// window frame.
#pragma once

#include "platform/display.h"

namespace cascadium {

void DrawBackdrop(Display& display);
void DrawTitleFrieze(Display& display);
// The outer box at windowLeft and the inner box one pixel inside it.
void DrawWindowFrame(Display& display, int windowLeft);

}  // namespace cascadium
