// SPDX-License-Identifier: MIT
// The rare cases of the software extended format: zeros, subnormals, infinities, NaNs, results
// beyond the range, and the two roundings to integers.
#include "platform/soft_extended.h"

namespace cascadium {
namespace soft_extended {
namespace {

constexpr uint64_t kQuietBit = uint64_t{1} << 62;

bool IsNaN(SoftExtended v) {
  return ExponentOf(v) == kExponentMask && v.significand != kIntegerBit;
}
SoftExtended Infinity(uint32_t sign) {
  return Make(sign, kExponentMask, kIntegerBit);
}
SoftExtended Zero(uint32_t sign) {
  return Make(sign, 0, 0);
}
// The x87's default NaN, the answer to an invalid operation.
SoftExtended Indefinite() {
  return Make(1, kExponentMask, kIntegerBit | kQuietBit);
}
SoftExtended Quiet(SoftExtended v) {
  v.significand |= kQuietBit;
  return v;
}

// The NaN the x87 answers when one operand or both are NaNs: a quiet one before a signalling
// one, else the larger significand, else the positive one, always quietened.
SoftExtended ChooseNaN(SoftExtended a, SoftExtended b) {
  const bool aNaN = IsNaN(a), bNaN = IsNaN(b);
  if (!bNaN) return Quiet(a);
  if (!aNaN) return Quiet(b);
  const bool aQuiet = (a.significand & kQuietBit) != 0, bQuiet = (b.significand & kQuietBit) != 0;
  if (aQuiet != bQuiet) return aQuiet ? a : b;
  if (a.significand != b.significand) return Quiet(a.significand > b.significand ? a : b);
  return Quiet(Make(SignOf(a) & SignOf(b), kExponentMask, a.significand));
}

// A finite nonzero value as a normalized significand and the exponent it then has, which is
// below 1 for a subnormal.
struct Unpacked {
  int32_t exponent;
  uint64_t significand;
};
Unpacked Normalize(SoftExtended v) {
  const auto exponent = static_cast<int32_t>(ExponentOf(v));
  if (exponent != 0) return {exponent, v.significand};
  const int shift = LeadingZeros(v.significand);
  return {1 - shift, v.significand << shift};
}

// The value (hi:lo) over 2^64 whole units of 2^(-16382 - 63), hi below 2^63 or not, rounded
// once to that grid: the subnormals, and the smallest normal a rounding can reach.
SoftExtended RoundSubnormal(uint32_t sign, uint64_t hi, uint64_t lo) {
  const uint64_t up = (lo >> 63) & (static_cast<uint64_t>((lo << 1) != 0) | (hi & 1));
  hi += up;
  return Make(sign, static_cast<uint32_t>(hi >> 63), hi);
}

}  // namespace

SoftExtended RoundOutOfRange(uint32_t sign, int32_t exponent, uint64_t hi, uint64_t lo) {
  if (exponent >= static_cast<int32_t>(kExponentMask)) return Infinity(sign);
  // Below the smallest normal exponent: shift onto the subnormals' grid, keeping a sticky bit.
  const int64_t shift = 1 - int64_t{exponent};
  if (shift >= 128) return RoundSubnormal(sign, 0, (hi | lo) != 0);
  if (shift > 64) {
    const auto s = static_cast<int>(shift - 64);
    return RoundSubnormal(sign, 0, (hi >> s) | static_cast<uint64_t>(((hi << (64 - s)) | lo) != 0));
  }
  if (shift == 64) return RoundSubnormal(sign, 0, hi | static_cast<uint64_t>(lo != 0));
  const auto s = static_cast<int>(shift);
  const uint64_t sticky = (lo << (64 - s)) != 0;
  return RoundSubnormal(sign, hi >> s, (hi << (64 - s)) | (lo >> s) | sticky);
}

SoftExtended AddSpecial(SoftExtended a, SoftExtended b, bool subtract) {
  // A NaN keeps its sign through a subtraction.
  if (IsNaN(a) || IsNaN(b)) return ChooseNaN(a, b);
  if (subtract) b = -b;
  const uint32_t ea = ExponentOf(a), eb = ExponentOf(b);
  if (ea == kExponentMask) {
    if (eb == kExponentMask && SignOf(a) != SignOf(b)) return Indefinite();
    return a;
  }
  if (eb == kExponentMask) return b;
  if (a.significand == 0 && b.significand == 0) return Zero(SignOf(a) & SignOf(b));
  if (a.significand == 0) return b;
  if (b.significand == 0) return a;
  // A subnormal is its significand at exponent 1.
  const int32_t xa = ea == 0 ? 1 : static_cast<int32_t>(ea);
  const int32_t xb = eb == 0 ? 1 : static_cast<int32_t>(eb);
  const bool differ = SignOf(a) != SignOf(b);
  if (xa > xb || (xa == xb && a.significand >= b.significand)) {
    return AddMagnitudes(SignOf(a), differ, xa, a.significand, xb, b.significand);
  }
  return AddMagnitudes(SignOf(b), differ, xb, b.significand, xa, a.significand);
}

SoftExtended MultiplySpecial(SoftExtended a, SoftExtended b) {
  if (IsNaN(a) || IsNaN(b)) return ChooseNaN(a, b);
  const uint32_t sign = SignOf(a) ^ SignOf(b);
  const uint32_t ea = ExponentOf(a), eb = ExponentOf(b);
  if (ea == kExponentMask || eb == kExponentMask) {
    if (a.significand == 0 || b.significand == 0) return Indefinite();
    return Infinity(sign);
  }
  if (a.significand == 0 || b.significand == 0) return Zero(sign);
  const Unpacked x = Normalize(a), y = Normalize(b);
  const Wide p = MultiplyWide(x.significand, y.significand);
  const auto top = static_cast<int32_t>(p.hi >> 63);
  const int shift = top ^ 1;
  return Round(sign, x.exponent + y.exponent + top - kBias,
               (p.hi << shift) | ((p.lo >> 63) & static_cast<uint64_t>(shift)), p.lo << shift);
}

SoftExtended RoundQuotient(uint32_t sign, int32_t exponent, uint64_t quotient, uint64_t remainder,
                           uint64_t divisor) {
  if (exponent >= static_cast<int32_t>(kExponentMask)) return Infinity(sign);
  // The next 64 bits of the quotient, for the shift onto the subnormals' grid.
  uint64_t rest;
  const uint64_t next = DivideWide(remainder, 0, divisor, rest);
  return Round(sign, exponent, quotient, next | static_cast<uint64_t>(rest != 0));
}

SoftExtended DivideSpecial(SoftExtended a, SoftExtended b) {
  if (IsNaN(a) || IsNaN(b)) return ChooseNaN(a, b);
  const uint32_t sign = SignOf(a) ^ SignOf(b);
  const uint32_t ea = ExponentOf(a), eb = ExponentOf(b);
  if (ea == kExponentMask) return eb == kExponentMask ? Indefinite() : Infinity(sign);
  if (eb == kExponentMask) return Zero(sign);
  if (b.significand == 0) return a.significand == 0 ? Indefinite() : Infinity(sign);
  if (a.significand == 0) return Zero(sign);
  const Unpacked x = Normalize(a), y = Normalize(b);
  const int32_t larger = x.significand >= y.significand;
  uint64_t remainder;
  const uint64_t quotient = DivideWide(x.significand >> larger, larger ? x.significand << 63 : 0,
                                       y.significand, remainder);
  return RoundQuotient(sign, x.exponent + larger - y.exponent + kBias - 1, quotient, remainder,
                       y.significand);
}

SoftExtended FromSingleSpecial(uint32_t bits) {
  const uint32_t sign = bits >> 31;
  const uint64_t fraction = bits & 0x7FFFFF;
  if ((bits & 0x7F800000) != 0) {
    if (fraction == 0) return Infinity(sign);
    return Make(sign, kExponentMask, kIntegerBit | kQuietBit | (fraction << 40));
  }
  if (fraction == 0) return Zero(sign);
  // A subnormal single, fraction * 2^-149.
  const int shift = LeadingZeros(fraction);
  return Make(sign, static_cast<uint32_t>(kBias + 63 - 149 - shift), fraction << shift);
}

SoftExtended FromDoubleSpecial(uint64_t bits) {
  const auto sign = static_cast<uint32_t>(bits >> 63);
  const uint64_t fraction = bits & 0xFFFFFFFFFFFFFu;
  if ((bits & 0x7FF0000000000000u) != 0) {
    if (fraction == 0) return Infinity(sign);
    return Make(sign, kExponentMask, kIntegerBit | kQuietBit | (fraction << 11));
  }
  if (fraction == 0) return Zero(sign);
  // A subnormal double, fraction * 2^-1074.
  const int shift = LeadingZeros(fraction);
  return Make(sign, static_cast<uint32_t>(kBias + 63 - 1074 - shift), fraction << shift);
}

namespace {
float SingleFromBits(uint32_t bits) {
  float result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}
}  // namespace

float ToSingleSpecial(SoftExtended v) {
  const uint32_t sign = SignOf(v) << 31;
  // Every subnormal of the format lies far below half the smallest single.
  if (ExponentOf(v) == 0) return SingleFromBits(sign);
  if (v.significand == kIntegerBit) return SingleFromBits(sign | 0x7F800000);
  // A NaN keeps the top of its significand, quietened.
  return SingleFromBits(sign | 0x7FC00000 |
                        static_cast<uint32_t>((v.significand >> 40) & 0x3FFFFF));
}

float ToSingleSubnormal(uint32_t sign, int32_t exponent, uint64_t significand) {
  if (exponent > 0) return SingleFromBits((sign << 31) | 0x7F800000);
  // In units of the smallest subnormal, 2^-149, the value is the significand over 2^(41 - e).
  const int32_t shift = 41 - exponent;
  if (shift > 64) return SingleFromBits(sign << 31);
  const uint64_t kept = shift == 64 ? 0 : significand >> shift;
  const uint64_t rest = shift == 64 ? significand : significand << (64 - shift);
  const uint64_t up = (rest >> 63) & (static_cast<uint64_t>((rest << 1) != 0) | (kept & 1));
  // A carry into bit 23 is the smallest normal single, as it should be.
  return SingleFromBits((sign << 31) | static_cast<uint32_t>(kept + up));
}

}  // namespace soft_extended

using namespace soft_extended;

SoftExtended NearestInteger(SoftExtended v) {
  const uint32_t exponent = ExponentOf(v);
  const uint32_t sign = SignOf(v);
  if (exponent == kExponentMask) return IsNaN(v) ? Quiet(v) : v;
  const int32_t e = static_cast<int32_t>(exponent) - kBias;
  if (e >= 63) return v;
  if (e < 0) {
    if (e == -1 && v.significand > kHalf) return Make(sign, kBias, kIntegerBit);
    return Zero(sign);
  }
  const int fractionBits = 63 - e;
  const uint64_t unit = uint64_t{1} << fractionBits;
  const uint64_t fraction = v.significand & (unit - 1);
  uint64_t whole = v.significand - fraction;
  const uint64_t half = unit >> 1;
  if (fraction > half || (fraction == half && (whole & unit) != 0)) {
    whole += unit;
    if (whole == 0) return Make(sign, exponent + 1, kIntegerBit);
  }
  return Make(sign, exponent, whole);
}

SoftExtended Floor(SoftExtended v) {
  const uint32_t exponent = ExponentOf(v);
  const uint32_t sign = SignOf(v);
  if (exponent == kExponentMask) return IsNaN(v) ? Quiet(v) : v;
  const int32_t e = static_cast<int32_t>(exponent) - kBias;
  if (e >= 63 || v.significand == 0) return v;
  if (e < 0) return sign ? Make(1, kBias, kIntegerBit) : Zero(0);
  const uint64_t unit = uint64_t{1} << (63 - e);
  const uint64_t fraction = v.significand & (unit - 1);
  if (fraction == 0) return v;
  uint64_t whole = v.significand - fraction;
  if (sign) {
    whole += unit;
    if (whole == 0) return Make(sign, exponent + 1, kIntegerBit);
  }
  return Make(sign, exponent, whole);
}

}  // namespace cascadium
