// SPDX-License-Identifier: MIT
// The screen drawn on the CPU straight into an SDL window's own surface, as the screensavers
// draw into windows they did not make (XScreenSaver's, Windows' preview) and their own: only
// what changed since the window last showed it, all of it when the window needs it whole.
#pragma once

#include <SDL.h>

#include "kit/present/present.h"
#include "kit/present/window_picture.h"
#include "platform/display.h"

namespace cascadium {

struct SurfacePicture {
  PresentedScreen presented;
  ScreenSnapshot snapshot;
  WindowPicture picture;
  RowChanges changed{};  // what changed since the window last showed it
  bool redrawAll = true;  // the window needs the whole picture (shown again, taken anew)
  // Where the picture is made when the window's own pixels are not 0xFFRRGGBB words.
  SDL_Surface* staging = nullptr;

  SurfacePicture() = default;
  SurfacePicture(const SurfacePicture&) = delete;
  SurfacePicture& operator=(const SurfacePicture&) = delete;
  ~SurfacePicture();
};

// Takes a frame's screen and palette, and adds what changed in it to what the window lacks.
void TakeScreen(SurfacePicture& surface, const Display& display);

// Draws what the window lacks into its surface, at the surface's size in the display's 4:3
// shape, the bars black; false when SDL gives no surface to draw in.
bool DrawSurfacePicture(SurfacePicture& surface, SDL_Window* window);

// Before the window is let go of: what was made for it goes, and the next draw is whole.
void ForgetWindow(SurfacePicture& surface);

// The refresh rate of the display SDL numbers `display`, or kAssumedRefreshRate where the
// display does not say.
int DisplayRefreshRate(int display);

}  // namespace cascadium
