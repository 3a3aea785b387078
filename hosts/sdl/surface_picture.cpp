// SPDX-License-Identifier: MIT
#include "hosts/sdl/surface_picture.h"

#include "kit/clock/frame_pace.h"

namespace cascadium {
namespace {

// Keeps a window's picture current on the CPU, redrawing as little as it can. TakeScreen adds each
// frame's changed rows to surface.changed, so several frames may be taken between draws, and
// DrawSurfacePicture spends what has gathered. redrawAll overrides those rows whenever the
// target's old pixels cannot be built on. The picture is made directly in the window's surface
// when its pixels are 32-bit RGB words, otherwise in staging and blitted across.
bool ArgbWords(const SDL_Surface& surface) {
  return surface.format->format == SDL_PIXELFORMAT_RGB888 ||
         surface.format->format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

SurfacePicture::~SurfacePicture() {
  if (staging != nullptr) SDL_FreeSurface(staging);
}

void TakeScreen(SurfacePicture& surface, const Display& display) {
  surface.snapshot.pixels = display.pixels;
  surface.snapshot.palette = display.dac.entries;
  PresentChanges(surface.presented, surface.snapshot);
  AddChanges(surface.changed, surface.presented.changedRows);
}

bool DrawSurfacePicture(SurfacePicture& surface, SDL_Window* window) {
  SDL_Surface* own = SDL_GetWindowSurface(window);
  if (own == nullptr) return false;
  WindowPicture& picture = surface.picture;
  // A surface SDL made anew holds nothing of the picture: the mark says which one has it all.
  if (own->userdata != &surface || own->w != picture.width || own->h != picture.height) {
    own->userdata = &surface;
    PlaceWindowPicture(picture, own->w, own->h);
    surface.redrawAll = true;
  }
  SDL_Surface* target = own;
  if (!ArgbWords(*own)) {
    SDL_Surface*& staging = surface.staging;
    if (staging == nullptr || staging->w != own->w || staging->h != own->h) {
      if (staging != nullptr) SDL_FreeSurface(staging);
      staging = SDL_CreateRGBSurfaceWithFormat(0, own->w, own->h, 32, SDL_PIXELFORMAT_RGB888);
      if (staging == nullptr) return false;
      // A new staging surface holds none of the earlier picture, so changed rows alone would leave
      // the rest of it blank.
      surface.redrawAll = true;
    }
    target = staging;
  }
  WindowArea area{};
  if (surface.redrawAll) {
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    // Replaces the gathered rows with the whole screen, since the fill has just wiped the target,
    // bars included.
    surface.changed = RowsOf(ScreenArea{0, 0, kScreenWidth, kScreenHeight});
    area = WindowArea{0, 0, target->w, target->h};
    surface.redrawAll = false;
  }
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return true;
  // SDL's pitch is in bytes and the picture is written in 32-bit words, so a pitch of 3840 is
  // passed as 960.
  const WindowArea made =
      UpdateWindowPicture(picture, surface.presented, surface.changed,
                          static_cast<uint32_t*>(target->pixels), target->pitch / 4);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  surface.changed = RowChanges{};
  // A width still 0 means no whole redraw, so only the part just remade is shown.
  if (area.width == 0) area = made;
  if (area.width <= 0 || area.height <= 0) return true;
  SDL_Rect rect{area.x, area.y, area.width, area.height};
  // The blit converts staging's pixels to the window's own format.
  if (target != own) SDL_BlitSurface(target, &rect, own, &rect);
  SDL_UpdateWindowSurfaceRects(window, &rect, 1);
  return true;
}

void ForgetWindow(SurfacePicture& surface) {
  if (surface.staging != nullptr) SDL_FreeSurface(surface.staging);
  // Cleared so that neither the destructor nor the next draw frees it again.
  surface.staging = nullptr;
  surface.redrawAll = true;
}

int DisplayRefreshRate(int display) {
  SDL_DisplayMode mode{};
  // SDL gives a rate of 0 for an unspecified one, which falls back like a failed query.
  const int rate =
      display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
  return rate > 0 ? rate : kAssumedRefreshRate;
}

}  // namespace cascadium
