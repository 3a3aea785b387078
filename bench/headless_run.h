// SPDX-License-Identifier: MIT
// The demo on the scripted host, as the capture tool runs it, so the benchmarks work on the
// buffers and particles a real run produces rather than on noise.
#pragma once

#include <cstdint>

#include "kit/headless/headless_demo.h"

namespace cascadium::bench {

inline constexpr uint32_t kStartClock = 3'600'000;  // 10:00:00, in hundredths, HeadlessDemo's

// The flow buffer after this many frames, with the edition's tables: well into the cascade.
inline constexpr int kWarmFrames = 300;

}  // namespace cascadium::bench
