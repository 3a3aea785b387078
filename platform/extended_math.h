// The rules of the demo's floating-point arithmetic and its plain forms, in one place so they
// can be audited. The particle pass's faster forms, each proven to give the same results as its
// twin here, sit beside that pass in flow/particle_arithmetic.h.
//
// Every expression is evaluated with extended-precision intermediates (the x87 80-bit format, a
// 64-bit significand, round to nearest with ties to even) and rounded to single precision only
// when it is stored into a single. Conversions to integers round to nearest, ties to even, in the
// default rounding mode; std::round is never used because it rounds ties away from zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace cascadium {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the demo's arithmetic needs the x87 extended format (64-bit significand)");

inline float StoreSingle(Extended value) { return static_cast<float>(value); }
inline int32_t RoundToInt(Extended value) { return static_cast<int32_t>(std::nearbyintl(value)); }

// Seconds since midnight from whole hundredths, rounded once to single.
inline float ClockSeconds(uint32_t hundredths) {
  return StoreSingle(static_cast<Extended>(hundredths) / 100.0L);
}
// The meter's test: strictly more than one second between two readings.
inline bool MoreThanOneSecond(float now, float last) {
  return static_cast<Extended>(now) - static_cast<Extended>(last) > 1.0L;
}
// The same test across midnight, where the clock falls back by a whole day.
inline bool MoreThanOneSecondAcrossMidnight(float now, float last) {
  return static_cast<Extended>(now) + 86400.0L - static_cast<Extended>(last) > 1.0L;
}

// --- particles -------------------------------------------------------------------------------
// Single-precision constants, used at their exact single values.
inline constexpr float kDriftOffset = -0.19f;  // 0xBE428F5C
inline constexpr float kGravityScale = 0.35f;  // 0x3EB33333

inline float ScaledDraw(float u, float scale) { return StoreSingle(Extended{u} * Extended{scale}); }
inline float ScaledDrawPlus(float u, float scale, float offset) {
  return StoreSingle(Extended{u} * Extended{scale} + Extended{offset});
}
// (-u) / 3 + (-0.19)
inline float DriftLeftThird(float u) {
  return StoreSingle(-Extended{u} / 3.0L + Extended{kDriftOffset});
}
// -u - 0.5
inline float DriftLeftHalf(float u) { return StoreSingle(-Extended{u} - 0.5L); }
// u + 0.5
inline float DriftRightHalf(float u) { return StoreSingle(Extended{u} + 0.5L); }
// u / divisor
inline float DrawOver(float u, float divisor) { return StoreSingle(Extended{u} / Extended{divisor}); }
// (u * 0.35) / divisor + dy
inline float Fall(float u, float divisor, float dy) {
  return StoreSingle(Extended{u} * Extended{kGravityScale} / Extended{divisor} + Extended{dy});
}
inline float Sum(float a, float b) { return StoreSingle(Extended{a} + Extended{b}); }

// --- tables ----------------------------------------------------------------------------------
inline int16_t QuarterLessOneAndHalf(int i) {
  return static_cast<int16_t>(RoundToInt(Extended(i) / 4.0L - 1.5L));
}
inline int16_t DividedBySingle(int i, float divisor) {
  return static_cast<int16_t>(RoundToInt(Extended(i) / Extended{divisor}));
}
// (150 - i) * span / 150 + base
inline int16_t HeightShade(int i, int span, int base) {
  return static_cast<int16_t>(RoundToInt(Extended(150 - i) * Extended(span) / 150.0L + Extended(base)));
}
inline int16_t ShimmerFromDraw(float u) { return static_cast<int16_t>(RoundToInt(5.0L * Extended{u})); }

// --- deposit ---------------------------------------------------------------------------------
inline int32_t DepositRow(float y) { return RoundToInt(Extended{y}); }
// The 16-bit row offset and x are summed exactly before the one rounding.
inline int32_t DepositOffset(int16_t rowOffset, float x) {
  return RoundToInt(Extended(rowOffset) + Extended{x});
}
inline float Fraction(float v) { return StoreSingle(Extended{v} - std::floor(Extended{v})); }
inline Extended Complement(float f) { return 1.0L - Extended{f}; }
// ((colour - b) * first) * second + b, rounded; the caller keeps the low 8 bits.
inline int32_t Blend(int colour, int b, Extended first, Extended second) {
  return RoundToInt(Extended(colour - b) * first * second + Extended(b));
}

}  // namespace cascadium
