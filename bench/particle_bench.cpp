// The particle pass alone: deposit and move every active particle once.
#include <benchmark/benchmark.h>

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
  for (bool smooth : {false, true}) {
    for (int count : {50, 500, 1000, 4000}) {
      std::string name =
          "BM_ParticlePass/" + std::to_string(count) + (smooth ? "/smooth" : "/plain");
      benchmark::RegisterBenchmark(name.c_str(), ParticlePass, count, smooth, chainSeconds);
    }
  }
}

}  // namespace cascadium::bench
