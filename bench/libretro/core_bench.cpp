// SPDX-License-Identifier: MIT
// The libretro core as a frontend drives it, through the shared object: a save state written
// and read back (every frame, for rewind and run-ahead), and retro_run as fast as it goes (the
// frontend's fast-forward) beside the capture tool's own frame loop on the same clock.
//
//   percent_at_70Hz: the part of one processor a frame at the VGA refresh costs, at the default
//   pace. Fast-forward's rate against the capture tool's is BM_CoreRun's frames per second over
//   BM_CaptureFrame's; BM_FastForwardAgainstCapture takes the two in turns, short spells of
//   each, so that a busy machine slows both alike, and gives the medians and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "hosts/libretro/palette_convert.h"
#include "kit/headless/headless_demo.h"
#include "tests/libretro/test_frontend.h"

namespace cascadium {
namespace {

constexpr double kRefreshHz = 25'175'000.0 / (800.0 * 449.0);
constexpr uint64_t kFrameNanos = 14'268'123;
constexpr int kWarmFrames = 300;

// One frontend for the whole program: the core keeps one instance, as in any frontend.
TestFrontend& Frontend() {
  static TestFrontend* frontend = [] {
    auto* f = new TestFrontend(CASCADIUM_LIBRETRO_CORE);
    f->Start({{"cascadium_clock", "10:00"}});
    f->Frames(kWarmFrames);
    f->keepPictures = false;
    return f;
  }();
  return *frontend;
}

void BM_CoreSerialize(benchmark::State& state) {
  TestFrontend& f = Frontend();
  std::vector<uint8_t> block(f.serialize_size());
  for (auto _ : state) {
    if (!f.serialize(block.data(), block.size())) state.SkipWithError("serialize refused");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_CoreSerialize);

void BM_CoreUnserialize(benchmark::State& state) {
  TestFrontend& f = Frontend();
  const std::vector<uint8_t> block = f.Save();
  for (auto _ : state) {
    if (!f.unserialize(block.data(), block.size())) state.SkipWithError("unserialize refused");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_CoreUnserialize);

// One video frame at the default pace: the demo's frame, the picture in XRGB8888, the silence.
void BM_CoreRun(benchmark::State& state) {
  TestFrontend& f = Frontend();
  for (auto _ : state) f.run();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
  // Seconds a frame times frames a second, in per cent.
  state.counters["percent_at_70Hz"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / (kRefreshHz * 100),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CoreRun);

// A video frame the frontend says it will not show (run-ahead's hidden frames, frames skipped
// while fast-forwarding): the demo's frame alone.
void BM_CoreRunUnshown(benchmark::State& state) {
  TestFrontend& f = Frontend();
  f.videoEnabled = false;
  for (auto _ : state) f.run();
  f.videoEnabled = true;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CoreRunUnshown);

// The capture tool's loop: the same demo on the scripted host, frame after frame.
void BM_CaptureFrame(benchmark::State& state) {
  HeadlessDemo run(kEdition14, 3'600'000, kFrameNanos);
  run.Frames(kWarmFrames);
  for (auto _ : state) {
    run.Frame();
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CaptureFrame);

// The flow window's conversion alone, as a frame converts it: 152 rows of 72 indices, a
// screen's width apart, into the picture.
void BM_ConvertWindow(benchmark::State& state) {
  HeadlessDemo run(kEdition14, 3'600'000, kFrameNanos);
  run.Frames(kWarmFrames);
  const Display& display = run.demo->platform.display;
  const PaletteTables tables = MakePaletteTables(display.dac.entries);
  std::vector<uint32_t> picture(kScreenBytes);
  const std::size_t top = std::size_t{25} * kScreenWidth + run.demo->profile->windowLeft + 1;
  for (auto _ : state) {
    ConvertPixelRows(display.pixels.data() + top, picture.data() + top, kScreenWidth, 72, 152,
                     tables);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 72 * 152);
}
BENCHMARK(BM_ConvertWindow);

// Fast-forward against the capture tool's loop in alternating spells of kSpellFrames frames,
// each side timed on its own; the counters are the medians over the spells (frames a second)
// and the median of the spells' ratios.
void BM_FastForwardAgainstCapture(benchmark::State& state) {
  constexpr int kSpells = 41;
  constexpr int kSpellFrames = 400;
  using Clock = std::chrono::steady_clock;
  TestFrontend& f = Frontend();
  HeadlessDemo run(kEdition14, 3'600'000, kFrameNanos);
  run.Frames(kWarmFrames);
  std::vector<double> core, capture, ratio;
  for (auto _ : state) {
    core.clear();
    capture.clear();
    ratio.clear();
    for (int spell = 0; spell < kSpells; ++spell) {
      const Clock::time_point a = Clock::now();
      for (int i = 0; i < kSpellFrames; ++i) f.run();
      const Clock::time_point b = Clock::now();
      for (int i = 0; i < kSpellFrames; ++i) {
        run.Frame();
        benchmark::ClobberMemory();
      }
      const Clock::time_point c = Clock::now();
      const double coreRate = kSpellFrames / std::chrono::duration<double>(b - a).count();
      const double captureRate = kSpellFrames / std::chrono::duration<double>(c - b).count();
      core.push_back(coreRate);
      capture.push_back(captureRate);
      ratio.push_back(coreRate / captureRate);
    }
  }
  auto median = [](std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  state.counters["core_fps"] = median(core);
  state.counters["capture_fps"] = median(capture);
  state.counters["ratio"] = median(ratio);
}
BENCHMARK(BM_FastForwardAgainstCapture)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cascadium

BENCHMARK_MAIN();
