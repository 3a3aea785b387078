// SPDX-License-Identifier: MIT
// The rules of the demo's floating-point arithmetic and its plain forms, in one place so they
// can be audited. The particle pass's faster forms, each proven to give the same results as its
// twin here, sit beside that pass in flow/particle_arithmetic.h.
//
// Every expression is evaluated with extended-precision intermediates (the x87 80-bit format, a
// 64-bit significand, round to nearest with ties to even) and rounded to single precision only
// when it is stored into a single. Conversions to integers round to nearest, ties to even, in the
// default rounding mode; std::round is never used because it rounds ties away from zero.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/soft_extended.h"

namespace cascadium {

// The processor's long double where it is the x87 format, the software one everywhere else
// (aarch64 and 32-bit ARM, WebAssembly, compilers whose long double is a double), and wherever
// the build asks for it with CASCADIUM_SOFT_EXTENDED, so the whole suite can run with it on x86.
#if LDBL_MANT_DIG == 64 && !defined(CASCADIUM_SOFT_EXTENDED)
using Extended = long double;
inline int32_t RoundToInt(long double value) {
  return static_cast<int32_t>(std::nearbyintl(value));
}
inline long double Floor(long double value) { return std::floor(value); }
#else
using Extended = SoftExtended;
inline int32_t RoundToInt(SoftExtended value) { return NearestInt32(value); }
#endif
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the demo's arithmetic needs the x87 extended format (64-bit significand)");

inline float StoreSingle(Extended value) { return static_cast<float>(value); }

// Seconds since midnight from whole hundredths, rounded once to single.
inline float ClockSeconds(uint32_t hundredths) {
  return StoreSingle(static_cast<Extended>(hundredths) / Extended(100));
}
// The meter's test: strictly more than one second between two readings.
inline bool MoreThanOneSecond(float now, float last) {
  return static_cast<Extended>(now) - static_cast<Extended>(last) > Extended(1);
}
// The same test across midnight, where the clock falls back by a whole day.
inline bool MoreThanOneSecondAcrossMidnight(float now, float last) {
  return static_cast<Extended>(now) + Extended(86400) - static_cast<Extended>(last) > Extended(1);
}

// --- particles -------------------------------------------------------------------------------
// Single-precision constants, used at their exact single values.
inline constexpr float kDriftOffset = -0.19f;  // 0xBE428F5C
inline constexpr float kGravityScale = 0.35f;  // 0x3EB33333

inline float ScaledDraw(float u, float scale) { return StoreSingle(Extended{u} * Extended{scale}); }
inline float ScaledDrawPlus(float u, float scale, float offset) {
  return StoreSingle(Extended{u} * Extended{scale} + Extended{offset});
}
inline float DriftLeftThird(float u) {
  return StoreSingle(-Extended{u} / Extended(3) + Extended{kDriftOffset});
}
inline float DriftLeftHalf(float u) { return StoreSingle(-Extended{u} - Extended{0.5f}); }
inline float DriftRightHalf(float u) { return StoreSingle(Extended{u} + Extended{0.5f}); }
inline float DrawOver(float u, float divisor) { return StoreSingle(Extended{u} / Extended{divisor}); }
inline float Fall(float u, float divisor, float dy) {
  return StoreSingle(Extended{u} * Extended{kGravityScale} / Extended{divisor} + Extended{dy});
}
inline float Sum(float a, float b) { return StoreSingle(Extended{a} + Extended{b}); }

// --- tables ----------------------------------------------------------------------------------
inline int16_t QuarterLessOneAndHalf(int i) {
  return static_cast<int16_t>(RoundToInt(Extended(i) / Extended(4) - Extended{1.5f}));
}
inline int16_t DividedBySingle(int i, float divisor) {
  return static_cast<int16_t>(RoundToInt(Extended(i) / Extended{divisor}));
}
inline int16_t HeightShade(int i, int span, int base) {
  return static_cast<int16_t>(
      RoundToInt(Extended(150 - i) * Extended(span) / Extended(150) + Extended(base)));
}
inline int16_t ShimmerFromDraw(float u) {
  return static_cast<int16_t>(RoundToInt(Extended(5) * Extended{u}));
}

// --- deposit ---------------------------------------------------------------------------------
inline int32_t DepositRow(float y) { return RoundToInt(Extended{y}); }
// The 16-bit row offset and x are summed exactly before the one rounding.
inline int32_t DepositOffset(int16_t rowOffset, float x) {
  return RoundToInt(Extended(rowOffset) + Extended{x});
}
inline float Fraction(float v) { return StoreSingle(Extended{v} - Floor(Extended{v})); }
inline Extended Complement(float f) { return Extended(1) - Extended{f}; }
// ((colour - b) * first) * second + b, rounded; the caller keeps the low 8 bits.
inline int32_t Blend(int colour, int b, Extended first, Extended second) {
  return RoundToInt(Extended(colour - b) * first * second + Extended(b));
}

}  // namespace cascadium
