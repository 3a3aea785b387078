// SPDX-License-Identifier: MIT
#include "hosts/sdl/sdl_host.h"

#include <SDL.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <future>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

#include "kit/cli/signals.h"
#include "kit/present/present.h"
#include "kit/present/text_picture.h"
#include "kit/program/end_requests.h"
#include "kit/present/window_picture.h"
#include "hosts/sdl/display_loss.h"
#include "hosts/sdl/screenshot.h"
#include "hosts/sdl/sdl_keys.h"
#include "hosts/sdl/surface_picture.h"
#include "hosts/sdl/window_manager.h"
#include "kit/clock/frame_pace.h"

namespace cascadium {

namespace {

// The cursor goes after this long without the mouse moving over the window.
constexpr int64_t kCursorIdleNanos = 2'000'000'000;
// How long the window thread sleeps between looks at its events when no frame arrives.
constexpr std::chrono::milliseconds kEventLook{4};
// The same when --fps or --vsync paces the run: frames then come at least every tenth of a
// second or so and wake the window themselves, and each needless look costs the window's CPU.
constexpr std::chrono::milliseconds kPacedEventLook{12};
// Keys typed while the frame loop is not taking any pile up here at most this far.
constexpr std::size_t kKeyBacklog = 64;

constexpr const char* kNoDisplay = "no display: set DISPLAY or WAYLAND_DISPLAY to run in a window";

}  // namespace

struct WindowLink {
  std::mutex frameMutex;
  std::condition_variable frameReady;
  // The window takes a frame by swapping this for its own, so a hand-over copies nothing twice.
  std::unique_ptr<ScreenSnapshot> snapshot = std::make_unique<ScreenSnapshot>();
  bool fresh = false;  // a frame handed over that the window has not yet taken
  bool stop = false;
  // The exit screen to show from now on, until dismissed; the window takes it.
  std::unique_ptr<TextPicture> exitScreen;
  std::atomic<bool> exitDismissed{false};

  std::mutex keyMutex;
  std::vector<KeyText> keys;
  std::atomic<bool> keysWaiting{false};

  std::atomic<bool> closeRequested{false};
  std::atomic<int64_t> refreshNanos{kNanosPerSecond / kAssumedRefreshRate};

