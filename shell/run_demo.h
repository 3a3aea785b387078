// SPDX-License-Identifier: MIT
// The one frame loop: start-up, the frames and the exit screen, the same for every host. A host
// that cannot give the loop its thread (a browser calls back once per animation frame) takes the
// same steps one at a time.
#pragma once

#include <cstdint>

#include "shell/demo.h"

namespace cascadium {

enum class RunEnd : uint8_t {
  kRunning,  // the run goes on (StepDemo only)
  kEsc,      // the frame that read Esc completed; the exit screen is shown
  kLeave,    // the host asked to end; the exit screen is shown
  kStop,     // the host stopped the run after a frame; no exit screen
};

// Start-up, then its picture presented as frame 0.
void StartDemo(Demo& demo);
// One frame, presented; once it ends the run, the exit screen where the end calls for one.
RunEnd StepDemo(Demo& demo);
// StartDemo, then StepDemo until the run ends. The exit screen, if any, is left in the
// display's text screen for the driver to show.
RunEnd RunDemo(Demo& demo);

}  // namespace cascadium
