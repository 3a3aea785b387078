// SPDX-License-Identifier: MIT
#include "shell/run_demo.h"

#include "shell/exit_screen.h"

namespace cascadium {
namespace {

// Drives an instance from its opening picture to its end. StartDemo must precede the first
// StepDemo, which runs and presents one frame and turns its outcome into a RunEnd; RunDemo repeats
// it while that is kRunning. Present lends the host views into the demo's own memory.
void Present(Demo& demo, bool escRead) {
  demo.host->PresentFrame(FrameView{
      .frame = demo.run.frameCount,
      .display = demo.platform.display,
      .flowBuffer = demo.flow.bytes,
      .particles = {demo.particles.records.data(),
                    static_cast<std::size_t>(demo.particles.capacity)},
      .escRead = escRead,
  });
}

RunEnd Ending(HostRequest request) {
  switch (request) {
    case HostRequest::kGoOn:
      return RunEnd::kRunning;
    case HostRequest::kLeave:
      return RunEnd::kLeave;
    case HostRequest::kStop:
      return RunEnd::kStop;
  }
  return RunEnd::kRunning;
}

}  // namespace

void StartDemo(Demo& demo) {
  StartUp(demo);
  Present(demo, false);
}

RunEnd StepDemo(Demo& demo) {
  const bool escRead = !RunFrame(demo);
  Present(demo, escRead);
  const RunEnd end = escRead ? RunEnd::kEsc : Ending(demo.host->Request());
  // Comes after Present, so the host has already received the last frame's picture before text
  // mode replaces it.
  if (end == RunEnd::kEsc || end == RunEnd::kLeave) ShowExitScreen(demo);
  return end;
}

RunEnd RunDemo(Demo& demo) {
  StartDemo(demo);
  RunEnd end = RunEnd::kRunning;
  while (end == RunEnd::kRunning) end = StepDemo(demo);
  return end;
}

}  // namespace cascadium
