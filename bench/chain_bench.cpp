// SPDX-License-Identifier: MIT
// BM_ChainBound as a benchmark of its own, beside the start-up median the ratios use.
#include <benchmark/benchmark.h>

#include "bench/chain_bound.h"
#include "bench/registry.h"

namespace cascadium::bench {
namespace {

void ChainBound(benchmark::State& state, double chainSeconds) {
  const ChainTable table = MakeChainTable();
  uint8_t sum = 1;
  TimedLoop(state, chainSeconds, [&] {
    sum = RunChain(table, sum);
    benchmark::DoNotOptimize(sum);
  });
}

}  // namespace

void RegisterChainBenchmark(double chainSeconds) {
  benchmark::RegisterBenchmark("BM_ChainBound", ChainBound, chainSeconds);
}

}  // namespace cascadium::bench
