// SPDX-License-Identifier: MIT
#include "bench/chain_bound.h"

#include <time.h>

#include <algorithm>
#include <vector>

namespace cascadium::bench {
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

ChainTable MakeChainTable() {
  ChainTable table;
  uint32_t state = 12345;
  for (uint8_t& entry : table.entries) {
    state = state * 1103515245u + 12345u;
    entry = static_cast<uint8_t>(state >> 16);
  }
  return table;
}

// Kept out of line and fed through DoNotOptimize, so the compiler knows neither the table nor
// the start and can neither fold the chain nor hoist it out of a timing loop.
__attribute__((noinline)) uint8_t RunChain(const ChainTable& table, uint8_t start) {
  const uint8_t* entries = table.entries.data();
  benchmark::DoNotOptimize(entries);
  uint8_t sum = start;
  for (int step = 0; step < kChainSteps; ++step) {
    sum = static_cast<uint8_t>(sum + entries[sum]);
  }
  return sum;
}

double MeasureChainSeconds() {
  // Many short batches, about a millisecond each, so that a burst of other work on the machine
  // spoils only a few of them and the median stays the machine's own figure.
  constexpr int kBatches = 151;
  constexpr int kChainsPerBatch = 50;
  ChainTable table = MakeChainTable();
  uint8_t sum = 1;
  // A fifth of a second of chains first: the processor may still be raising its clock when the
  // program starts.
  for (double start = ThreadSeconds(); ThreadSeconds() - start < 0.2;) {
    for (int i = 0; i < kChainsPerBatch; ++i) sum = RunChain(table, sum);
  }
  std::vector<double> perChain;
  for (int batch = 0; batch < kBatches; ++batch) {
    double start = ThreadSeconds();
    for (int i = 0; i < kChainsPerBatch; ++i) sum = RunChain(table, sum);
    perChain.push_back((ThreadSeconds() - start) / kChainsPerBatch);
  }
  benchmark::DoNotOptimize(sum);
  std::nth_element(perChain.begin(), perChain.begin() + kBatches / 2, perChain.end());
  return perChain[kBatches / 2];
}

}  // namespace cascadium::bench
