// SPDX-License-Identifier: MIT
// The libretro core as a frontend drives it, through the shared object: a save state written
// and read back (every frame, for rewind and run-ahead), and retro_run as fast as it goes (the
// frontend's fast-forward) beside the capture tool's own frame loop on the same clock.
//
//   percent_at_70Hz: the part of one processor a frame at the VGA refresh costs, at the default
//   pace. Fast-forward's rate against the capture tool's is BM_CoreRun's frames per second over
//   BM_CaptureFrame's.
#include <benchmark/benchmark.h>

#include <vector>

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

}  // namespace
}  // namespace cascadium

BENCHMARK_MAIN();
