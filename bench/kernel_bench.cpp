// SPDX-License-Identifier: MIT
// One diffusion pass per edition over a buffer taken from a run after a few hundred frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/chain_bound.h"
#include "bench/headless_run.h"
#include "bench/registry.h"
#include "flow/kernel.h"

namespace cascadium::bench {
namespace {

struct CapturedBuffer {
  FlowBuffer flow;
  LookupTables tables;
};

CapturedBuffer Capture(const EditionProfile& profile) {
  HeadlessDemo run(profile);
  run.Frames(kWarmFrames);
  return {run.demo->flow, run.demo->tables};
}

enum class PassKind { kFast, kReference };

// Every iteration starts again from the captured buffer; the copy is part of the time, a few
// per cent of a fast pass.
void KernelPass(benchmark::State& state, const EditionProfile* profile, PassKind kind,
                double chainSeconds) {
  const CapturedBuffer captured = Capture(*profile);
  FlowBuffer work = captured.flow;
  ByteAccess bytes;
  SelectByteBlock(bytes, AsByteBlock(work));
  const int16_t* decay = captured.tables.decay.data();
  TimedLoop(state, chainSeconds, [&] {
    work.bytes = captured.flow.bytes;
    benchmark::ClobberMemory();
    if (kind == PassKind::kReference) {
      if (profile->blurMode == BlurMode::kFourNeighbourKernel) {
        FourNeighbourPassReference(work.bytes.data(), decay);
      } else {
        FiveTapPassReference(work.bytes.data(), decay);
      }
    } else {
      switch (profile->blurMode) {
        case BlurMode::kFourNeighbourKernel:
          FourNeighbourPass(work.bytes.data(), decay);
          break;
        case BlurMode::kFiveTapKernel:
          FiveTapPass(work.bytes.data(), decay);
          break;
        case BlurMode::kFiveTapInline:
          RunInlineBlur(bytes, captured.tables);
          break;
      }
    }
    benchmark::DoNotOptimize(work.bytes.data());
    benchmark::ClobberMemory();
  });
}

}  // namespace

void RegisterKernelBenchmarks(double chainSeconds) {
  for (const EditionProfile* profile : AllEditions()) {
    std::string edition(profile->name);
    benchmark::RegisterBenchmark(("BM_KernelPass/" + edition).c_str(), KernelPass, profile,
                                 PassKind::kFast, chainSeconds);
  }
  // The straightforward passes, for the speed-up the fast ones bring.
  for (const EditionProfile* profile : {&kEdition14, &kEdition12}) {
    std::string edition(profile->name);
    benchmark::RegisterBenchmark(("BM_KernelPassReference/" + edition).c_str(), KernelPass,
                                 profile, PassKind::kReference, chainSeconds);
  }
}

}  // namespace cascadium::bench
