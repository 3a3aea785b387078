// SPDX-License-Identifier: MIT
// The desktop host: a window showing the screen in the real display's 4:3 shape, its keys, and
// the local time of day. Everything SDL does happens on a window thread of its own; the frame
// loop only hands over a copy of the screen once per display refresh and takes the keys typed,
// so it never waits for the window and its frame rate stays the simulation's. The window's
// close button, SIGINT, SIGTERM and SIGHUP each ask the run to end, as Esc does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "shell/host.h"
#include "kit/clock/frame_pace.h"
#include "kit/clock/local_time.h"
#include "hosts/sdl/window_options.h"
#include "platform/display.h"
#include "kit/still/still.h"

namespace cascadium {

struct WindowLink;  // what the frame loop and the window thread share

struct WindowSettings {
  std::string program;  // what messages are signed with: "cascadium-1.4"
  std::string title;    // the window's: "Cascadium 1.4"
  std::string edition;  // in the screenshots' names
  WindowOptions options;
  RgbImage icon;  // the window's icon; none when empty
};

class SdlHost final : public Host {
 public:
  // Opens the window the settings describe and takes SIGINT, SIGTERM and SIGHUP as requests to
  // end.
  // Without a display to show it on (SDL falls back to a driver that shows nothing), or when no
  // window can be made, returns nullptr and one line for the user in `error`.
  static std::unique_ptr<SdlHost> Open(const WindowSettings& settings, std::string& error);
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;
  ~SdlHost() override;

  uint32_t ReadTimeOfDay() override;
  void CollectKeys(KeyQueue& queue) override;
  // Gives the window a copy of the screen once per display refresh, and returns at once:
  // unless --fps asked for a pace, when it first sleeps until the frame's deadline, or --vsync,
  // when it waits until the window has shown the frame.
  void PresentFrame(const FrameView& frame) override;
  // kLeave once the window was asked to close (its close button, or the desktop ending the
  // session) or a SIGINT, SIGTERM or SIGHUP came.
  HostRequest Request() override;

  // Shows the text screen in the window, stretched to its 4:3 fit, and waits until a key, a
  // click or the close button dismisses it, or SIGINT, SIGTERM or SIGHUP comes. Returns at once
  // when the run already ended on the close button or a signal: the user asked the window gone.
  void ShowExitScreen(const TextState& text);

  // Closes the window and ends SDL; later frames are shown nowhere. From here on SIGINT, SIGHUP
  // and SIGTERM end the program at once: all that is left is printing the exit screen, which may
  // be stuck behind an output nobody takes.
  void Close();

 private:
  SdlHost();
  bool Leaving() const;
  void HandOver(const Display& display);

  std::unique_ptr<WindowLink> link_;
  std::thread windowThread_;
  WindowSettings settings_;
  // The frame loop's own: the display refresh the last frame was handed over in.
  int64_t lastRefresh_ = -1;
  FramePace pace_;  // --fps
  int64_t handedOver_ = 0;
  LocalTime localTime_;
};

}  // namespace cascadium