  // --vsync: the frames the window has shown, counted as they are handed over.
  std::mutex shownMutex;
  std::condition_variable shownChanged;
  int64_t shown = 0;
};

namespace {

// The display variables that are set, as "DISPLAY=:1" and the like, joined by " or ".
std::string NamedDisplays() {
  std::string named;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    if (!named.empty()) named += " or ";
    named += std::string(name) + "=" + value;
  }
  return named;
}

// SDL falls back to a driver that shows nothing both when no display is named and when the one
// named cannot be reached; the user needs to know which.
std::string NoDisplayLine() {
  const std::string named = NamedDisplays();
  return named.empty() ? kNoDisplay : "cannot reach the display named by " + named;
}

// Drivers SDL falls back to that show nothing to anyone.
bool ShowsNothing(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy";
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Whether the user named this driver in SDL_VIDEODRIVER (a comma-separated list).
bool AskedFor(std::string_view driver) {
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  if (wanted == nullptr) return false;
  std::string_view list(wanted);
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    if (SameName(list.substr(0, comma), driver)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// libwayland cannot look for a compositor without XDG_RUNTIME_DIR, and says so on stderr while
// SDL merely probes for one. Unless the user chose drivers, SDL is then given its own list of
// drivers in its own order without Wayland, so the one line the user gets is ours.
void SkipHopelessWayland() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  if ((runtime != nullptr && *runtime != '\0') || (socket != nullptr && *socket == '/')) return;
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) return;
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    std::string_view driver = SDL_GetVideoDriver(i);
    if (driver == "wayland") continue;
    if (!drivers.empty()) drivers += ',';
    drivers += driver;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

// On X11 the window's thread draws the picture itself and X shared memory carries it to the
// screen: a 320 x 200 screen scaled twice is little work for the CPU. OpenGL would make SDL
// build the window a second time before the first frame could show, and where there is no GPU
// it would draw the same picture in software at many times the cost. These hints yield to the
// user's own SDL_RENDER_DRIVER.
void PreferSoftwareDrawing(std::string_view videoDriver) {
  if (videoDriver != "x11") return;
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  // Otherwise SDL would carry the window's own surface to the screen through OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

// Whether the picture goes straight into the window's own surface, in the picture's own words
// (0xFFRRGGBB, which both formats read alike): a renderer's texture would cost two more copies
// of every changed pixel, and its present would send the whole window to the X server where
// the surface sends only the part made again. A renderer the user chose is used instead.
bool DrawsOnOwnSurface(std::string_view videoDriver, SDL_Window* window) {
  const char* chosen = std::getenv("SDL_RENDER_DRIVER");
  if (videoDriver != "x11" || (chosen != nullptr && *chosen != '\0')) return false;
  const Uint32 format = SDL_GetWindowPixelFormat(window);
  return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// The window thread's side: the window, what draws in it, and the screen as last handed over.
class DesktopWindow {
 public:
  DesktopWindow(WindowLink& link, const WindowSettings& settings)
      : link_(link),
        settings_(settings),
        taken_(std::make_unique<ScreenSnapshot>()),
        presented_(std::make_unique<PresentedScreen>()) {}
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;
  ~DesktopWindow() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (exitTexture_ != nullptr) SDL_DestroyTexture(exitTexture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    for (SDL_GameController* pad : openPads_) SDL_GameControllerClose(pad);
    if (started_) SDL_Quit();
  }

  // Empty when the window is up; otherwise the line to tell the user.
  std::string Open() {
    const WindowOptions& options = settings_.options;
    // SIGINT, SIGTERM and SIGHUP end the program through its own handlers, on the frame loop's
    // thread.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, options.vsync ? "1" : "0");
    SkipHopelessWayland();
    EndOnDisplayLoss(settings_.program);
#ifdef _WIN32
    // The programs keep their own main rather than SDL's WinMain; SDL is told that it ran.
    SDL_SetMainReady();
#endif
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      return NamedDisplays().empty() ? kNoDisplay
                                     : std::string("cannot open a window: ") + SDL_GetError();
    }
    started_ = true;
    // A pad is welcome but never needed: without the subsystem the keyboard still plays.
    padsReady_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || (ShowsNothing(driver) && !AskedFor(driver))) return NoDisplayLine();
    PreferSoftwareDrawing(driver);
    window_ = SDL_CreateWindow(settings_.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                               SDL_WINDOWPOS_UNDEFINED, options.width, options.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                   SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) return std::string("cannot open a window: ") + SDL_GetError();
    // The window manager reads its size limits and icon when the window first shows.
    SDL_SetWindowMinimumSize(window_, kMinimumWindowWidth, kMinimumWindowHeight);
    SetIcon();
    SDL_ShowWindow(window_);
    onSurface_ = DrawsOnOwnSurface(driver, window_) && SDL_GetWindowSurface(window_) != nullptr;
    if (onSurface_) {
      // The surface shows what it is given as soon as it is given: the window waits for each
      // refresh itself.
      pacePresents_ = options.vsync;
    } else if (std::string error = OpenRenderer(); !error.empty()) {
      return error;
    }
    if (options.fps > 0 || options.vsync) eventLook_ = kPacedEventLook;
    LookUpRefreshRate();
    SDL_StartTextInput();
    if (options.fullscreen) ToggleFullscreen();
    lastMotion_ = MonotonicNanos();
    Draw();
    return {};
  }

  void Run() {
    for (;;) {
      bool fresh = false;
      {
        std::unique_lock lock(link_.frameMutex);
        link_.frameReady.wait_for(lock, eventLook_, [this] {
          return link_.fresh || link_.stop || link_.exitScreen != nullptr;
        });
        if (link_.stop) return;
        if (link_.exitScreen != nullptr) {
          exitScreen_ = std::move(link_.exitScreen);
          redraw_ = true;
        }
        if (exitScreen_ != nullptr) link_.fresh = false;  // the demo's frames show no more
        if (link_.fresh) {
          std::swap(taken_, link_.snapshot);
          link_.fresh = false;
          fresh = true;
        }
      }
      if (exitScreen_ != nullptr) {
        TakeExitScreenEvents();
        if (redraw_) DrawExitScreen();
        continue;
      }
      TakeEvents();
      if (fresh) {
        PresentChanges(*presented_, *taken_);
        AddChanges(changed_, presented_->changedRows);
        hasFrame_ = true;
      }
      ShowOrHideCursor();
      if (fresh || redraw_) Draw();
      if (fresh && settings_.options.vsync) {
        std::lock_guard lock(link_.shownMutex);
        ++link_.shown;
        link_.shownChanged.notify_one();
      }
    }
  }

 private:
  std::string OpenRenderer() {
    const Uint32 flags = settings_.options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) return std::string("cannot draw in the window: ") + SDL_GetError();
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    textureLimit_ = std::min(info.max_texture_width, info.max_texture_height);
    if (textureLimit_ <= 0) textureLimit_ = 1 << 14;
    // The software renderer says it waits for the display and does not; the window then waits
    // for each refresh itself.
    keepsPicture_ = std::string_view(info.name) == "software";
    pacePresents_ = settings_.options.vsync &&
                    ((info.flags & SDL_RENDERER_PRESENTVSYNC) == 0 || keepsPicture_);
    return {};
  }

  void SetIcon() {
    const RgbImage& icon = settings_.icon;
    if (icon.width <= 0 || icon.height <= 0) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(icon.rgb.data()), icon.width, icon.height, 24, icon.width * 3,
        SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr) return;  // a window without its icon is still the window
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
  }

  void LookUpRefreshRate() {
    const int rate = DisplayRefreshRate(SDL_GetWindowDisplayIndex(window_));
    link_.refreshNanos.store(kNanosPerSecond / rate, std::memory_order_relaxed);
  }

  bool Fullscreen() const {
    return covering_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }

  // Hidden in fullscreen, and over the window once the mouse has rested there two seconds.
  void ShowOrHideCursor() {
    const bool hide = Fullscreen() || MonotonicNanos() - lastMotion_ > kCursorIdleNanos;
    if (hide == cursorHidden_) return;
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
    cursorHidden_ = hide;
  }

  void TakeEvents() {
    // Toggles taken together settle on their parity and change the window at most once: each
    // change waits on the window manager and redraws at a new size, so a storm of presses
    // would keep the window flipping, and the keys typed after it waiting, long after it ended.
    bool toggleFullscreen = false;
    bool screenshot = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) {
        if (DisplayLost(window_)) EndForDisplayLoss();
        link_.closeRequested.store(true);
      } else if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) link_.closeRequested.store(true);
        if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) LookUpRefreshRate();
        redraw_ = true;  // resized, uncovered, moved to another display: draw it again
      } else if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // Pads present at the start arrive here too, each once.
        if (padsReady_) OpenPad(event.cdevice.which);
      } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        ClosePad(event.cdevice.which);
      } else if (event.type == SDL_MOUSEMOTION) {
        lastMotion_ = MonotonicNanos();
      } else if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
        // The texture may have lost what it held, so the next draw sends it all again.
        pictureSent_ = false;
        fullCopyDone_ = false;
        redraw_ = true;
      } else {
        switch (TranslateInput(event, typed_, translation_)) {
          case WindowCommand::kToggleFullscreen:
            toggleFullscreen = !toggleFullscreen;
            break;
          case WindowCommand::kScreenshot:
            screenshot = true;
            break;
          case WindowCommand::kNone:
            break;
        }
      }
    }
    if (screenshot && hasFrame_) SaveScreen();
    if (toggleFullscreen) {
      ToggleFullscreen();
      redraw_ = true;
    }
    if (typed_.empty()) return;
    {
      std::lock_guard lock(link_.keyMutex);
      for (const KeyText& key : typed_) {
        if (link_.keys.size() < kKeyBacklog) link_.keys.push_back(key);
      }
      link_.keysWaiting.store(true, std::memory_order_release);
    }
    typed_.clear();
  }

  // `index` is a device index; the pad is then known by its instance id.
  void OpenPad(int index) {
    SDL_GameController* pad = SDL_GameControllerOpen(index);
    if (pad == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    for (SDL_GameController* open : openPads_) {
      if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(open)) == id) {
        SDL_GameControllerClose(pad);  // opened already: SDL counted a second reference
        return;
      }
    }
    openPads_.push_back(pad);
  }

  void ClosePad(SDL_JoystickID id) {
    for (auto it = openPads_.begin(); it != openPads_.end(); ++it) {
      if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == id) {
        SDL_GameControllerClose(*it);
        openPads_.erase(it);
        return;
      }
    }
  }

  // The screen the window shows now, which is the last one handed over.
  void SaveScreen() {
    ScreenshotResult result;
    try {
      result = SaveScreenshot(presented_->shown, settings_.options.screenshotDir,
                              settings_.edition, settings_.options.shape.aspect);
    } catch (const std::bad_alloc&) {
      result.error = "cannot save a screenshot: Out of memory";
    }
    const std::string line = settings_.program + ": " +
                             (result.error.empty() ? "screenshot saved as " + result.path
                                                   : result.error) +
                             "\n";
    // One write, so the line never mixes with another; the run goes on whatever became of it.
    if (write(STDERR_FILENO, line.data(), line.size()) < 0) return;
  }

  // Desktop fullscreen where a window manager grants it; without one, the window itself is
  // moved over the whole of its display, and back to where it was.
  void ToggleFullscreen() {
    if (covering_) {
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
      covering_ = false;
      return;
    }
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (full || ManagerMakesFullscreen(window_)) {
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      return;
    }
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) != 0) return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowPosition(window_, display.x, display.y);
    SDL_SetWindowSize(window_, display.w, display.h);
    covering_ = true;
  }

  void Draw() {
    if (onSurface_) {
      DrawOnSurface();
    } else {
      DrawWithRenderer();
    }
  }

  // The window's picture is made at its own size, only where the screen changed, straight into
  // the window's surface, and only that part is sent to the screen.
  void DrawOnSurface() {
    // Made again by SDL after the window changed size; while it cannot be made, the redraw
    // waits for the next draw.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    const bool redrawAll = redraw_;
    redraw_ = false;
    const bool resized = surface->w != picture_.width || surface->h != picture_.height;
    if (resized) PlaceWindowPicture(picture_, surface->w, surface->h, settings_.options.shape);
    // A surface SDL made anew holds nothing of the picture, even at the picture's own size and
    // whether or not the event that made it was seen: the mark says which surface has it all.
    const bool newSurface = surface->userdata != this;
    WindowArea area{};
    RowChanges changed = changed_;
    changed_ = RowChanges{};
    if (resized || newSurface || redrawAll || !pictureSent_) {
      surface->userdata = this;
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      if (hasFrame_) changed = RowsOf(ScreenArea{0, 0, kScreenWidth, kScreenHeight});
      area = WindowArea{0, 0, surface->w, surface->h};
      pictureSent_ = true;
    }
    if (hasFrame_ && (!SDL_MUSTLOCK(surface) || SDL_LockSurface(surface) == 0)) {
      const WindowArea made =
          UpdateWindowPicture(picture_, *presented_, changed, static_cast<uint32_t*>(surface->pixels),
                              surface->pitch / 4);
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
      if (area.width == 0) area = made;
    }
    if (pacePresents_) WaitForRefresh();
    if (area.width <= 0 || area.height <= 0) return;
    const SDL_Rect rect{area.x, area.y, area.width, area.height};
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
  }

  // The window's picture is made here, at its own size, and only where the screen changed;
  // the renderer copies it to the window one to one. A window larger than a texture can be
  // gets a picture of the largest size one can hold, which the renderer stretches.
  void DrawWithRenderer() {
    const bool redrawAll = redraw_;
    redraw_ = false;
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    width = std::clamp(width, 1, textureLimit_);
    height = std::clamp(height, 1, textureLimit_);
    if (texture_ == nullptr || width != picture_.width || height != picture_.height) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      // The picture's words as a format without alpha (RGB888 is SDL's 0xXXRRGGBB): an
      // opaque texture needs no blending, and in the window's own format the software
      // renderer copies it as plain memory instead of pixel by pixel.
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                   SDL_TEXTUREACCESS_STREAMING, width, height);
      ResizeWindowPicture(picture_, width, height, settings_.options.shape);
      pictureSent_ = false;
      fullCopyDone_ = false;
      if (hasFrame_) changed_ = RowsOf(ScreenArea{0, 0, kScreenWidth, kScreenHeight});
    }
    if (texture_ == nullptr) return;
    WindowArea area{};
    if (hasFrame_) area = UpdateWindowPicture(picture_, *presented_, changed_);
    changed_ = RowChanges{};
    if (!pictureSent_) area = WindowArea{0, 0, picture_.width, picture_.height};
    if (area.width > 0 && area.height > 0) {
      const SDL_Rect rect{area.x, area.y, area.width, area.height};
      const uint32_t* first = picture_.argb.data() + size_t(area.y) * size_t(picture_.width) +
                              size_t(area.x);
      SDL_UpdateTexture(texture_, &rect, first, picture_.width * 4);
      pictureSent_ = true;
    }
    // The software renderer draws into the window's own surface, which keeps what it holds
    // from one present to the next: only the part made again needs copying. Other renderers
    // start each frame on a buffer of unknown content.
    if (keepsPicture_ && fullCopyDone_ && area.width > 0 && area.height > 0) {
      const SDL_Rect rect{area.x, area.y, area.width, area.height};
      SDL_RenderCopy(renderer_, texture_, &rect, &rect);
    } else if (!keepsPicture_ || !fullCopyDone_ || redrawAll) {
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      fullCopyDone_ = true;
    }
    if (pacePresents_) WaitForRefresh();
    SDL_RenderPresent(renderer_);
  }

  // Once the exit screen shows: a key pressed (not one held from before), a pad's button, a
  // click or the close button dismisses it; the window is drawn again whenever it changed.
  void TakeExitScreenEvents() {
    SDL_Event event;
    bool dismissed = false;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT && DisplayLost(window_)) EndForDisplayLoss();
      if (event.type == SDL_QUIT || event.type == SDL_MOUSEBUTTONDOWN ||
          event.type == SDL_CONTROLLERBUTTONDOWN ||
          (event.type == SDL_KEYDOWN && event.key.repeat == 0)) {
        dismissed = true;
      } else if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) dismissed = true;
        redraw_ = true;
      } else if (event.type == SDL_MOUSEMOTION) {
        lastMotion_ = MonotonicNanos();
      } else if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
        redraw_ = true;
      }
    }
    ShowOrHideCursor();
    if (!dismissed) return;
    {
      std::lock_guard lock(link_.shownMutex);
      link_.exitDismissed.store(true);
    }
    link_.shownChanged.notify_all();
  }

  void DrawExitScreen() {
    redraw_ = false;
    if (onSurface_) {
      SDL_Surface* surface = SDL_GetWindowSurface(window_);
      if (surface == nullptr) return;
      surface->userdata = nullptr;  // the demo's picture is no longer there
      const std::vector<uint32_t> words = FitTextPicture(*exitScreen_, surface->w, surface->h, settings_.options.shape);
      if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
      for (int y = 0; y < surface->h; ++y) {
        std::copy_n(words.data() + size_t(y) * size_t(surface->w), surface->w,
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                size_t(y) * size_t(surface->pitch)));
      }
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
      SDL_UpdateWindowSurface(window_);
      return;
    }
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    width = std::clamp(width, 1, textureLimit_);
    height = std::clamp(height, 1, textureLimit_);
    if (exitTexture_ == nullptr || width != exitWidth_ || height != exitHeight_) {
      if (exitTexture_ != nullptr) SDL_DestroyTexture(exitTexture_);
      exitTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, width, height);
      exitWidth_ = width;
      exitHeight_ = height;
    }
    if (exitTexture_ == nullptr) return;
    const std::vector<uint32_t> words = FitTextPicture(*exitScreen_, width, height, settings_.options.shape);
    SDL_UpdateTexture(exitTexture_, nullptr, words.data(), width * 4);
    SDL_RenderCopy(renderer_, exitTexture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  // --vsync where the renderer does not wait: one present per refresh, on the refreshes'
  // absolute times.
  void WaitForRefresh() {
    const int64_t interval = link_.refreshNanos.load(std::memory_order_relaxed);
    const int64_t now = MonotonicNanos();
    nextRefresh_ = std::max(nextRefresh_ + interval, now - interval);
    if (nextRefresh_ > now) SleepUntil(nextRefresh_, [] { return EndRequested(); });
  }

  WindowLink& link_;
  const WindowSettings& settings_;
  bool started_ = false;
  bool padsReady_ = false;
  std::vector<SDL_GameController*> openPads_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  // the window's picture, at its size
  SDL_Texture* exitTexture_ = nullptr;  // the exit screen's, at its size
  int exitWidth_ = 0;
  int exitHeight_ = 0;
  std::unique_ptr<TextPicture> exitScreen_;  // shown instead of the demo once it came
  int textureLimit_ = 0;
  bool onSurface_ = false;  // drawing into the window's own surface, with no renderer
  bool pacePresents_ = false;
  std::chrono::milliseconds eventLook_ = kEventLook;
  int64_t nextRefresh_ = 0;
  std::unique_ptr<ScreenSnapshot> taken_;  // the frame last handed over
  std::unique_ptr<PresentedScreen> presented_;
  WindowPicture picture_;
  RowChanges changed_{};      // of the screen since the last draw
  bool pictureSent_ = false;  // the texture, or the surface, holds the whole picture
  bool keepsPicture_ = false;  // the renderer's target keeps its pixels between presents
  bool fullCopyDone_ = false;  // and holds the whole picture
  bool hasFrame_ = false;
  bool redraw_ = false;
  bool covering_ = false;  // moved over its display for want of a window manager
  SDL_Rect windowed_{};    // where it was before
  bool cursorHidden_ = false;
  int64_t lastMotion_ = 0;
  std::vector<KeyText> typed_;
  KeyTranslation translation_;
};

