#include "hosts/sdl/sdl_host.h"

#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <future>
#include <mutex>
#include <vector>

#include "hosts/present/present.h"
#include "hosts/sdl/display_loss.h"
#include "hosts/sdl/sdl_keys.h"
#include "hosts/sdl/window_manager.h"

namespace cascadium {

namespace {

constexpr int kWindowWidth = 960;  // about three times the real display's 320 x 240
constexpr int kWindowHeight = 720;
constexpr int kAssumedRefreshRate = 60;
constexpr int64_t kNanosPerSecond = 1'000'000'000;
// How long the window thread sleeps between looks at its events when no frame arrives.
constexpr std::chrono::milliseconds kEventLook{4};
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

  std::mutex keyMutex;
  std::vector<KeyText> keys;
  std::atomic<bool> keysWaiting{false};

  std::atomic<bool> closeRequested{false};
  std::atomic<int64_t> refreshNanos{kNanosPerSecond / kAssumedRefreshRate};
};

namespace {

// A signal handler can reach nothing but a flag of this kind.
volatile std::sig_atomic_t endRequested = 0;

extern "C" void RequestEnd(int) {
  endRequested = 1;
}

void SetEndHandlers(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int64_t RealTimeNanos() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return int64_t{now.tv_sec} * kNanosPerSecond + now.tv_nsec;
}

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
// screen: a 320 x 200 texture scaled twice is little work for the CPU. OpenGL would make SDL
// build the window a second time before the first frame could show, and where there is no GPU
// it would draw the same picture in software at many times the cost. These hints yield to the
// user's own SDL_RENDER_DRIVER.
void PreferSoftwareDrawing(std::string_view videoDriver) {
  if (videoDriver != "x11") return;
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  // Otherwise SDL would carry the software renderer's picture to the window through OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

// The window thread's side: the window, its renderer, and the screen as last handed over.
class DesktopWindow {
 public:
  explicit DesktopWindow(WindowLink& link)
      : link_(link),
        taken_(std::make_unique<ScreenSnapshot>()),
        presented_(std::make_unique<PresentedScreen>()) {}
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;
  ~DesktopWindow() {
    if (sharp_ != nullptr) SDL_DestroyTexture(sharp_);
    if (screen_ != nullptr) SDL_DestroyTexture(screen_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (started_) SDL_Quit();
  }

  // Empty when the window is up; otherwise the line to tell the user.
  std::string Open(const std::string& title) {
    // SIGINT and SIGTERM end the program through its own handlers, on the frame loop's thread.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SkipHopelessWayland();
    EndOnDisplayLoss(title);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      return NamedDisplays().empty() ? kNoDisplay
                                     : std::string("cannot open a window: ") + SDL_GetError();
    }
    started_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || (ShowsNothing(driver) && !AskedFor(driver))) return NoDisplayLine();
    PreferSoftwareDrawing(driver);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               kWindowWidth, kWindowHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) return std::string("cannot open a window: ") + SDL_GetError();
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) return std::string("cannot draw in the window: ") + SDL_GetError();
    screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kScreenWidth, kScreenHeight);
    if (screen_ == nullptr) return std::string("cannot draw in the window: ") + SDL_GetError();
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    textureLimit_ = std::min(info.max_texture_width, info.max_texture_height);
    if (textureLimit_ <= 0) textureLimit_ = 4096;
    LookUpRefreshRate();
    SDL_StartTextInput();
    Draw(false);
    return {};
  }

  void Run() {
    for (;;) {
      bool fresh = false;
      {
        std::unique_lock lock(link_.frameMutex);
        link_.frameReady.wait_for(lock, kEventLook, [this] { return link_.fresh || link_.stop; });
        if (link_.stop) return;
        if (link_.fresh) {
          std::swap(taken_, link_.snapshot);
          link_.fresh = false;
          fresh = true;
        }
      }
      TakeEvents();
      if (fresh) {
        Upload();
        hasFrame_ = true;
      }
      if (fresh || redraw_) Draw(hasFrame_);
    }
  }

 private:
  void LookUpRefreshRate() {
    SDL_DisplayMode mode{};
    int index = SDL_GetWindowDisplayIndex(window_);
    int rate = index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 ? mode.refresh_rate : 0;
    if (rate <= 0) rate = kAssumedRefreshRate;
    link_.refreshNanos.store(kNanosPerSecond / rate, std::memory_order_relaxed);
  }

  void TakeEvents() {
    // Toggles taken together settle on their parity and change the window at most once: each
    // change waits on the window manager and redraws at a new size, so a storm of presses
    // would keep the window flipping, and the keys typed after it waiting, long after it ended.
    bool toggleFullscreen = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) {
        link_.closeRequested.store(true);
      } else if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) link_.closeRequested.store(true);
        if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) LookUpRefreshRate();
        redraw_ = true;  // resized, uncovered, moved to another display: draw it again
      } else if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
        // The textures may have lost what they held, so the next upload is the whole screen.
        if (hasFrame_) UploadArea(ScreenArea{0, 0, kScreenWidth, kScreenHeight});
        redraw_ = true;
      } else if (TranslateInput(event, typed_) == WindowCommand::kToggleFullscreen) {
        toggleFullscreen = !toggleFullscreen;
      }
    }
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

  // Converts what changed since the last frame taken and sends only that to the texture: the
  // window and the overlay's cells, unless the palette changed.
  void Upload() { UploadArea(PresentChanges(*presented_, *taken_)); }

  void UploadArea(const ScreenArea& area) {
    if (area.width <= 0 || area.height <= 0) return;
    const SDL_Rect rect{area.x, area.y, area.width, area.height};
    const uint32_t* first = presented_->argb.data() + area.y * kScreenWidth + area.x;
    SDL_UpdateTexture(screen_, &rect, first, kScreenWidth * 4);
  }

  // The screen at whole multiples of its size, made again when the picture's size asks for
  // other multiples; nullptr when the renderer cannot draw into textures.
  SDL_Texture* SharpTexture(const PictureRect& picture) {
    SharpScale scale = SharpScaleFor(picture, textureLimit_);
    if (sharp_ != nullptr && scale == sharpScale_) return sharp_;
    if (sharp_ != nullptr) SDL_DestroyTexture(sharp_);
    sharpScale_ = scale;
    sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                               kScreenWidth * scale.columns, kScreenHeight * scale.rows);
    if (sharp_ != nullptr) SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
    return sharp_;
  }

  // Sharp pixels in the 4:3 shape: each pixel blown up by whole numbers, with no blending, then
  // one smooth step down to the picture's size, which blends only where two pixels meet.
  void Draw(bool withScreen) {
    redraw_ = false;
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    PictureRect picture = FitDisplayShape(width, height);
    SDL_Texture* sharp = nullptr;
    if (withScreen && picture.width > 0 && picture.height > 0) {
      sharp = SharpTexture(picture);
      if (sharp != nullptr && SDL_SetRenderTarget(renderer_, sharp) == 0) {
        SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
      } else {
        sharp = screen_;  // no drawing into textures: the pixels go straight to the picture
      }
    }
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);  // the black bars
    if (sharp != nullptr) {
      SDL_Rect place{picture.x, picture.y, picture.width, picture.height};
      SDL_RenderCopy(renderer_, sharp, nullptr, &place);
    }
    SDL_RenderPresent(renderer_);
  }

  WindowLink& link_;
  bool started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;  // 320 x 200, the palette already applied
  SDL_Texture* sharp_ = nullptr;
  SharpScale sharpScale_;
  int textureLimit_ = 0;
  std::unique_ptr<ScreenSnapshot> taken_;  // the frame last handed over
  std::unique_ptr<PresentedScreen> presented_;
  bool hasFrame_ = false;
  bool redraw_ = false;
  bool covering_ = false;  // moved over its display for want of a window manager
  SDL_Rect windowed_{};    // where it was before
  std::vector<KeyText> typed_;
};

