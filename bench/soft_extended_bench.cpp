// SPDX-License-Identifier: MIT
// The software extended format's operations one by one, on the demo's kind of operands (draws of
// the random source, positions and small integers), beside the x87's where there is one: the
// time of one operation when many independent ones follow each other, as particles do.
#include <benchmark/benchmark.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <string>

#include "bench/chain_bound.h"
#include "bench/registry.h"
#include "platform/random.h"
#include "platform/soft_extended.h"

namespace cascadium::bench {
namespace {

constexpr int kOperands = 1024;

struct OperandTable {
  std::array<float, kOperands> draw;      // in [0, 1)
  std::array<float, kOperands> position;  // in [0, 148)
  std::array<int, kOperands> small;       // colours and bytes, -255 to 255
};

OperandTable MakeOperands() {
  OperandTable t;
  RandomSource random;
  for (int i = 0; i < kOperands; ++i) {
    t.draw[i] = NextRandom(random);
    t.position[i] = NextRandom(random) * 148.0f;
    t.small[i] = static_cast<int>(NextRandom(random) * 511.0f) - 255;
  }
  return t;
}

// The operations, each a step on operand i of the table, written once for both formats.
template <typename T>
struct Steps {
  static float Add(const OperandTable& t, int i) {
    return static_cast<float>(T(t.position[i]) + T(t.draw[i]));
  }
  static float Multiply(const OperandTable& t, int i) {
    return static_cast<float>(T(t.draw[i]) * T(t.position[i]));
  }
  static float Divide(const OperandTable& t, int i) {
    return static_cast<float>(T(t.draw[i]) / T(t.position[i] + 1.0f));
  }
  // The spout's x: u * 5 + 60.
  static float Spout(const OperandTable& t, int i) {
    return static_cast<float>(T(t.draw[i]) * T(5.0f) + T(60.0f));
  }
  // The start velocity: (-u) / 3 + (-0.19).
  static float Drift(const OperandTable& t, int i) {
    return static_cast<float>(-T(t.draw[i]) / T(3.0f) + T(-0.19f));
  }
  // A smooth blend: ((colour - b) * fx) * fy + b, rounded to an integer.
  static float Blend(const OperandTable& t, int i) {
    const T blended = T(t.small[i]) * T(t.draw[i]) * T(t.draw[(i + 1) % kOperands]) + T(128);
    return static_cast<float>(Nearest(blended));
  }
  static int32_t Nearest(T v) {
    if constexpr (std::is_same_v<T, SoftExtended>) {
      return NearestInt32(v);
    } else {
      return static_cast<int32_t>(std::nearbyintl(v));
    }
  }
};

template <float (*kStep)(const OperandTable&, int)>
void Operation(benchmark::State& state, double chainSeconds) {
  const OperandTable table = MakeOperands();
  TimedLoop(
      state, chainSeconds,
      [&] {
        for (int i = 0; i < kOperands; ++i) {
          float result = kStep(table, i);
          benchmark::DoNotOptimize(result);
        }
      },
      kOperands, "nsPerOperation");
}

template <typename T>
void RegisterFormat(const char* prefix, double chainSeconds) {
  const auto add = [&](const char* name, void (*run)(benchmark::State&, double)) {
    benchmark::RegisterBenchmark((std::string(prefix) + name).c_str(), run, chainSeconds);
  };
  add("add", Operation<Steps<T>::Add>);
  add("multiply", Operation<Steps<T>::Multiply>);
  add("divide", Operation<Steps<T>::Divide>);
  add("spout", Operation<Steps<T>::Spout>);
  add("drift", Operation<Steps<T>::Drift>);
  add("blend", Operation<Steps<T>::Blend>);
}

}  // namespace

void RegisterSoftExtendedBenchmarks(double chainSeconds) {
  RegisterFormat<SoftExtended>("BM_SoftExtended/", chainSeconds);
#if LDBL_MANT_DIG == 64
  RegisterFormat<long double>("BM_HardwareExtended/", chainSeconds);
#endif
}

}  // namespace cascadium::bench
