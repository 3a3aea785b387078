// SPDX-License-Identifier: MIT
// The boundary between the demo and the machine it runs on. The core never reads a real clock
// or keyboard and never shows anything itself: a host answers these four calls, and RunDemo
// (run_demo.h) makes them in a fixed order, the same for every host.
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
#include "platform/machine_input.h"

namespace cascadium {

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

// The machine reads the clock and keys through the MachineInput part; the frame loop presents
// and asks through the rest.
class Host : public MachineInput {
 public:
  // Shows the picture, or records or checks it. The demo is unthrottled, so a host that shows
  // frames at its display's pace skips what it has no time for rather than wait; only a host
  // asked to pace the run waits here.
  virtual void PresentFrame(const FrameView& frame) = 0;
  // Asked after each presented frame that did not read Esc.
  virtual HostRequest Request() = 0;
};

}  // namespace cascadium
