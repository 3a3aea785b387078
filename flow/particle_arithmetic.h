// SPDX-License-Identifier: MIT
// The particle pass's fast forms of the demo's arithmetic: the same results as the forms in
// platform/extended_math.h, without what makes them slow. nearbyintl is a library call that
// saves and restores the floating-point environment, a cast from long double to an integer
// switches the x87 control word twice, and every value crosses between the x87 stack and the
// SSE registers through memory. Each form below gives exactly the result of its twin, for the
// reason stated beside it. Rounding is to nearest, ties to even, in every unit, as the program
// never changes the rounding mode.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "editions/edition_profile.h"
#include "platform/bit_cast.h"
#include "platform/extended_math.h"

namespace cascadium {

// With SSE2 the conversions and the move are its own instructions. Elsewhere (aarch64, 32-bit
// ARM, WebAssembly) the portable forms stand in for them with plain double and single arithmetic,
// which those processors carry out in the format itself (FLT_EVAL_METHOD 0), so no host pays a
// library call per particle; a processor that would keep doubles wider (the x87 alone) takes the
// extended twins instead. CASCADIUM_PORTABLE_FAST_FORMS takes the portable forms on x86 too.
#if defined(__SSE2__) && !defined(CASCADIUM_PORTABLE_FAST_FORMS)
#define CASCADIUM_FAST_FORMS_SSE2 1
#elif FLT_EVAL_METHOD == 0
#define CASCADIUM_FAST_FORMS_PORTABLE 1
#endif

// The nearest integer, ties to even, of a double below 2^31 in magnitude, by one addition: the
// sum with 1.5 * 2^52 lies where the doubles are the integers, so the addition itself rounds the
// fraction away, to the even integer at a half (1.5 * 2^52 is even). The sum's significand then
// holds 2^51 plus the integer, and 2^51 leaves the low 32 bits alone, which are the integer in
// two's complement. It is the integer cvtss2si and cvtsd2si give. Converting to an integer
// instead would cost WebAssembly a test of the operand's range and a branch around the
// instruction, which traps outside it; the bits need neither.
inline int32_t NearestInt32(double v) {
  constexpr double kRounder = 6755399441055744.0;  // 1.5 * 2^52
  const auto bits = bit_cast<uint64_t>(v + kRounder);
  return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

// A single's nearest integer, for the row of a deposit (y within the tables). A single is exact
// in extended precision, so the twin rounds the very same value; it is exact as a double too,
// so the portable form rounds it once more.
inline int32_t DepositRowPortable(float y) { return NearestInt32(y); }
inline int32_t DepositRowFast(float y) {
#if defined(CASCADIUM_FAST_FORMS_SSE2)
  return _mm_cvtss_si32(_mm_set_ss(y));
#elif defined(CASCADIUM_FAST_FORMS_PORTABLE)
  return DepositRowPortable(y);
#else
  return DepositRow(y);
#endif
}
// The same as an index, converted straight to 64 bits so no widening follows.
inline std::ptrdiff_t DepositRowIndex(float y) {
#if defined(CASCADIUM_FAST_FORMS_SSE2) && defined(__x86_64__)
  return _mm_cvtss_si64(_mm_set_ss(y));
#elif defined(CASCADIUM_FAST_FORMS_PORTABLE)
  return DepositRowPortable(y);
#else
  return DepositRowFast(y);
#endif
}

// The offset of a deposit (one within the buffer, so |x| < 2^15). The double sum rounds to the
// same integer as the extended one: with |x| >= 1 both sums are exact (x is a multiple of
// 2^-23, the sum fits 48 bits); with |x| < 1 a half-integer sum is exact in both, and any other
// lies at least 2^-25 from one (the spacing of singles near 0.5), far beyond the 2^-38 a double
// sum below 2^15 can be off by. The portable form rounds that same double sum.
inline int32_t DepositOffsetPortable(int16_t rowOffset, float x) {
  return NearestInt32(static_cast<double>(rowOffset) + static_cast<double>(x));
}
inline int32_t DepositOffsetFast(int16_t rowOffset, float x) {
#if defined(CASCADIUM_FAST_FORMS_SSE2)
  return _mm_cvtsd_si32(_mm_set_sd(static_cast<double>(rowOffset) + static_cast<double>(x)));
#elif defined(CASCADIUM_FAST_FORMS_PORTABLE)
  return DepositOffsetPortable(rowOffset, x);
#else
  return DepositOffset(rowOffset, x);
#endif
}

// The same with the row offset already widened to a double, which holds it exactly.
inline std::ptrdiff_t DepositOffsetWide(double rowOffset, float x) {
#if defined(CASCADIUM_FAST_FORMS_SSE2) && defined(__x86_64__)
  return _mm_cvtsd_si64(_mm_set_sd(rowOffset + static_cast<double>(x)));
#elif defined(CASCADIUM_FAST_FORMS_SSE2)
  return _mm_cvtsd_si32(_mm_set_sd(rowOffset + static_cast<double>(x)));
#elif defined(CASCADIUM_FAST_FORMS_PORTABLE)
  return NearestInt32(rowOffset + static_cast<double>(x));
#else
  return DepositOffset(static_cast<int16_t>(rowOffset), x);
#endif
}

// The row and the offset of a deposit by one addition each, in place of a conversion to an
// integer, which x86 carries out in two steps: the plain pass is bounded by how many steps it
// issues a particle more than by any one chain. A single of magnitude up to 2^22 plus 1.5 * 2^23
// lies where the singles are the integers, so the addition rounds the row to nearest, ties to
// even (1.5 * 2^23 is even), and the sum's bits less the constant's are the row. The offset is
// NearestInt32's addition with the row offset already in the constant: one rounding of the exact
// sum x + rowOffset, which is the integer the extended sum rounds to, as beside
// DepositOffsetFast. Where doubles and singles are kept wider (the x87 alone), the additions
// would round twice, and the twins stand in.
inline constexpr float kRowRounder = 12582912.0f;             // 1.5 * 2^23
inline constexpr double kOffsetRounder = 6755399441055744.0;  // 1.5 * 2^52
// For |y| <= 2^22. The row comes in 32 bits, two's complement; a row the tables hold (0 and
// above) is then its own index with no widening.
inline uint32_t DepositRowNear(float y) {
#if FLT_EVAL_METHOD == 0
  return bit_cast<uint32_t>(y + kRowRounder) - bit_cast<uint32_t>(kRowRounder);
#else
  return static_cast<uint32_t>(DepositRowFast(y));
#endif
}
// The row offset as the pass keeps it for DepositOffsetNear: with the constant added, exactly.
inline double RoundingRowOffset(int16_t rowOffset) {
  return static_cast<double>(rowOffset) + kOffsetRounder;
}
// The same 32 bits as the row.
inline uint32_t DepositOffsetNear(double roundingRowOffset, float x) {
#if FLT_EVAL_METHOD == 0
  return static_cast<uint32_t>(bit_cast<uint64_t>(static_cast<double>(x) + roundingRowOffset));
#else
  return static_cast<uint32_t>(
      DepositOffset(static_cast<int16_t>(roundingRowOffset - kOffsetRounder), x));
#endif
}

// x + dx and y + dy: a sum of two singles rounded to 64 bits and then to 24 is the sum rounded
// once to 24 bits, since 64 >= 2 * 24 + 2 makes the double rounding innocuous.
inline float SumOfSingles(float a, float b) { return a + b; }

// A particle's move, x + dx and y + dy as SumOfSingles makes them, and the test whether the new
// position has left the field: y beyond the bottom limit, or x beyond the escape line (left of
// it when the particles drift left, right of it otherwise). Both comparisons are strict, and a
// NaN leaves nothing, as with the two comparisons written out. `record` is the 16 bytes of a
// particle, x, y, dx and dy; the new x and y are stored over the old. With SSE2 the two sums
// and the two tests are one add and one compare.
struct FieldEdges {
  float bottom;
  float escapeX;
  bool escapeLeft;
};
// The move written out: two sums and two comparisons of singles.
inline bool MovePositionPortable(void* record, const FieldEdges& edges) {
  auto* bytes = static_cast<unsigned char*>(record);
  float fields[4];
  std::memcpy(fields, bytes, sizeof fields);
  const float x = SumOfSingles(fields[0], fields[2]);
  const float y = SumOfSingles(fields[1], fields[3]);
  std::memcpy(bytes, &x, sizeof x);
  std::memcpy(bytes + 4, &y, sizeof y);
  const bool escaped = edges.escapeLeft ? x < edges.escapeX : x > edges.escapeX;
  return (y > edges.bottom) || escaped;
}
inline bool MovePosition(void* record, const FieldEdges& edges) {
#if defined(CASCADIUM_FAST_FORMS_SSE2)
  auto* bytes = static_cast<unsigned char*>(record);
  // The 64-bit loads and store go through the intrinsics' own may-alias types.
  const __m128 position = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<__m128i*>(bytes)));
  const __m128 velocity =
      _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<__m128i*>(bytes + 8)));
  const __m128 moved = _mm_add_ps(position, velocity);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), _mm_castps_si128(moved));
  // x < escapeX and y > bottom as (x, -y) < (escapeX, -bottom); x > escapeX as -x < -escapeX.
  const float xSign = edges.escapeLeft ? 0.0f : -0.0f;
  const __m128 flipped = _mm_xor_ps(moved, _mm_setr_ps(xSign, -0.0f, 0.0f, 0.0f));
  // The two spare lanes hold 0, which is never below minus infinity.
  const float never = -std::numeric_limits<float>::infinity();
  const __m128 limits = _mm_setr_ps(edges.escapeLeft ? edges.escapeX : -edges.escapeX,
                                    -edges.bottom, never, never);
  return _mm_movemask_ps(_mm_cmplt_ps(flipped, limits)) != 0;