void RunWindowThread(WindowLink& link, const WindowSettings& settings,
                     std::promise<std::string> opened) {
#ifndef _WIN32
  // SIGINT and SIGTERM are the demo thread's to take (Windows has no signal masks: its
  // handlers run on a thread of their own).
  sigset_t endings;
  sigemptyset(&endings);
  for (int signal : kEndSignals) sigaddset(&endings, signal);
  pthread_sigmask(SIG_BLOCK, &endings, nullptr);
#endif
  DesktopWindow window(link, settings);
  std::string error = window.Open();
  bool up = error.empty();
  opened.set_value(std::move(error));
  if (up) window.Run();
}

}  // namespace

SdlHost::SdlHost() : link_(std::make_unique<WindowLink>()) {}

SdlHost::~SdlHost() {
  Close();
}

std::unique_ptr<SdlHost> SdlHost::Open(const WindowSettings& settings, std::string& error) {
  ListenForEndRequests();
  std::unique_ptr<SdlHost> host(new SdlHost);
  host->settings_ = settings;
  host->pace_.fps = settings.options.fps;
  std::promise<std::string> opened;
  std::future<std::string> outcome = opened.get_future();
  host->windowThread_ = std::thread(RunWindowThread, std::ref(*host->link_),
                                    std::cref(host->settings_), std::move(opened));
  error = outcome.get();
  if (!error.empty()) {
    host->windowThread_.join();
    StopListeningForEndRequests();
    return nullptr;
  }
  return host;
}

