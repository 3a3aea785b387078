// SPDX-License-Identifier: MIT
#include "shell/demo.h"

#include <algorithm>
#include <new>

#include "flow/deposit.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "shell/overlay.h"

namespace cascadium {
namespace {

// Wires up a demo instance, draws its opening picture and runs its frames. StartUp relies on the
// pointers CreateDemo sets, and RunFrame on the tables, particles and kernel StartUp fills. Each
// frame runs the particle pass, blurs, copies the flow buffer to the window, then polls a key, so
// a changed count or deposit mode acts from the next frame.
inline constexpr int kCountStep = 50;

// The length test keeps an empty poll, or a longer key text with the same first character, from
// ending the run.
bool IsEsc(const KeyText& key) { return key.length == 1 && key.chars[0] == kEscCode; }

}  // namespace

std::unique_ptr<Demo> CreateDemo(const EditionProfile& profile, Host& host) {
  // Every array the demo uses lives in this one value, obtained here and kept for the run.
  std::unique_ptr<Demo> demo(new (std::nothrow) Demo);
  if (!demo) return nullptr;
  demo->profile = &profile;
  demo->host = &host;
  demo->platform.input = &host;
  demo->platform.machineCode = &demo->nativeKernel;
  return demo;
}

void StartUp(Demo& demo) {
  const EditionProfile& profile = *demo.profile;
  Platform& platform = demo.platform;
  SeedRandom(platform.random, static_cast<double>(ReadClock(platform)));
  demo.particles = ParticleSet{};
  demo.run.activeCount = static_cast<int16_t>(profile.initialActive);
  SeedParticles(demo.particles, platform.random, profile);
  InitFlowBuffer(demo.flow, platform.bytes);
  EnterGraphicsMode(platform.display);
  WritePalette(platform.display);
  DrawBackdrop(platform.display);
  DrawTitleFrieze(platform.display);
  DrawWindowFrame(platform.display, profile.windowLeft);
  BuildLookupTables(demo.tables, platform.random, profile);
  if (profile.blurMode != BlurMode::kFiveTapInline) {
    LoadKernel(demo.kernel, platform, demo.flow, demo.tables, profile);
  }
  // Read again after the set-up work, so the meter's first interval leaves that time out.
  demo.meter.lastClock = ReadClock(platform);
}

bool RunFrame(Demo& demo) {
  const EditionProfile& profile = *demo.profile;
  Platform& platform = demo.platform;
  RunState& run = demo.run;
  ++run.frameCount;
  RunParticlePass(demo.particles, {run.activeCount, run.frameCount, run.smoothDeposit != 0},
                  demo.tables, platform.bytes, platform.random, profile);
  if (profile.blurMode == BlurMode::kFiveTapInline) {
    RunInlineBlur(platform.bytes, demo.tables);
  } else {
    RunKernel(platform, demo.kernel);
  }
  CopyImageBlock(platform.display,
                 Point{static_cast<int16_t>(profile.windowLeft + 1), kWindowTop}, demo.flow.bytes);
  // Runs before the overlay is drawn, so a new rate shows in the same frame.
  UpdateFrameRate(demo);
  if (run.showOverlay != 0) DrawOverlay(demo);
  run.keyText = PollKey(platform);
  // The filler stands in for the character of an empty poll, so no key matches no command.
  run.keyCode = run.keyText.length > 0 ? run.keyText.chars[0]
                                       : static_cast<uint8_t>(profile.keyFiller);
  HandleKey(demo, run.keyCode);
  return !IsEsc(run.keyText);
}

void HandleKey(Demo& demo, int keyCode) {
  RunState& run = demo.run;
  const EditionProfile& profile = *demo.profile;
  if (keyCode == kPlusCode) {
    // The sum is clamped as an int before narrowing. With a capacity of 1020, 1000 becomes 1020,
    // and a later minus gives 970, so the count need not stay a multiple of 50.
    run.activeCount = static_cast<int16_t>(
        std::min(run.activeCount + kCountStep, profile.particleCapacity));
  } else if (keyCode == kMinusCode) {
    run.activeCount = static_cast<int16_t>(std::max(run.activeCount - kCountStep, kCountStep));
  } else if (keyCode == kTabCode) {
    // The complement swaps 0 and -1. Clearing the flag only stops further drawing, so the lines
    // already on screen are erased here.
    run.showOverlay = static_cast<int16_t>(~run.showOverlay);
    EraseOverlay(demo);
  } else if (keyCode == kSpaceCode && profile.hasSmoothDeposit) {
    run.smoothDeposit = static_cast<int16_t>(~run.smoothDeposit);
  }
}

}  // namespace cascadium