#else
  return MovePositionPortable(record, edges);
#endif
}

// The spout's forms, in double arithmetic where their twins take the extended: a respawn then
// costs no host without an x87 a call into the software type. Their operands are always a draw,
// u = k / 2^24 for k below 2^24, and an edition's constants, and on those they give the twins'
// results, for these reasons:
// - u * scale + offset: with scales and offsets of whole numbers below 2^8 (5, 60) the product
//   is exact in 32 bits and the sum in 40, in both precisions, which then round the same value
//   once to a single.
// - u / divisor: one division of singles, rounded to 53 bits (or 64) and then to 24, which is
//   the quotient rounded once to 24, as 53 >= 2 * 24 + 2.
// - -u - 0.5 and u + 0.5: exact in both, a multiple of 2^-24 below 2.
// - (-u) / 3 + (-0.19): two roundings in each precision, which need not agree for every
//   operand; for each of the 2^24 draws they do.
// The tests hold every form against its twin for every draw and every edition's constants.
inline float ScaledDrawPlusFast(float u, float scale, float offset) {
  return static_cast<float>(static_cast<double>(u) * static_cast<double>(scale) +
                            static_cast<double>(offset));
}
inline float DrawOverFast(float u, float divisor) {
  return static_cast<float>(static_cast<double>(u) / static_cast<double>(divisor));
}
inline float StartDxFast(float u, Drift drift) {
  const auto v = static_cast<double>(u);
  switch (drift) {
    case Drift::kLeftThirdLess019:
      return static_cast<float>(-v / 3.0 + static_cast<double>(kDriftOffset));
    case Drift::kLeftLessHalf:
      return static_cast<float>(-v - 0.5);
    case Drift::kRightPlusHalf:
      return static_cast<float>(v + 0.5);
  }
  return 0;
}

