// SPDX-License-Identifier: MIT
// What the desktop's window manager does for a window. On X11, fullscreen is the window
// manager's to grant; with none running, SDL still marks the window fullscreen and sizes its
// drawing for the whole screen, while the window keeps its size and shows a corner of that.
#pragma once

#include <SDL.h>

namespace cascadium {

// Whether a window manager is running that makes `window` fullscreen when asked. Always true
// away from X11, where the compositor does it itself.
bool ManagerMakesFullscreen(SDL_Window* window);

}  // namespace cascadium