void RunWindowThread(WindowLink& link, std::string title, std::promise<std::string> opened) {
  sigset_t endings;
  sigemptyset(&endings);
  sigaddset(&endings, SIGINT);
  sigaddset(&endings, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &endings, nullptr);
  DesktopWindow window(link);
  std::string error = window.Open(title);
  bool up = error.empty();
  opened.set_value(std::move(error));
  if (up) window.Run();
}

}  // namespace

SdlHost::SdlHost() : link_(std::make_unique<WindowLink>()) {}

SdlHost::~SdlHost() {
  Close();
}

std::unique_ptr<SdlHost> SdlHost::Open(std::string_view title, std::string& error) {
  SetEndHandlers(RequestEnd);
  std::unique_ptr<SdlHost> host(new SdlHost);
  std::promise<std::string> opened;
  std::future<std::string> outcome = opened.get_future();
  host->windowThread_ =
      std::thread(RunWindowThread, std::ref(*host->link_), std::string(title), std::move(opened));
  error = outcome.get();
  if (!error.empty()) {
    host->windowThread_.join();
    SetEndHandlers(SIG_DFL);
    return nullptr;
  }
  return host;
}

uint32_t SdlHost::ReadTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  stampNanos_ = int64_t{now.tv_sec} * kNanosPerSecond + now.tv_nsec;
  stampFresh_ = true;
  return localTime_.TimeOfDay(now);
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
  const Display& display = frame.display;
  int64_t now = stampFresh_ ? stampNanos_ : RealTimeNanos();
  stampFresh_ = false;
  int64_t interval = link_->refreshNanos.load(std::memory_order_relaxed);
  // A clock set back counts as a refresh passed, so the window never freezes waiting for it.
  if (now >= lastHandOverNanos_ && now - lastHandOverNanos_ < interval) return;
  std::unique_lock lock(link_->frameMutex, std::try_to_lock);
  if (!lock.owns_lock()) return;  // the window is taking the last one; the next frame tries
  link_->snapshot->pixels = display.pixels;
  link_->snapshot->palette = display.dac.entries;
  link_->fresh = true;
  lock.unlock();
  link_->frameReady.notify_one();
  lastHandOverNanos_ = now;
}

HostRequest SdlHost::Request() {
  const bool close = link_->closeRequested.load(std::memory_order_relaxed);
  return close || endRequested != 0 ? HostRequest::kLeave : HostRequest::kGoOn;
}

void SdlHost::Close() {
  SetEndHandlers(SIG_DFL);
  if (!windowThread_.joinable()) return;
  {
    std::lock_guard lock(link_->frameMutex);
    link_->stop = true;
  }
  link_->frameReady.notify_one();
  windowThread_.join();
}

}  // namespace cascadium
