// SPDX-License-Identifier: MIT
// The x87's 80-bit extended format in software, for hosts whose processor has no such unit: a
// sign, a 15-bit biased exponent and a 64-bit significand with its integer bit explicit, held in
// the x87's own layout so a value's bits can be compared with the hardware's directly.
//
// Every operation gives exactly the x87's result with the precision control at 64 bits and
// rounding to nearest, ties to even (the state every program starts in): add, subtract,
// multiply, divide, negate, compare, conversion from integers, single and double, conversion to
// single with one rounding, rounding to an integer and floor. Subnormal operands are taken at
// their value and tiny results are denormalized before their one rounding (gradual underflow),
// as the x87 does with its underflow exception masked.
//
// The x87's exception cases, all masked as a program starts, and what the type does there:
// - invalid (infinity minus infinity, zero times infinity, zero over zero, infinity over
//   infinity): the x87's default NaN, the "real indefinite" (negative, significand 0xC000...).
//   A NaN operand gives the x87's choice: a quiet NaN before a signalling one, otherwise the
//   larger significand, the positive one of two equal ones, quietened. Converting a NaN, an
//   infinity or a value out of range to a 32-bit integer gives the "integer indefinite"
//   0x80000000.
// - overflow: infinity of the result's sign (the rounding is to nearest);
// - division by zero: infinity of the sign of the quotient.
// The demo reaches none of these: its operands are singles of the random source and of the
// particles, table entries and integers below 2^17, and its divisors are nonzero constants, so
// every value it forms is zero or far inside the range, nowhere near a subnormal, an overflow or
// a 32-bit integer's limits. The type is complete all the same, so the hardware replay can prove
// it bit for bit over the whole format.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace cascadium {

struct SoftExtended {
  uint64_t significand = 0;   // the integer bit is bit 63, set for every normal value
  uint16_t signExponent = 0;  // the sign in bit 15, the exponent biased by 16383 below it

  constexpr SoftExtended() = default;
  static constexpr SoftExtended FromBits(uint16_t signExponent, uint64_t significand) {
    SoftExtended v;
    v.significand = significand;
    v.signExponent = signExponent;
    return v;
  }

  // Exact: the 64-bit significand holds every 64-bit integer.
  template <typename Integer>
  requires std::is_integral_v<Integer>
  explicit SoftExtended(Integer value);
  // Exact, subnormals included: the format's range covers a double's.
  explicit SoftExtended(float value);
  explicit SoftExtended(double value);
  // One rounding to single, subnormal singles and overflow to infinity included.
  explicit operator float() const;
};

}  // namespace cascadium

// The format's properties, as the x87's long double has them.
template <>
class std::numeric_limits<cascadium::SoftExtended> {
  using T = cascadium::SoftExtended;

 public:
  static constexpr bool is_specialized = true;
  static constexpr bool is_signed = true;
  static constexpr bool is_integer = false;
  static constexpr bool is_exact = false;
  static constexpr bool has_infinity = true;
  static constexpr bool has_quiet_NaN = true;
  static constexpr bool has_signaling_NaN = true;
  static constexpr float_denorm_style has_denorm = denorm_present;
  static constexpr bool has_denorm_loss = false;
  static constexpr float_round_style round_style = round_to_nearest;
  static constexpr bool is_iec559 = false;
  static constexpr bool is_bounded = true;
  static constexpr bool is_modulo = false;
  static constexpr int digits = 64;
  static constexpr int digits10 = 18;
  static constexpr int max_digits10 = 21;
  static constexpr int radix = 2;
  static constexpr int min_exponent = -16381;
  static constexpr int min_exponent10 = -4931;
  static constexpr int max_exponent = 16384;
  static constexpr int max_exponent10 = 4932;
  static constexpr bool traps = false;
  static constexpr bool tinyness_before = false;
  static constexpr T min() noexcept { return T::FromBits(0x0001, uint64_t{1} << 63); }
  static constexpr T max() noexcept { return T::FromBits(0x7FFE, ~uint64_t{0}); }
  static constexpr T lowest() noexcept { return T::FromBits(0xFFFE, ~uint64_t{0}); }
  static constexpr T epsilon() noexcept { return T::FromBits(0x3FC0, uint64_t{1} << 63); }
  static constexpr T round_error() noexcept { return T::FromBits(0x3FFE, uint64_t{1} << 63); }
  static constexpr T infinity() noexcept { return T::FromBits(0x7FFF, uint64_t{1} << 63); }
  static constexpr T quiet_NaN() noexcept { return T::FromBits(0x7FFF, uint64_t{3} << 62); }
  static constexpr T signaling_NaN() noexcept { return T::FromBits(0x7FFF, uint64_t{5} << 61); }
  static constexpr T denorm_min() noexcept { return T::FromBits(0x0000, 1); }
};

