// SPDX-License-Identifier: MIT
// Each benchmark file registers its benchmarks with the chain's time, measured once at start-up,
// so every result can be read as a multiple of it.
#pragma once

namespace cascadium::bench {

void RegisterChainBenchmark(double chainSeconds);
void RegisterKernelBenchmarks(double chainSeconds);
void RegisterParticleBenchmarks(double chainSeconds);
void RegisterFrameBenchmarks(double chainSeconds);
void RegisterPresentBenchmarks(double chainSeconds);
void RegisterSoftExtendedBenchmarks(double chainSeconds);
void RegisterStateBenchmarks(double chainSeconds);

}  // namespace cascadium::bench
