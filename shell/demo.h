// SPDX-License-Identifier: MIT
// One running instance of the demo: every structure start-up creates, and the run state the
// frame loop owns. Several instances may run side by side; nothing is shared between them.
#pragma once

#include <cstdint>
#include <memory>

#include "editions/edition_profile.h"
#include "flow/flow_buffer.h"
#include "flow/kernel.h"
#include "flow/native_kernel.h"
#include "flow/particles.h"
#include "platform/platform.h"
#include "shell/host.h"

namespace cascadium {

// The flow window's top row on the screen: each frame copies the flow buffer's 72 x 152 pixels
// there, one column right of the window's frame at the edition's windowLeft.
inline constexpr int kWindowTop = 25;

struct RunState {
  int16_t activeCount = 0;
  // Frames begun since start. Kept in 64 bits so that the shimmer index and the meter stay
  // right past 2^31 frames, which a fast host reaches in hours.
  int64_t frameCount = 0;
  int16_t showOverlay = 0;    // 0 or -1
  int16_t smoothDeposit = 0;  // 0 or -1
  KeyText keyText;
  int16_t keyCode = 0;
};

struct FrameRateMeter {
  float lastClock = 0;
  int64_t lastFrameMark = 0;
  // Frames counted between the last two updates, kept whole so a fast host shows its true rate.
  int64_t framesPerSecond = 0;
};

struct Demo {
  // Start-up points the platform into the demo's own blocks (the flow buffer, the tables, the
  // kernel image, the native kernel), so a copy would go on writing into the original.
  Demo() = default;
  Demo(const Demo&) = delete;
  Demo& operator=(const Demo&) = delete;

  const EditionProfile* profile = nullptr;
  Host* host = nullptr;  // the whole boundary; the machine sees only its input part
  Platform platform;
  RunState run;
  FrameRateMeter meter;
  ParticleSet particles;
  FlowBuffer flow;
  LookupTables tables;
  KernelImage kernel;
  NativeKernel nativeKernel;
};

// Obtains the memory for one instance, or nullptr when there is none ("Out of memory").
std::unique_ptr<Demo> CreateDemo(const EditionProfile& profile, Host& host);

void StartUp(Demo& demo);
// Runs one frame; false once the frame that read Esc is complete.
bool RunFrame(Demo& demo);
void HandleKey(Demo& demo, int keyCode);

}  // namespace cascadium
