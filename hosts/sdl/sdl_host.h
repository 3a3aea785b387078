// The desktop host: a window showing the screen in the real display's 4:3 shape, its keys, and
// the local time of day. Everything SDL does happens on a window thread of its own; the frame
// loop only hands over a copy of the screen once per display refresh and takes the keys typed,
// so it never waits for the window and its frame rate stays the simulation's. The window's
// close button, SIGINT and SIGTERM each ask the run to end, as Esc does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "hosts/host.h"
#include "hosts/local_time.h"
#include "platform/display.h"

namespace cascadium {

struct WindowLink;  // what the frame loop and the window thread share

class SdlHost final : public Host {
 public:
  // Opens a 960 x 720 window titled `title` and takes SIGINT and SIGTERM as requests to end.
  // Without a display to show it on (SDL falls back to a driver that shows nothing), or when no
  // window can be made, returns nullptr and one line for the user in `error`.
  static std::unique_ptr<SdlHost> Open(std::string_view title, std::string& error);
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;
  ~SdlHost() override;

  uint32_t ReadTimeOfDay() override;
  void CollectKeys(KeyQueue& queue) override;
  // When a display refresh has passed since the last hand-over, gives the window a copy of the
  // screen. Returns at once either way.
  void PresentFrame(const FrameView& frame) override;
  // kLeave once the window was asked to close (its close button, or the desktop ending the
  // session) or a SIGINT or SIGTERM came.
  HostRequest Request() override;

  // Closes the window and ends SDL; later frames are shown nowhere. From here on SIGINT and
  // SIGTERM end the program at once: all that is left is printing the exit screen, which may
  // be stuck behind an output nobody takes.
  void Close();

 private:
  SdlHost();

  std::unique_ptr<WindowLink> link_;
  std::thread windowThread_;
  // The frame loop's own: the clock read of this frame, reused to time the hand-over.
  int64_t stampNanos_ = 0;
  bool stampFresh_ = false;
  int64_t lastHandOverNanos_ = 0;
  LocalTime localTime_;
};

}  // namespace cascadium