uint32_t SdlHost::ReadTimeOfDay() {
  return localTime_.Now();
}

void SdlHost::CollectKeys(KeyQueue& queue) {
  if (!link_->keysWaiting.load(std::memory_order_acquire)) return;
  std::unique_lock lock(link_->keyMutex, std::try_to_lock);
  if (!lock.owns_lock()) return;  // the window is adding keys; they are taken next frame
  // The type-ahead queue drops what it has no room for, as a keyboard does.
  for (const KeyText& key : link_->keys) TypeKey(queue, key);
  link_->keys.clear();
  link_->keysWaiting.store(false, std::memory_order_relaxed);
}

void SdlHost::PresentFrame(const FrameView& frame) {
  const WindowOptions& options = settings_.options;
  if (options.vsync) {
    // Every frame goes to the window, and the next one starts once it has been shown.
    {
      std::lock_guard lock(link_->frameMutex);
      link_->snapshot->pixels = frame.display.pixels;
      link_->snapshot->palette = frame.display.dac.entries;
      link_->fresh = true;
    }
    link_->frameReady.notify_one();
    ++handedOver_;
    std::unique_lock lock(link_->shownMutex);
    while (link_->shown < handedOver_ && !Leaving()) {
      link_->shownChanged.wait_for(lock, std::chrono::nanoseconds(kLookAtLeast));
    }
    return;
  }
  if (options.fps > 0) AwaitFrame(pace_, frame.frame, [this] { return Leaving(); });
  HandOver(frame.display);
}

