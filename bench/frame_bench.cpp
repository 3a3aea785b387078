// A whole headless frame: particles, kernel, window copy, meter, key poll.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/chain_bound.h"
#include "bench/headless_run.h"
#include "bench/registry.h"

namespace cascadium::bench {
namespace {

void Frame(benchmark::State& state, int count, double chainSeconds) {
  HeadlessDemo run(kEdition14);
  run.demo->run.activeCount = static_cast<int16_t>(count);
  run.Frames(kWarmFrames);
  TimedLoop(state, chainSeconds, [&] {
    run.Frame();
    benchmark::ClobberMemory();
  });
}

}  // namespace

void RegisterFrameBenchmarks(double chainSeconds) {
  for (int count : {500, 1000}) {
    benchmark::RegisterBenchmark(("BM_Frame/" + std::to_string(count)).c_str(), Frame, count,
                                 chainSeconds);
  }
}

}  // namespace cascadium::bench
