// SPDX-License-Identifier: MIT
// The yardstick every benchmark is read against: the kernel pass's loop-carried shape done
// naively, a chain of 10800 steps that each add a byte looked up by the running sum.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace cascadium::bench {

inline constexpr int kChainSteps = 10800;

struct ChainTable {
  std::array<uint8_t, 256> entries{};
};

// Bytes of a fixed pseudo-random pattern, so the chain visits the whole table.
ChainTable MakeChainTable();

// One run of the chain; the result depends on every step.
uint8_t RunChain(const ChainTable& table, uint8_t start);

// CPU seconds of one chain: the median of several timed batches, measured once at start-up.
double MeasureChainSeconds();

// CPU seconds this thread has run, the clock the benchmark library times with.
double ThreadSeconds();

// Times the benchmark's loop and reports its time per iteration divided by one chain's time as
// the counter xChain, and, given `items`, the time per item in nanoseconds as `perItemName`.
// The counters are plain numbers, so the table shows them without a unit.
template <typename Body>
void TimedLoop(benchmark::State& state, double chainSeconds, Body&& body, double items = 0,
               const char* perItemName = nullptr) {
  const double start = ThreadSeconds();
  for (auto _ : state) body();
  const double perIteration =
      (ThreadSeconds() - start) /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["xChain"] = perIteration / chainSeconds;
  if (perItemName != nullptr) state.counters[perItemName] = perIteration / items * 1e9;
}

}  // namespace cascadium::bench
