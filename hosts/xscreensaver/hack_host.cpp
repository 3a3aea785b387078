// SPDX-License-Identifier: MIT
#include "hosts/xscreensaver/hack_host.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "hosts/sdl/display_loss.h"
#include "hosts/sdl/surface_picture.h"
#include "hosts/xscreensaver/hack_options.h"
#include "kit/clock/frame_pace.h"
#include "kit/program/end_requests.h"
#include "kit/saver/saver_settings.h"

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
  SurfacePicture surface;

  ~HackWindow() {
    ForgetWindow(surface);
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
          surface.redrawAll = true;
          break;
        case MapNotify:
          viewable = true;
          surface.redrawAll = true;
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
    ForgetWindow(surface);
    if (sdl != nullptr) SDL_DestroyWindow(sdl);
    sdl = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(id)));
    sized = false;
    return sdl != nullptr;
  }

  void Draw() {
    if (gone || !viewable || !Attached()) return;
    DrawSurfacePicture(surface, sdl);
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
  // SDL keeps the display awake while it runs unless told otherwise; a screensaver must leave
  // the display's own power saving to the daemon.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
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
  if (fps <= 0) fps = DisplayRefreshRate(0);
  host->pace_.fps = fps;
  return host;
}

uint32_t HackHost::ReadTimeOfDay() {
  return localTime_.Now();
}

void HackHost::CollectKeys(KeyQueue& queue) {
  TypeStartingKeys(settings_.startingKeys, typed_, queue);
}

void HackHost::PresentFrame(const FrameView& frame) {
  AwaitFrame(pace_, frame.frame, [] { return EndRequested(); });
  HackWindow& window = *window_;
  TakeScreen(window.surface, frame.display);
  window.TakeEvents();
  window.Draw();
}

HostRequest HackHost::Request() {
  return EndRequested() || window_->gone ? HostRequest::kStop : HostRequest::kGoOn;
}

}  // namespace cascadium
