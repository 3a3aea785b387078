// SPDX-License-Identifier: MIT
// The particle pass alone: deposit and move every active particle once.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>

#include "bench/chain_bound.h"
#include "bench/headless_run.h"
#include "bench/registry.h"
#include "flow/deposit.h"

namespace cascadium::bench {
namespace {

// Edition 1.4's particles in the record array of the 4000-particle editions, so one set of
// rules is measured from 50 to 4000 and the cost per particle can be compared across counts.
EditionProfile WideEdition14() {
  EditionProfile profile = kEdition14;
  profile.particleCapacity = kMaxParticleCapacity;
  profile.initialActive = kMaxParticleCapacity / 2;
  return profile;
}

void ParticlePass(benchmark::State& state, int count, bool smooth, double chainSeconds) {
  const EditionProfile profile = WideEdition14();
  RandomSource random;
  SeedRandom(random, kStartClock / 100.0);
  ParticleSet particles;
  SeedParticles(particles, random, profile);
  FlowBuffer flow;
  ByteAccess bytes;
  InitFlowBuffer(flow, bytes);
  LookupTables tables;
  BuildLookupTables(tables, random, profile);
  int64_t frameCount = 0;
  // Into the steady state, where particles fall from the spout and respawn as they leave.
  for (int frame = 0; frame < kWarmFrames; ++frame) {
    RunParticlePass(particles, {count, ++frameCount, smooth}, tables, bytes, random, profile);
  }
  TimedLoop(
      state, chainSeconds,
      [&] {
        RunParticlePass(particles, {count, ++frameCount, smooth}, tables, bytes, random, profile);
        benchmark::ClobberMemory();
      },
      count, "nsPerParticle");
}

}  // namespace

void RegisterParticleBenchmarks(double chainSeconds) {
#if defined(CASCADIUM_SOFT_PARTICLE_PASS)
  // This file compiled once more as the pass of a host without an x87 or SSE2 (CMakeLists.txt).
  const char* const prefix = "BM_SoftParticlePass/";
  const std::initializer_list<int> counts = {1000};
#else
  const char* const prefix = "BM_ParticlePass/";
  const std::initializer_list<int> counts = {50, 500, 1000, 4000};
#endif
  for (bool smooth : {false, true}) {
    for (int count : counts) {
      std::string name = prefix + std::to_string(count) + (smooth ? "/smooth" : "/plain");
      benchmark::RegisterBenchmark(name.c_str(), ParticlePass, count, smooth, chainSeconds);
    }
  }
}

}  // namespace cascadium::bench
