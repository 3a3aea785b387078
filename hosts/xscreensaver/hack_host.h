// SPDX-License-Identifier: MIT
// The screensaver's host: the demo drawn into an X window it did not make (XScreenSaver's, one
// named by id, or the root window), at the window's size in the display's 4:3 shape, one frame
// per display refresh unless told a pace. The window may be resized, covered, unmapped or
// destroyed under it: the picture follows the window's size, is drawn whole again whenever
// the window shows again, and a window that is gone ends the run. SIGINT and SIGTERM end it
// after the frame under way, without the exit screen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/clock/frame_pace.h"
#include "kit/clock/local_time.h"
#include "platform/keyboard.h"
#include "shell/host.h"

namespace cascadium {

struct HackSettings {
  std::optional<uint64_t> windowId;   // the window to draw in; none for the root window
  int fps = 0;                        // frames a second; 0 for one per display refresh
  std::vector<KeyText> startingKeys;  // typed at the start, as fast as the demo takes them
};

struct HackWindow;  // the X and SDL side

class HackHost final : public Host {
 public:
  // Takes the window and SIGINT and SIGTERM as requests to end. Without a display, or without
  // the window on it, returns nullptr and one line for the user in `error`.
  static std::unique_ptr<HackHost> Open(const HackSettings& settings, std::string& error);
  HackHost(const HackHost&) = delete;
  HackHost& operator=(const HackHost&) = delete;
  ~HackHost() override;

  uint32_t ReadTimeOfDay() override;
  void CollectKeys(KeyQueue& queue) override;
  // Waits for the frame's turn, then draws it where the screen changed.
  void PresentFrame(const FrameView& frame) override;
  // kStop once SIGINT or SIGTERM came or the window is gone: a screensaver leaves no exit
  // screen behind.
  HostRequest Request() override;

 private:
  explicit HackHost(const HackSettings& settings);

  HackSettings settings_;
  std::unique_ptr<HackWindow> window_;
  std::size_t typed_ = 0;  // the starting keys typed so far
  FramePace pace_;
  LocalTime localTime_;
};

}  // namespace cascadium
