// SPDX-License-Identifier: MIT
#include "hosts/scr/scr_host.h"

#include <SDL.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "hosts/sdl/surface_picture.h"
#include "kit/program/end_requests.h"

namespace cascadium {

struct ScrWindow {
  bool sdlStarted = false;
  SDL_Window* sdl = nullptr;
  SurfacePicture surface;
  // The preview's window, another program's; null fullscreen.
  HWND preview = nullptr;
  int previewWidth = 0;
  int previewHeight = 0;
  PointerWatch pointer;
  bool woken = false;
  bool gone = false;

  ~ScrWindow() {
    ForgetWindow(surface);
    if (sdl != nullptr) SDL_DestroyWindow(sdl);
    if (sdlStarted) SDL_Quit();
  }

  void WatchPointer() {
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    if (PointerMoved(pointer, x, y)) woken = true;
  }

  void TakeEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
        case SDL_QUIT:
          woken = true;
          break;
        case SDL_MOUSEMOTION:
          WatchPointer();
          break;
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_EXPOSED) surface.redrawAll = true;
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) woken = true;
          break;
        default:
          break;
      }
    }
  }

  // SDL learns the size of another program's window only as it takes the window, and hears
  // nothing of it after: the size is looked at every frame, and a new one taken anew.
  bool PreviewAttached() {
    if (!IsWindow(preview)) {
      gone = true;
      return false;
    }
    RECT client{};
    GetClientRect(preview, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (sdl != nullptr && width == previewWidth && height == previewHeight) return true;
    ForgetWindow(surface);
    if (sdl != nullptr) SDL_DestroyWindow(sdl);
    sdl = nullptr;
    previewWidth = width;
    previewHeight = height;
    if (width <= 0 || height <= 0) return false;
    sdl = SDL_CreateWindowFrom(preview);
    return sdl != nullptr;
  }

  void Draw() {
    if (preview != nullptr) {
      if (!PreviewAttached()) return;
      // Its owner paints it when it likes, and tells this program nothing of it.
      surface.redrawAll = true;
    }
    DrawSurfacePicture(surface, sdl);
  }
};

ScrHost::ScrHost(const ScrSettings& settings)
    : settings_(settings), window_(std::make_unique<ScrWindow>()) {}

ScrHost::~ScrHost() {
  window_.reset();
  StopListeningForEndRequests();
}

std::unique_ptr<ScrHost> ScrHost::Open(const ScrSettings& settings, std::string& error) {
  ListenForEndRequests();
  std::unique_ptr<ScrHost> host(new ScrHost(settings));
  ScrWindow& window = *host->window_;
  const bool preview = settings.mode == SaverMode::kPreview;
  if (preview) {
    window.preview = reinterpret_cast<HWND>(static_cast<uintptr_t>(settings.previewWindow));
    if (!IsWindow(window.preview)) {
      error = "no window " + std::to_string(settings.previewWindow) + " to show the preview in";
      return nullptr;
    }
  }
  // The picture goes into the window's own pixels from the CPU, which works as well for a
  // window of another program, where a renderer of this one could not draw.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SDL keeps the display awake while it runs unless told otherwise; a screensaver must leave
  // Windows free to turn the display off.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Sizes in the display's own pixels, as the preview window's owner gives them.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  // Ctrl+C in a console the program was started from ends it through the program's handler.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot draw on the display: ") + SDL_GetError();
    return nullptr;
  }
  window.sdlStarted = true;
  int display = 0;
  if (preview) {
    if (!window.PreviewAttached()) {
      error = std::string("cannot draw in the preview window: ") + SDL_GetError();
      return nullptr;
    }
    display = SDL_GetWindowDisplayIndex(window.sdl);
  } else {
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
      error = std::string("cannot read the display's size: ") + SDL_GetError();
      return nullptr;
    }
    window.sdl = SDL_CreateWindow("Cascadium", SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                  SDL_WINDOWPOS_CENTERED_DISPLAY(0), desktop.w, desktop.h,
                                  SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALWAYS_ON_TOP);
    if (window.sdl == nullptr) {
      error = std::string("cannot open the screensaver's window: ") + SDL_GetError();
      return nullptr;
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_RaiseWindow(window.sdl);
    // Where the pointer rests as the screensaver starts; only a move away from it wakes.
    window.WatchPointer();
  }
  host->pace_.fps = settings.fps > 0 ? settings.fps : DisplayRefreshRate(display);
  return host;
}

uint32_t ScrHost::ReadTimeOfDay() {
  return localTime_.Now();
}

void ScrHost::CollectKeys(KeyQueue& queue) {
  TypeStartingKeys(settings_.startingKeys, typed_, queue);
}

void ScrHost::PresentFrame(const FrameView& frame) {
  AwaitFrame(pace_, frame.frame, [] { return EndRequested(); });
  ScrWindow& window = *window_;
  TakeScreen(window.surface, frame.display);
  if (window.preview != nullptr) {
    // Input over the preview is the display settings' own, and ends nothing.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  } else {
    window.TakeEvents();
  }
  if (window.woken || window.gone) return;
  window.Draw();
}

HostRequest ScrHost::Request() {
  const ScrWindow& window = *window_;
  return EndRequested() || window.woken || window.gone ? HostRequest::kStop : HostRequest::kGoOn;
}

}  // namespace cascadium
