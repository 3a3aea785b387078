// SPDX-License-Identifier: MIT
#include "scene/scene.h"

#include "platform/stroke_macro.h"
#include "scene/title_strokes.h"

namespace cascadium {
namespace {
Point At(int x, int y) { return Point{static_cast<int16_t>(x), static_cast<int16_t>(y)}; }
}  // namespace

void DrawBackdrop(Display& display) {
  for (int i = 1; i <= 48; ++i) DrawLine(display, At(0, 100 + i), At(319, 100 + i), false, 2 * i);
}

void DrawTitleFrieze(Display& display) {
  // Copies -1 and 7 lie wholly off the screen; they are drawn anyway and clip to nothing.
  for (int k = -1; k <= 7; ++k) {
    SetPixel(display, At(54 * k - 10, 141), 80);
    DrawStrokeMacro(display, kShadowMacro);
    SetPixel(display, At(54 * k - 11, 140), 80);
    DrawStrokeMacro(display, kHighlightMacro);
  }
}

void DrawWindowFrame(Display& display, int windowLeft) {
  DrawBox(display, At(windowLeft, 24), At(73, 153), true, 32);
  DrawBox(display, At(windowLeft + 1, 25), At(71, 151), true, 4);
}

}  // namespace cascadium