// The fall, dy + (u * 0.35) / divisor, in integers. A draw is k / 2^24 and 0.35 is
// c / 2^25, so with a divisor of 2^m the increment is k * c / 2^scale, scale = 49 + m, exactly.
// When dy is a multiple of 2^-scale below 2^(62 - scale) (at least 2^(23 - scale), and not
// huge), the whole sum is an integer below 2^63 over 2^scale: the extended sum is exact, and
// the one rounding to a single is the conversion of that integer, scaled after. The state may
// come multiplied by 2^stateShift, as the particle pass carries it: the scale grows by as much,
// and the range of dy shrinks by as much.
inline constexpr int64_t kGravityScaleSignificand = 11744051;  // 0.35f = 11744051 / 2^25
static_assert(static_cast<double>(kGravityScaleSignificand) / 33554432.0 == double{kGravityScale});

struct FallSteps {
  int scale = 0;
  float toFixed = 0;    // 2^scale
  float fromFixed = 0;  // 2^-scale
  float divisor = 0;
  int stateShift = 0;  // the state comes as state * 2^stateShift
  // dy qualifies when its bit pattern less smallestBits is below rangeBits: dy from
  // 2^(23 - scale) up to but not including 2^(62 - scale). Zero, negative, infinite and NaN
  // velocities fall outside and take the extended form.
  uint32_t smallestBits = 0;
  uint32_t rangeBits = 0;
  bool exact = false;  // the divisor is a power of two, so the integers can stand in
};
// 2^e as a single, for e from -126 to 127.
constexpr float PowerOfTwo(int e) {
  return bit_cast<float>(static_cast<uint32_t>(e + 127) << 23);
}