// Once per display refresh: a frame comes to the window in a refresh none has come in yet.
void SdlHost::HandOver(const Display& display) {
  const int64_t refresh = MonotonicNanos() / link_->refreshNanos.load(std::memory_order_relaxed);
  if (refresh == lastRefresh_) return;
  std::unique_lock lock(link_->frameMutex, std::try_to_lock);
  if (!lock.owns_lock()) return;  // the window is taking the last one; the next frame tries
  link_->snapshot->pixels = display.pixels;
  link_->snapshot->palette = display.dac.entries;
  link_->fresh = true;
  lock.unlock();
  link_->frameReady.notify_one();
  lastRefresh_ = refresh;
}

bool SdlHost::Leaving() const {
  return link_->closeRequested.load(std::memory_order_relaxed) || EndRequested();
}

void SdlHost::ShowExitScreen(const TextState& text) {
  if (Leaving() || !windowThread_.joinable()) return;
  auto picture = std::make_unique<TextPicture>(DrawTextScreen(text, 1));
  {
    std::lock_guard lock(link_->frameMutex);
    link_->exitScreen = std::move(picture);
  }
  link_->frameReady.notify_one();
  std::unique_lock lock(link_->shownMutex);
  while (!link_->exitDismissed.load() && !EndRequested()) {
    link_->shownChanged.wait_for(lock, std::chrono::nanoseconds(kLookAtLeast));
  }
}

HostRequest SdlHost::Request() { return Leaving() ? HostRequest::kLeave : HostRequest::kGoOn; }

void SdlHost::Close() {
  StopListeningForEndRequests();
  if (!windowThread_.joinable()) return;
  {
    std::lock_guard lock(link_->frameMutex);
    link_->stop = true;
  }
  link_->frameReady.notify_one();
  windowThread_.join();
}

}  // namespace cascadium
