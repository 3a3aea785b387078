// The boundary between the demo and the machine it runs on. The core never reads a real clock
// or keyboard and never shows anything itself: a host answers these four calls, and RunDemo
// (shell/run_demo.h) makes them in a fixed order, the same for every host.
//
// Start-up reads the clock twice, then its picture is presented as frame 0. Each frame then
// reads the clock once (the meter) and collects the keys once (the poll), and is presented;
// after every frame that did not read Esc the host is asked whether to go on. One thread makes
// all of these calls; none of them waits for the user.
#pragma once

#include <cstdint>
#include <span>

#include "flow/particles.h"
#include "platform/display.h"
#include "platform/keyboard.h"

namespace cascadium {

inline constexpr uint32_t kHundredthsPerDay = 24u * 60u * 60u * 100u;

// A finished picture and the state it was made from, valid only during the call.
struct FrameView {
  int64_t frame = 0;       // frames run: 0 for the picture start-up drew, then 1, 2, ...
  const Display& display;  // the screen, its palette, and the text grid over it
  std::span<const uint8_t> flowBuffer;  // the 10948 bytes of the flow buffer, header first
  std::span<const Particle> particles;  // every record, 1 to the edition's capacity
  bool escRead = false;  // this frame read Esc: the exit screen follows and no frame does
};

// What a host wants once a frame is presented.
enum class HostRequest : uint8_t {
  kGoOn,   // run the next frame
  kLeave,  // the user asked to end (a window closed, a signal): the exit screen follows, as
           // after Esc
  kStop,   // end the run here, without the exit screen (a scripted run's last frame)
};

class Host {
 public:
  virtual ~Host() = default;
  // Local time of day in whole hundredths of a second, 0 to 8639999.
  virtual uint32_t ReadTimeOfDay() = 0;
  // Moves the keys typed since the last call into the type-ahead queue, which drops what it
  // has no room for; never waits.
  virtual void CollectKeys(KeyQueue& queue) = 0;
  // Shows the picture, or records or checks it. The demo is unthrottled, so a host that shows
  // frames at its display's pace skips what it has no time for rather than wait; only a host
  // asked to pace the run waits here.
  virtual void PresentFrame(const FrameView& frame) = 0;
  // Asked after each presented frame that did not read Esc.
  virtual HostRequest Request() = 0;
};

}  // namespace cascadium