constexpr FallSteps MakeFallSteps(float divisor, int stateShift = 0) {
  FallSteps steps;
  const auto bits = bit_cast<uint32_t>(divisor);
  const int biased = static_cast<int>(bits >> 23);  // the sign bit makes a negative one large
  if ((bits & 0x7FFFFFu) != 0 || biased < 1 || biased > 254) return steps;
  const int m = biased - 127;  // divisor = 2^m
  steps.scale = 49 + m + stateShift;
  steps.stateShift = stateShift;
  if (stateShift < 0 || stateShift > 8 || steps.scale < 24 || steps.scale > 60) return steps;
  steps.toFixed = PowerOfTwo(steps.scale);
  steps.fromFixed = PowerOfTwo(-steps.scale);
  steps.divisor = divisor;
  steps.smallestBits = bit_cast<uint32_t>(PowerOfTwo(23 - steps.scale));
  steps.rangeBits = bit_cast<uint32_t>(PowerOfTwo(62 - steps.scale)) - steps.smallestBits;
  steps.exact = true;
  return steps;
}
static_assert(MakeFallSteps(8.0f).scale == 52 && MakeFallSteps(1.0f).scale == 49);
static_assert(MakeFallSteps(8.0f, 8).scale == 60 && MakeFallSteps(8.0f, 8).exact);
static_assert(!MakeFallSteps(16.0f, 8).exact);
static_assert(!MakeFallSteps(3.0f).exact && !MakeFallSteps(-8.0f).exact);
inline bool FallIsFixedPoint(float dy, const FallSteps& steps) {
  return bit_cast<uint32_t>(dy) - steps.smallestBits < steps.rangeBits;
}

// A qualifying dy times 2^scale, an integer from 2^23 up to 2^62: its significand shifted by
// its exponent, as the product converted would give.
inline int64_t FixedFromSingleBits(float dy, const FallSteps& steps) {
  uint32_t bits;
  std::memcpy(&bits, &dy, sizeof bits);
  const auto significand = static_cast<int64_t>((bits & 0x7FFFFFu) | 0x800000u);
  return significand << (static_cast<int>(bits >> 23) - 150 + steps.scale);
}
// A positive integer below 2^63 rounded once to a single: its top 24 bits, one more when the
// bits below are above half, or at half with the top ones odd. A carry runs on into the
// exponent field, as it should.
inline float SingleFromWideBits(int64_t sum) {
  const auto v = static_cast<uint64_t>(sum);
  if (v < (uint64_t{1} << 24)) return static_cast<float>(static_cast<uint32_t>(v));
  const int top = 63 - __builtin_clzll(v);
  const int shift = top - 23;  // 1 to 39
  const uint64_t kept = v >> shift;
  const uint64_t rest = v << (64 - shift);
  const auto up = static_cast<uint32_t>((rest >> 63) & (((rest << 1) != 0) | (kept & 1)));
  // The integer bit in kept adds the one the exponent field lacks.
  const uint32_t bits = (static_cast<uint32_t>(top + 126) << 23) + static_cast<uint32_t>(kept) + up;
  float result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}
