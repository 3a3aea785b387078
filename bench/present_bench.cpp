// SPDX-License-Identifier: MIT
// What the window does once per display refresh: the screen turned into its pixels through the
// palette. The screens are a run's after a few hundred frames with the overlay on, and the next
// frame's, so a present sees one frame's change: the window and the rate line.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/chain_bound.h"
#include "bench/headless_run.h"
#include "bench/registry.h"
#include "kit/present/present.h"
#include "kit/present/text_picture.h"
#include "kit/present/window_picture.h"

namespace cascadium::bench {
namespace {

struct ScreenPair {
  std::unique_ptr<ScreenSnapshot> before = std::make_unique<ScreenSnapshot>();
  std::unique_ptr<ScreenSnapshot> after = std::make_unique<ScreenSnapshot>();
};

void Take(const Display& display, ScreenSnapshot& into) {
  into.pixels = display.pixels;
  into.palette = display.dac.entries;
}

ScreenPair CaptureScreens() {
  HeadlessDemo run(kEdition14);
  run.demo->run.showOverlay = -1;
  run.Frames(kWarmFrames);
  ScreenPair pair;
  Take(run.demo->platform.display, *pair.before);
  run.Frame();
  Take(run.demo->platform.display, *pair.after);
  return pair;
}

// Each present goes from one screen to the other, so every one of them has a frame's change.
void Present(benchmark::State& state, double chainSeconds) {
  const ScreenPair screens = CaptureScreens();
  auto presented = std::make_unique<PresentedScreen>();
  PresentChanges(*presented, *screens.before);
  const ScreenSnapshot* next[2] = {screens.after.get(), screens.before.get()};
  int turn = 0;
  TimedLoop(state, chainSeconds, [&] {
    ScreenArea area = PresentChanges(*presented, *next[turn]);
    turn ^= 1;
    benchmark::DoNotOptimize(area);
    benchmark::ClobberMemory();
  });
}

// Every pixel converted, as the window did before it compared screens.
void PresentFull(benchmark::State& state, double chainSeconds) {
  const ScreenPair screens = CaptureScreens();
  std::vector<uint32_t> out(kScreenBytes);
  TimedLoop(state, chainSeconds, [&] {
    ConvertScreenToArgb(*screens.after, out.data(), kScreenWidth);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  });
}

// The window's picture made again over one frame's change, in the default 960 x 720 window, as
// the window draws it into its own surface once per display refresh.
void WindowPicture960(benchmark::State& state, double chainSeconds) {
  const ScreenPair screens = CaptureScreens();
  auto presented = std::make_unique<PresentedScreen>();
  WindowPicture picture;
  ResizeWindowPicture(picture, 960, 720);
  PresentChanges(*presented, *screens.before);
  UpdateWindowPicture(picture, *presented, presented->changedRows);
  PresentChanges(*presented, *screens.after);
  const RowChanges changed = presented->changedRows;
  TimedLoop(state, chainSeconds, [&] {
    WindowArea area = UpdateWindowPicture(picture, *presented, changed);
    benchmark::DoNotOptimize(area);
    benchmark::ClobberMemory();
  });
}

// The exit screen drawn as pixels, as a host with no terminal shows it once, after Esc: at
// scale 1 (640 x 400) and at the 1920 x 1200 of scale 3.
void TextScreen(benchmark::State& state, double chainSeconds, int scale) {
  HeadlessDemo run(kEdition14, 3600000, 20'000'000, {{3, OrdinaryKey(kEscCode)}});
  while (run.Frame()) {
  }
  const TextState& text = run.demo->platform.display.text;
  TimedLoop(state, chainSeconds, [&] {
    TextPicture picture = DrawTextScreen(text, scale);
    benchmark::DoNotOptimize(picture.xrgb.data());
    benchmark::ClobberMemory();
  });
}

}  // namespace

void RegisterPresentBenchmarks(double chainSeconds) {
  benchmark::RegisterBenchmark("BM_TextScreen/1", TextScreen, chainSeconds, 1);
  benchmark::RegisterBenchmark("BM_TextScreen/3", TextScreen, chainSeconds, 3);
  benchmark::RegisterBenchmark("BM_WindowPicture", WindowPicture960, chainSeconds);
  benchmark::RegisterBenchmark("BM_Present", Present, chainSeconds);
  benchmark::RegisterBenchmark("BM_PresentFull", PresentFull, chainSeconds);
}

}  // namespace cascadium::bench
