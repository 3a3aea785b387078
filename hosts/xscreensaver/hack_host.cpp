// SPDX-License-Identifier: MIT
#include "hosts/xscreensaver/hack_host.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "hosts/sdl/display_loss.h"
#include "hosts/xscreensaver/hack_options.h"
#include "kit/clock/frame_pace.h"
#include "kit/program/end_requests.h"

namespace cascadium {
namespace {

// A window that is not the hack's may go at any moment, and a request about it then fails
// with an error the X server sends later. Xlib's own handler would end the process over it;
// the hack learns of the window's end from its own events instead.
int IgnoreXError(::Display*, XErrorEvent*) {
  return 0;
}

std::string DisplayLine() {
  const char* named = std::getenv("DISPLAY");
  if (named == nullptr || *named == '\0') {
    return "no display: set DISPLAY to the X display to draw on";
  }
  return std::string("cannot reach the display named by DISPLAY=") + named;
}

bool ArgbWords(const SDL_Surface& surface) {
  return surface.format->format == SDL_PIXELFORMAT_RGB888 ||
         surface.format->format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

struct HackWindow {
  // A connection of the hack's own, which watches the window: each client chooses the events
  // it hears of a window, so this takes nothing from the window's owner or from SDL's.
  ::Display* x = nullptr;
  Window id = 0;
  int width = 0;
  int height = 0;
  bool viewable = false;
  bool gone = false;
  bool sized = false;  // the size changed since SDL took the window
  bool sdlStarted = false;
  SDL_Window* sdl = nullptr;
  // Where the picture is made when the window's own pixels are not 0xFFRRGGBB words.
  SDL_Surface* staging = nullptr;

  PresentedScreen presented;
  ScreenSnapshot snapshot;
  WindowPicture picture;
  RowChanges changed{};  // what changed since the window last showed it
  bool redrawAll = true;

  ~HackWindow() {
    if (staging != nullptr) SDL_FreeSurface(staging);
    if (sdl != nullptr) SDL_DestroyWindow(sdl);
    if (sdlStarted) SDL_Quit();
    if (x != nullptr) XCloseDisplay(x);
  }

  void TakeEvents() {
    while (XPending(x) > 0) {
      XEvent event;
      XNextEvent(x, &event);
      switch (event.type) {
        case ConfigureNotify:
          if (event.xconfigure.window != id) break;
          if (event.xconfigure.width != width || event.xconfigure.height != height) {
            width = event.xconfigure.width;
            height = event.xconfigure.height;
            sized = true;
          }
          break;
        case Expose:
          redrawAll = true;
          break;
        case MapNotify:
          viewable = true;
          redrawAll = true;
          break;
        case UnmapNotify:
          viewable = false;
          break;
        case DestroyNotify:
          if (event.xdestroywindow.window == id) gone = true;
          break;
        default:
          break;
      }
    }
    // SDL hears of the same window too; nothing it says is needed, so it is not kept.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // SDL learns a foreign window's size only as it takes the window, so a window that changed
  // size is taken again; letting go of it leaves the window itself alone.
  bool Attached() {
    if (sdl != nullptr && !sized) return true;
    if (sdl != nullptr) SDL_DestroyWindow(sdl);
    if (staging != nullptr) SDL_FreeSurface(staging);
    staging = nullptr;
    sdl = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(id)));
    sized = false;
    redrawAll = true;
    return sdl != nullptr;
  }

  void Draw() {
    if (gone || !viewable || !Attached()) return;
    SDL_Surface* surface = SDL_GetWindowSurface(sdl);
    if (surface == nullptr) return;
    // A surface SDL made anew holds nothing of the picture: the mark says which one has it all.
    if (surface->userdata != this || surface->w != picture.width || surface->h != picture.height) {
      surface->userdata = this;
      PlaceWindowPicture(picture, surface->w, surface->h);
      redrawAll = true;
    }
    SDL_Surface* target = surface;
    if (!ArgbWords(*surface)) {
      if (staging == nullptr || staging->w != surface->w || staging->h != surface->h) {
        if (staging != nullptr) SDL_FreeSurface(staging);
        staging =
            SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
        if (staging == nullptr) return;
        redrawAll = true;
      }
      target = staging;
    }
    WindowArea area{};
    if (redrawAll) {
      SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
      changed = RowsOf(ScreenArea{0, 0, kScreenWidth, kScreenHeight});
      area = WindowArea{0, 0, target->w, target->h};
      redrawAll = false;
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    const WindowArea made = UpdateWindowPicture(
        picture, presented, changed, static_cast<uint32_t*>(target->pixels), target->pitch / 4);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    changed = RowChanges{};
    if (area.width == 0) area = made;
    if (area.width <= 0 || area.height <= 0) return;
    SDL_Rect rect{area.x, area.y, area.width, area.height};
    if (target != surface) SDL_BlitSurface(target, &rect, surface, &rect);
    SDL_UpdateWindowSurfaceRects(sdl, &rect, 1);
  }
};

HackHost::HackHost(const HackSettings& settings)
    : settings_(settings), window_(std::make_unique<HackWindow>()) {}

HackHost::~HackHost() {
  window_.reset();
  StopListeningForEndRequests();
}

std::unique_ptr<HackHost> HackHost::Open(const HackSettings& settings, std::string& error) {
  // From the start, so that XScreenSaver's SIGTERM never ends the hack any other way; a host
  // that does not open stops listening again as it goes.
  ListenForEndRequests();
  std::unique_ptr<HackHost> host(new HackHost(settings));
  HackWindow& window = *host->window_;
  EndOnDisplayLoss(kHackProgram);
  window.x = XOpenDisplay(nullptr);
  if (window.x == nullptr) {
    error = DisplayLine();
    return nullptr;
  }
  window.id =
      settings.windowId ? static_cast<Window>(*settings.windowId) : DefaultRootWindow(window.x);
  XSetErrorHandler(IgnoreXError);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(window.x, window.id, &attributes) == 0) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window.id));
    error = std::string("no window ") + id + " on the display";
    return nullptr;
  }
  window.width = attributes.width;
  window.height = attributes.height;
  window.viewable = attributes.map_state == IsViewable;
  XSelectInput(window.x, window.id, StructureNotifyMask | ExposureMask);
  XSync(window.x, False);

  // SIGINT and SIGTERM end the run through the program's own handlers.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A window of another program is an X window; the picture goes into its surface straight
  // from the CPU, which works even for the root window where OpenGL does not.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot draw on the display: ") + SDL_GetError();
    return nullptr;
  }
  window.sdlStarted = true;
  // SDL puts its own handler in place as it starts, which would end the process over an
  // error about the window; the hack's goes back in its place.
  XSetErrorHandler(IgnoreXError);
  if (!window.Attached()) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return nullptr;
  }
  int fps = settings.fps;
  if (fps <= 0) {
    SDL_DisplayMode mode{};
    fps = SDL_GetCurrentDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0;
    if (fps <= 0) fps = kAssumedRefreshRate;
  }
  host->pace_.fps = fps;
  return host;
}

uint32_t HackHost::ReadTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return localTime_.TimeOfDay(now);
}

void HackHost::CollectKeys(KeyQueue& queue) {
  const std::vector<KeyText>& keys = settings_.startingKeys;
  // The demo takes one key a frame; the rest wait here for room in its type-ahead queue.
  while (typed_ < keys.size() && TypeKey(queue, keys[typed_])) ++typed_;
}

void HackHost::PresentFrame(const FrameView& frame) {
  AwaitFrame(pace_, frame.frame, [] { return EndRequested(); });
  HackWindow& window = *window_;
  window.snapshot.pixels = frame.display.pixels;
  window.snapshot.palette = frame.display.dac.entries;
  PresentChanges(window.presented, window.snapshot);
  AddChanges(window.changed, window.presented.changedRows);
  window.TakeEvents();
  window.Draw();
}

HostRequest HackHost::Request() {
  return EndRequested() || window_->gone ? HostRequest::kStop : HostRequest::kGoOn;
}

}  // namespace cascadium