// 32-bit ARM converts between 64-bit integers and floating point by library calls; the integer
// forms above do it in a few instructions. WebAssembly tests a float's range before converting
// it to an integer, as beside NearestInt32, so there the integer form serves too.
// Elsewhere the conversions are instructions.
inline int64_t FixedFromSingle(float dy, const FallSteps& steps) {
#if defined(__arm__) || defined(__wasm__)
  return FixedFromSingleBits(dy, steps);
#else
  return static_cast<int64_t>(dy * steps.toFixed);
#endif
}
inline float SingleFromWide(int64_t sum) {
#if defined(__arm__)
  return SingleFromWideBits(sum);
#else
  return static_cast<float>(sum);
#endif
}

// The fall for the draw whose random state times 2^stateShift is `state` (u = state /
// 2^(24 + stateShift)), for a dy that qualifies.
inline float FallFixedPoint(uint32_t state, const FallSteps& steps, float dy) {
  const int64_t sum =
      static_cast<int64_t>(state) * kGravityScaleSignificand + FixedFromSingle(dy, steps);
  return SingleFromWide(sum) * steps.fromFixed;
}
// The fall for any dy.
inline float FallFromState(uint32_t state, const FallSteps& steps, float dy) {
  if (!FallIsFixedPoint(dy, steps)) [[unlikely]] {
    return Fall(static_cast<float>(state >> steps.stateShift) * (1.0f / 16777216.0f),
                steps.divisor, dy);
  }
  return FallFixedPoint(state, steps, dy);
}

// The smooth blend in integers. With 1 <= x, y < 2^23 the fractions are multiples of 2^-23, so
// every weight is W / 2^23 with W at most 2^23, and for colours and bytes of 0 to 255 each step
// of the extended expression is exact (at most 55 bits): the twin rounds the exact value
// b + (colour - b) * W1 * W2 / 2^46, which integers give without a float.
inline constexpr int kWeightBits = 23;
inline bool SmoothBlendIsExact(float x, float y, int colour) {
  return x >= 1.0f && y >= 1.0f && x < 8388608.0f && y < 8388608.0f && colour >= 0 &&
         colour <= 255;
}
// The fraction of a single in [1, 2^23) times 2^23: exact, as is every step on the way. It lies
// below 2^23, so on 32-bit ARM, whose conversion to 64 bits is a library call, a 32-bit
// conversion holds it.
inline int64_t ScaledFraction(float v) {
  auto whole = static_cast<int32_t>(v);
#if defined(__arm__)
  return static_cast<int32_t>((v - static_cast<float>(whole)) * 8388608.0f);
#else
  return static_cast<int64_t>((v - static_cast<float>(whole)) * 8388608.0f);
#endif
}
// Round half to even of (b * 2^46 + (colour - b) * weight) / 2^46, weight a product W1 * W2.
inline int32_t BlendExact(int colour, int b, int64_t weight) {
  constexpr int kShift = 2 * kWeightBits;
  constexpr int64_t kHalf = int64_t{1} << (kShift - 1);
  const int64_t scaled = (static_cast<int64_t>(b) << kShift) + (colour - b) * weight;
  const int64_t whole = scaled >> kShift;
  const int64_t rest = scaled & ((int64_t{1} << kShift) - 1);
  return static_cast<int32_t>(whole + ((rest + (whole & 1) + kHalf - 1) >> kShift));
}

}  // namespace cascadium
