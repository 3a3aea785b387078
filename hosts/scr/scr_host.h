// SPDX-License-Identifier: MIT
// The Windows screensaver's host. Fullscreen (/s) it covers the display in a window of its own,
// the pointer hidden, until a key, a click, the wheel or a real move of the mouse (a few pixels
// of jitter wake nothing). In preview (/p) it draws into the window the display settings give
// it, which belongs to another program: it follows that window's size, draws it whole every
// frame (its owner may paint over it at any time), takes no input from it, and ends when the
// window is gone. Both paced at the display's refresh unless told a pace, and both end without
// the exit screen, as Ctrl+C in a console also ends them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/clock/frame_pace.h"
#include "kit/clock/local_time.h"
#include "kit/saver/saver_settings.h"
#include "platform/keyboard.h"
#include "shell/host.h"

namespace cascadium {

struct ScrSettings {
  SaverMode mode = SaverMode::kFullscreen;  // kFullscreen or kPreview
  uint64_t previewWindow = 0;               // /p's window handle
  int fps = 0;                              // frames a second; 0 for one per display refresh
  std::vector<KeyText> startingKeys;        // typed at the start, as fast as the demo takes them
};

struct ScrWindow;  // the SDL and Win32 side

class ScrHost final : public Host {
 public:
  // Without a window to draw in (a preview handle that names none, no display), returns
  // nullptr and one line for the user in `error`.
  static std::unique_ptr<ScrHost> Open(const ScrSettings& settings, std::string& error);
  ScrHost(const ScrHost&) = delete;
  ScrHost& operator=(const ScrHost&) = delete;
  ~ScrHost() override;

  uint32_t ReadTimeOfDay() override;
  void CollectKeys(KeyQueue& queue) override;
  // Waits for the frame's turn, takes the window's events, then draws what changed.
  void PresentFrame(const FrameView& frame) override;
  // kStop once woken, the preview window is gone, or Ctrl+C came.
  HostRequest Request() override;

 private:
  explicit ScrHost(const ScrSettings& settings);

  ScrSettings settings_;
  std::unique_ptr<ScrWindow> window_;
  std::size_t typed_ = 0;  // the starting keys typed so far
  FramePace pace_;
  LocalTime localTime_;
};

}  // namespace cascadium