namespace cascadium {

SoftExtended operator+(SoftExtended a, SoftExtended b);
SoftExtended operator-(SoftExtended a, SoftExtended b);
SoftExtended operator*(SoftExtended a, SoftExtended b);
SoftExtended operator/(SoftExtended a, SoftExtended b);
SoftExtended operator-(SoftExtended a);
bool operator==(SoftExtended a, SoftExtended b);
bool operator<(SoftExtended a, SoftExtended b);
inline bool operator>(SoftExtended a, SoftExtended b) {
  return b < a;
}
inline bool operator<=(SoftExtended a, SoftExtended b) {
  return a < b || a == b;
}
inline bool operator>=(SoftExtended a, SoftExtended b) {
  return b < a || a == b;
}

// The nearest integer, ties to even, as a value of the format (the x87's frndint).
SoftExtended NearestInteger(SoftExtended v);
// The largest integer not above v; floor of -0 is -0.
SoftExtended Floor(SoftExtended v);
// The nearest integer, ties to even, as a 32-bit integer; 0x80000000 outside its range.
int32_t NearestInt32(SoftExtended v);

// --- the arithmetic, inline: it runs per particle on hosts without an x87 ----------------------
namespace soft_extended {

inline constexpr uint32_t kExponentMask = 0x7FFF;
inline constexpr int32_t kBias = 16383;
inline constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
inline constexpr uint64_t kHalf = kIntegerBit;

inline int LeadingZeros(uint64_t v) {
  return __builtin_clzll(v);
}  // v != 0

struct Wide {
  uint64_t hi;
  uint64_t lo;
};

// 64 x 64 -> 128 bits by 32-bit halves, for processors whose compilers have no 128-bit type.
inline Wide MultiplyWidePortable(uint64_t a, uint64_t b) {
  const uint64_t a0 = static_cast<uint32_t>(a), a1 = a >> 32;
  const uint64_t b0 = static_cast<uint32_t>(b), b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // Three 32-bit parts and a carry: never more than 34 bits.
  const uint64_t middle = (p00 >> 32) + static_cast<uint32_t>(p01) + static_cast<uint32_t>(p10);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
          (middle << 32) | static_cast<uint32_t>(p00)};
}

// (hi:lo) / v for v >= 2^63 and hi < v, so the quotient fits 64 bits: two steps of long division
// by 32-bit digits, each estimated from the divisor's high digit and corrected at most twice.
inline uint64_t DivideWidePortable(uint64_t hi, uint64_t lo, uint64_t v, uint64_t& remainder) {
  constexpr uint64_t kDigit = uint64_t{1} << 32;
  const uint64_t v1 = v >> 32, v0 = static_cast<uint32_t>(v);
  const uint64_t u1 = lo >> 32, u0 = static_cast<uint32_t>(lo);
  uint64_t q1 = hi / v1;
  uint64_t rest = hi - q1 * v1;
  while (q1 >= kDigit || q1 * v0 > ((rest << 32) | u1)) {
    --q1;
    rest += v1;
    if (rest >= kDigit) break;
  }
  const uint64_t partial = (hi << 32) + u1 - q1 * v;  // below v, so it fits 64 bits
  uint64_t q0 = partial / v1;
  rest = partial - q0 * v1;
  while (q0 >= kDigit || q0 * v0 > ((rest << 32) | u0)) {
    --q0;
    rest += v1;
    if (rest >= kDigit) break;
  }
  remainder = (partial << 32) + u0 - q0 * v;
  return (q1 << 32) | q0;
}

// Where the processor multiplies 64 x 64 -> 128 in one instruction (x86-64, aarch64), or
// divides 128 by 64 (x86-64), those are used; the portable forms above are tested against them.
// CASCADIUM_SOFT_EXTENDED_PORTABLE keeps to the portable forms everywhere.
#if defined(__SIZEOF_INT128__) && (defined(__x86_64__) || defined(__aarch64__)) && \
    !defined(CASCADIUM_SOFT_EXTENDED_PORTABLE)
#define CASCADIUM_SOFT_EXTENDED_WIDE_MULTIPLY 1
inline Wide MultiplyWide(uint64_t a, uint64_t b) {
  __extension__ typedef unsigned __int128 Product;
  const Product p = static_cast<Product>(a) * b;
  return {static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
}
#else
inline Wide MultiplyWide(uint64_t a, uint64_t b) {
  return MultiplyWidePortable(a, b);
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(CASCADIUM_SOFT_EXTENDED_PORTABLE)
#define CASCADIUM_SOFT_EXTENDED_WIDE_DIVIDE 1
inline uint64_t DivideWide(uint64_t hi, uint64_t lo, uint64_t v, uint64_t& remainder) {
  uint64_t quotient;
  __asm__("divq %[v]" : "=a"(quotient), "=d"(remainder) : [v] "r"(v), "a"(lo), "d"(hi) : "cc");
  return quotient;
}
#else
inline uint64_t DivideWide(uint64_t hi, uint64_t lo, uint64_t v, uint64_t& remainder) {
  return DivideWidePortable(hi, lo, v, remainder);
}
#endif

inline uint32_t ExponentOf(SoftExtended v) {
  return v.signExponent & kExponentMask;
}
inline uint32_t SignOf(SoftExtended v) {
  return v.signExponent >> 15;
}
inline SoftExtended Make(uint32_t sign, uint32_t exponent, uint64_t significand) {
  return SoftExtended::FromBits(static_cast<uint16_t>((sign << 15) | exponent), significand);
}
// True for zeros, subnormals, infinities and NaNs, the cases the fast paths hand on: an
// exponent of 0 less one wraps to the largest word.
inline bool IsSpecial(uint32_t exponent) {
  return exponent - 1 >= kExponentMask - 1;
}
// The same for either of two operands, in one test.
inline bool EitherIsSpecial(uint32_t ea, uint32_t eb) {
  return IsSpecial(ea - 1 > eb - 1 ? ea : eb);
}

// The cases out of the common way, in soft_extended.cpp.
SoftExtended RoundOutOfRange(uint32_t sign, int32_t exponent, uint64_t hi, uint64_t lo);
SoftExtended AddSpecial(SoftExtended a, SoftExtended b, bool subtract);
SoftExtended MultiplySpecial(SoftExtended a, SoftExtended b);
SoftExtended DivideSpecial(SoftExtended a, SoftExtended b);
SoftExtended RoundQuotient(uint32_t sign, int32_t exponent, uint64_t quotient, uint64_t remainder,
                           uint64_t divisor);
SoftExtended FromSingleSpecial(uint32_t bits);
SoftExtended FromDoubleSpecial(uint64_t bits);
float ToSingleSpecial(SoftExtended v);
float ToSingleSubnormal(uint32_t sign, int32_t exponent, uint64_t significand);

// The value (hi + lo / 2^64) * 2^(exponent - 16383 - 63), hi with its bit 63 set, rounded once.
inline SoftExtended Round(uint32_t sign, int32_t exponent, uint64_t hi, uint64_t lo) {
  if (static_cast<uint32_t>(exponent - 1) >= kExponentMask - 1) [[unlikely]] {
    return RoundOutOfRange(sign, exponent, hi, lo);
  }
  // Up above half, and at half when hi is odd.
  const uint64_t up = (lo >> 63) & (static_cast<uint64_t>((lo << 1) != 0) | (hi & 1));
  hi += up;
  // A carry out of all ones leaves 0: the value is 2^64, one exponent up. At the top exponent
  // that is infinity, whose significand is the integer bit alone.
  const uint32_t carry = hi == 0;
  return Make(sign, static_cast<uint32_t>(exponent) + carry, hi | (uint64_t{carry} << 63));
}

// a + b for a and b normal, or for subnormals taken at exponent 1; `a` is the larger in
// magnitude, `ea` and `eb` are the exponents they are taken at. `sign` is the result's sign
// when the magnitudes do not cancel.
inline SoftExtended AddMagnitudes(uint32_t sign, bool subtract, int32_t ea, uint64_t ma, int32_t eb,
                                  uint64_t mb) {
  const uint32_t d = static_cast<uint32_t>(ea - eb);
  // b aligned to a, in two words below which anything shifted out leaves a sticky bit.
  uint64_t bh, bl;
  if (d == 0) {
    bh = mb;
    bl = 0;
  } else if (d < 64) {
    bh = mb >> d;
    bl = mb << (64 - d);
  } else if (d == 64) {
    bh = 0;
    bl = mb;
  } else if (d < 128) {
    bh = 0;
    bl = (mb >> (d - 64)) | static_cast<uint64_t>((mb << (128 - d)) != 0);
  } else {
    bh = 0;
    bl = mb != 0;
  }
  uint64_t hi, lo;
  int32_t exponent = ea;
  if (!subtract) {
    hi = ma + bh;
    lo = bl;
    if (hi < ma) {
      lo = (lo >> 1) | (lo & 1) | (hi << 63);
      hi = (hi >> 1) | kIntegerBit;
      ++exponent;
    } else if (!(hi >> 63)) [[unlikely]] {
      // Two subnormals: a subnormal or the smallest normal, exact.
      if (hi == 0) return Make(sign, 0, 0);
      return Make(sign, hi >> 63, hi);
    }
    return Round(sign, exponent, hi, lo);
  }
  lo = 0 - bl;
  hi = ma - bh - (bl != 0);
  if (hi == 0) {
    // Only when the exponents differ by at most one, where lo holds at most one bit: exact.
    if (lo == 0) return Make(0, 0, 0);  // x - x is +0 when rounding to nearest
    hi = lo;
    lo = 0;
    exponent -= 64;
  }
  const int shift = LeadingZeros(hi);
  if (shift != 0) {
    hi = (hi << shift) | (lo >> (64 - shift));
    lo <<= shift;
    exponent -= shift;
  }
  return Round(sign, exponent, hi, lo);
}

inline SoftExtended Add(SoftExtended a, SoftExtended b, bool subtract) {
  const uint32_t ea = ExponentOf(a), eb = ExponentOf(b);
  if (EitherIsSpecial(ea, eb)) [[unlikely]] {
    return AddSpecial(a, b, subtract);
  }
  const bool differ = ((a.signExponent ^ b.signExponent) >> 15) != subtract;
  // The larger magnitude first; its sign is the result's, b's taken as negated when subtracting.
  if (ea > eb || (ea == eb && a.significand >= b.significand)) {
    return AddMagnitudes(SignOf(a), differ, static_cast<int32_t>(ea), a.significand,
                         static_cast<int32_t>(eb), b.significand);
  }
  return AddMagnitudes(SignOf(b) ^ subtract, differ, static_cast<int32_t>(eb), b.significand,
                       static_cast<int32_t>(ea), a.significand);
}

}  // namespace soft_extended

inline SoftExtended operator+(SoftExtended a, SoftExtended b) {
  return soft_extended::Add(a, b, false);
}
inline SoftExtended operator-(SoftExtended a, SoftExtended b) {
  return soft_extended::Add(a, b, true);
}
// The x87 changes the sign of a NaN too.
inline SoftExtended operator-(SoftExtended a) {
  a.signExponent ^= 0x8000;
  return a;
}

inline SoftExtended operator*(SoftExtended a, SoftExtended b) {
  using namespace soft_extended;
  const uint32_t ea = ExponentOf(a), eb = ExponentOf(b);
  if (EitherIsSpecial(ea, eb)) [[unlikely]] {
    return MultiplySpecial(a, b);
  }
  const uint32_t sign = SignOf(a) ^ SignOf(b);
  const Wide p = MultiplyWide(a.significand, b.significand);
  // The product of two significands lies in [2^126, 2^128): one bit of normalization at most.
  const uint32_t top = static_cast<uint32_t>(p.hi >> 63);
  const uint32_t shift = top ^ 1;
  const uint64_t hi = (p.hi << shift) | ((p.lo >> 63) & shift);
  const uint64_t lo = p.lo << shift;
  return Round(sign, static_cast<int32_t>(ea + eb + top) - kBias, hi, lo);
}

inline SoftExtended operator/(SoftExtended a, SoftExtended b) {
  using namespace soft_extended;
  const uint32_t ea = ExponentOf(a), eb = ExponentOf(b);
  if (EitherIsSpecial(ea, eb)) [[unlikely]] {
    return DivideSpecial(a, b);
  }
  const uint32_t sign = SignOf(a) ^ SignOf(b);
  // A quotient of significands in [2^63, 2^64): a's halved when it is the larger.
  const uint32_t larger = a.significand >= b.significand;
  const uint64_t hi = a.significand >> larger;
  const uint64_t lo = larger ? a.significand << 63 : 0;
  uint64_t remainder;
  const uint64_t quotient = DivideWide(hi, lo, b.significand, remainder);
  const int32_t exponent = static_cast<int32_t>(ea + larger) - static_cast<int32_t>(eb) + kBias - 1;
  if (static_cast<uint32_t>(exponent - 1) >= kExponentMask - 1) [[unlikely]] {
    return RoundQuotient(sign, exponent, quotient, remainder, b.significand);
  }
  // The remainder against half the divisor is all the rounding needs: the words 0xC0... and
  // 0x40... stand for above and below half. A quotient of normal numbers never lies halfway: that
  // would make 2a 2^k = b (2q + 1) with 2q + 1 an odd number of 65 bits, more than a has.
  const uint64_t rest = remainder == 0                          ? 0
                        : remainder > b.significand - remainder ? 0xC000000000000000u
                                                                : 0x4000000000000000u;
  return Round(sign, exponent, quotient, rest);
}

inline bool operator==(SoftExtended a, SoftExtended b) {
  using namespace soft_extended;
  const uint32_t ea = ExponentOf(a), eb = ExponentOf(b);
  // NaNs are unordered: an exponent of all ones with more than the integer bit.
  if ((ea == kExponentMask && a.significand != kIntegerBit) ||
      (eb == kExponentMask && b.significand != kIntegerBit)) {
    return false;
  }
  if (a.significand == 0 && b.significand == 0) return true;  // +0 == -0
  return a.signExponent == b.signExponent && a.significand == b.significand;
}

inline bool operator<(SoftExtended a, SoftExtended b) {
  using namespace soft_extended;
  const uint32_t ea = ExponentOf(a), eb = ExponentOf(b);
  if ((ea == kExponentMask && a.significand != kIntegerBit) ||
      (eb == kExponentMask && b.significand != kIntegerBit)) {
    return false;
  }
  const uint32_t sa = SignOf(a), sb = SignOf(b);
  if (sa != sb) return sa > sb && (a.significand | b.significand) != 0;
  // Magnitudes order as (exponent, significand), subnormals below the normals.
  const bool below = ea < eb || (ea == eb && a.significand < b.significand);
  const bool above = ea > eb || (ea == eb && a.significand > b.significand);
  return sa ? above : below;
}

template <typename Integer>
requires std::is_integral_v<Integer>
inline SoftExtended::SoftExtended(Integer value) {
  using namespace soft_extended;
  uint64_t magnitude = static_cast<uint64_t>(value);
  uint32_t sign = 0;
  if constexpr (std::is_signed_v<Integer>) {
    if (value < 0) {
      sign = 1;
      magnitude = 0 - magnitude;
    }
  }
  if (magnitude == 0) return;
  const int shift = LeadingZeros(magnitude);
  significand = magnitude << shift;
  signExponent = static_cast<uint16_t>((sign << 15) | static_cast<uint32_t>(kBias + 63 - shift));
}

inline SoftExtended::SoftExtended(float value) {
  using namespace soft_extended;
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint32_t exponent = (bits >> 23) & 0xFF;
  if (exponent - 1 >= 0xFE) [[unlikely]] {
    *this = FromSingleSpecial(bits);
    return;
  }
  significand = (uint64_t{bits & 0x7FFFFF} << 40) | kIntegerBit;
  signExponent = static_cast<uint16_t>(((bits >> 16) & 0x8000) | (exponent + kBias - 127));
}

inline SoftExtended::SoftExtended(double value) {
  using namespace soft_extended;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint32_t exponent = static_cast<uint32_t>(bits >> 52) & 0x7FF;
  if (exponent - 1 >= 0x7FE) [[unlikely]] {
    *this = FromDoubleSpecial(bits);
    return;
  }
  significand = (bits << 11) | kIntegerBit;
  signExponent = static_cast<uint16_t>(((bits >> 48) & 0x8000) | (exponent + kBias - 1023));
}

inline SoftExtended::operator float() const {
  using namespace soft_extended;
  const uint32_t exponent = ExponentOf(*this);
  if (IsSpecial(exponent)) [[unlikely]] {
    return ToSingleSpecial(*this);
  }
  const int32_t single = static_cast<int32_t>(exponent) - kBias + 127;
  const uint32_t sign = SignOf(*this);
  if (static_cast<uint32_t>(single - 1) >= 0xFE) [[unlikely]] {
    return ToSingleSubnormal(sign, single, significand);
  }
  // The integer bit adds one to the exponent field, so the field holds single - 1 beneath it;
  // a carry of the rounding runs on into the exponent, and from the largest single to infinity.
  const uint64_t rest = significand << 24;
  const uint32_t kept = static_cast<uint32_t>(significand >> 40);
  const uint32_t up =
      static_cast<uint32_t>(rest >> 63) & (static_cast<uint32_t>((rest << 1) != 0) | (kept & 1));
  const uint32_t bits = ((sign << 31) | (static_cast<uint32_t>(single - 1) << 23)) + kept + up;
  float result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

inline int32_t NearestInt32(SoftExtended v) {
  using namespace soft_extended;
  const int32_t e = static_cast<int32_t>(ExponentOf(v)) - kBias;  // v's integer bit is 2^e
  const uint32_t sign = SignOf(v);
  const uint64_t m = v.significand;
  uint64_t whole;
  if (e < 0) {
    // Below 1: 1 only above a half; zeros and subnormals go to 0.
    whole = e == -1 && m > kHalf;
  } else if (e <= 31) {
    whole = m >> (63 - e);
    const uint64_t fraction = m << (e + 1);
    whole += (fraction >> 63) & (static_cast<uint64_t>((fraction << 1) != 0) | (whole & 1));
  } else {
    whole = uint64_t{1} << 32;  // beyond the range, infinities and NaNs alike
  }
  if (whole > (uint64_t{0x7FFFFFFF} + sign)) return INT32_MIN;
  return static_cast<int32_t>(sign ? 0 - whole : whole);
}

}  // namespace cascadium
