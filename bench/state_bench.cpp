// SPDX-License-Identifier: MIT
// Saving and loading a run's whole state, as a frontend's rewind does every frame: the block
// written from a warm run, and read, checked and restored into another started run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/chain_bound.h"
#include "bench/headless_run.h"
#include "bench/registry.h"
#include "kit/state/run_state.h"

namespace cascadium::bench {
namespace {

// The warm-up and the one allocation of the block stay outside the timed loop, so an iteration
// measures SaveRunState alone, writing over the same block.
void SaveState(benchmark::State& state, const EditionProfile* edition, double chainSeconds) {
  HeadlessDemo run(*edition);
  run.Frames(kWarmFrames);
  std::vector<uint8_t> block(RunStateSize(*edition));
  TimedLoop(state, chainSeconds, [&] {
    std::string error = SaveRunState(*run.demo, run.host.Clock(), block);
    benchmark::DoNotOptimize(error);
    // Handing over the block's pointer makes its bytes visible to ClobberMemory below; without the
    // pair the compiler could drop stores that nothing reads.
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.size()));
}

void LoadState(benchmark::State& state, const EditionProfile* edition, double chainSeconds) {
  HeadlessDemo saved(*edition);
  saved.Frames(kWarmFrames);
  std::vector<uint8_t> block(RunStateSize(*edition));
  // An empty string means success. Returning here keeps the loop from timing loads of a block that
  // was never properly filled.
  if (!SaveRunState(*saved.demo, saved.host.Clock(), block).empty()) {
    state.SkipWithError("the warm run did not save");
    return;
  }
  // One target takes the same block in every iteration, and the restored clock goes to a local,
  // apart from the target's host.
  HeadlessDemo target(*edition);
  VirtualClock clock;
  TimedLoop(state, chainSeconds, [&] {
    std::string error = LoadRunState(block, *target.demo, clock);
    benchmark::DoNotOptimize(error);
    benchmark::ClobberMemory();
  });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.size()));
}

}  // namespace

// Registers a save and a load benchmark per edition, named like BM_SaveState/1.4. The edition
// pointers are used only when the benchmarks run later, which works because the profiles have
// static storage.
void RegisterStateBenchmarks(double chainSeconds) {
  for (const EditionProfile* edition : AllEditions()) {
    const std::string name(edition->name);
    benchmark::RegisterBenchmark(("BM_SaveState/" + name).c_str(), SaveState, edition,
                                 chainSeconds);
    benchmark::RegisterBenchmark(("BM_LoadState/" + name).c_str(), LoadState, edition,
                                 chainSeconds);
  }
}

}  // namespace cascadium::bench
