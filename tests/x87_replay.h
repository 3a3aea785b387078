// SPDX-License-Identifier: MIT
// The replay that proves the software extended format against the real x87: for every operation
// the demo uses, a long run of operands made deterministically from a seed (so every host makes
// the same ones), evaluated by a backend, the results folded into a CRC-64 per operation.
//
// The backends are the software type, on every host, and the x87 itself, where the processor
// has one. The recorder (tests/x87_record/main.cpp) runs the x87 backend and writes the digests
// and the hand-picked edge cases into tests/x87_recorded.h; the tests run the software backend
// against that file everywhere, and against the x87 case by case where there is one.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/soft_extended.h"

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
#define CASCADIUM_X87_HARDWARE 1
#endif

namespace cascadium::x87 {

enum class Operation {
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kNegate,
  kCompare,
  kFromInteger,
  kFromSingle,
  kFromDouble,
  kToSingle,
  kNearestInteger,
  kFloor,
  kNearestInt32,
};
inline constexpr Operation kOperations[] = {
    Operation::kAdd,          Operation::kSubtract,       Operation::kMultiply,
    Operation::kDivide,       Operation::kNegate,         Operation::kCompare,
    Operation::kFromInteger,  Operation::kFromSingle,     Operation::kFromDouble,
    Operation::kToSingle,     Operation::kNearestInteger, Operation::kFloor,
    Operation::kNearestInt32,
};
inline constexpr const char* kOperationNames[] = {
    "add",           "subtract",    "multiply",    "divide",    "negate",          "compare",
    "from-integer",  "from-single", "from-double", "to-single", "nearest-integer", "floor",
    "nearest-int32",
};
inline const char* NameOf(Operation op) {
  return kOperationNames[static_cast<int>(op)];
}
inline bool OperationNamed(std::string_view name, Operation& op) {
  for (Operation candidate : kOperations) {
    if (name == NameOf(candidate)) {
      op = candidate;
      return true;
    }
  }
  return false;
}

// What an operation reads and writes: an extended value, or a word (an integer, or the bits of a
// single or a double) held in `significand` with `signExponent` 0.
struct Value {
  uint16_t signExponent = 0;
  uint64_t significand = 0;
  friend bool operator==(const Value&, const Value&) = default;
};
struct Operands {
  Value a;
  Value b;
};
enum class Kind { kExtended, kWord };
inline Kind OperandKind(Operation op) {
  switch (op) {
    case Operation::kFromInteger:
    case Operation::kFromSingle:
    case Operation::kFromDouble:
      return Kind::kWord;
    default:
      return Kind::kExtended;
  }
}
inline Kind ResultKind(Operation op) {
  switch (op) {
    case Operation::kCompare:
    case Operation::kToSingle:
    case Operation::kNearestInt32:
      return Kind::kWord;
    default:
      return Kind::kExtended;
  }
}
inline bool IsBinary(Operation op) {
  return op == Operation::kAdd || op == Operation::kSubtract || op == Operation::kMultiply ||
         op == Operation::kDivide || op == Operation::kCompare;
}

// The six comparisons as one word: bits for <, ==, >, <=, >=, !=.
template <typename T>
uint64_t CompareCode(T a, T b) {
  return uint64_t{a < b} | uint64_t{a == b} << 1 | uint64_t{a > b} << 2 | uint64_t{a <= b} << 3 |
         uint64_t{a >= b} << 4 | uint64_t{a != b} << 5;
}

// --- the backends --------------------------------------------------------------------------
struct SoftBackend {
  using Number = SoftExtended;
  static Number Load(Value v) { return SoftExtended::FromBits(v.signExponent, v.significand); }
  static Value Store(Number n) { return {n.signExponent, n.significand}; }
  static Number NearestIntegerOf(Number n) { return NearestInteger(n); }
  static Number FloorOf(Number n) { return Floor(n); }
  static int32_t NearestInt32Of(Number n) { return NearestInt32(n); }
};

#if defined(CASCADIUM_X87_HARDWARE)
struct HardwareBackend {
  using Number = long double;
  static Number Load(Value v) {
    long double n = 0;
    std::memcpy(&n, &v.significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&n) + 8, &v.signExponent, 2);
    return n;
  }
  static Value Store(Number n) {
    Value v;
    std::memcpy(&v.significand, &n, 8);
    std::memcpy(&v.signExponent, reinterpret_cast<const unsigned char*>(&n) + 8, 2);
    return v;
  }
  static Number NearestIntegerOf(Number n) { return std::nearbyintl(n); }
  static Number FloorOf(Number n) { return std::floor(n); }
  // fistp itself, so values beyond the range give what the x87 gives.
  static int32_t NearestInt32Of(Number n) {
    int32_t result;
    __asm__("fistpl %0" : "=m"(result) : "t"(n) : "st");
    return result;
  }
};

// Precision control at 64 bits, rounding to nearest, every exception masked: the state the
// recording assumes.
inline bool X87InDefaultState() {
  uint16_t control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return (control & 0x0F3F) == 0x033F;
}
#endif

template <typename Backend>
Value Evaluate(Operation op, const Operands& o) {
  using Number = typename Backend::Number;
  const Number a = Backend::Load(o.a);
  const Number b = Backend::Load(o.b);
  const auto word = [](uint64_t w) { return Value{0, w}; };
  switch (op) {
    case Operation::kAdd:
      return Backend::Store(a + b);
    case Operation::kSubtract:
      return Backend::Store(a - b);
    case Operation::kMultiply:
      return Backend::Store(a * b);
    case Operation::kDivide:
      return Backend::Store(a / b);
    case Operation::kNegate:
      return Backend::Store(-a);
    case Operation::kCompare:
      return word(CompareCode(a, b));
    case Operation::kFromInteger:
      return Backend::Store(static_cast<Number>(static_cast<int64_t>(o.a.significand)));
    case Operation::kFromSingle: {
      float f;
      const auto bits = static_cast<uint32_t>(o.a.significand);
      std::memcpy(&f, &bits, sizeof f);
      return Backend::Store(static_cast<Number>(f));
    }
    case Operation::kFromDouble: {
      double d;
      std::memcpy(&d, &o.a.significand, sizeof d);
      return Backend::Store(static_cast<Number>(d));
    }
    case Operation::kToSingle: {
      const auto f = static_cast<float>(a);
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      return word(bits);
    }
    case Operation::kNearestInteger:
      return Backend::Store(Backend::NearestIntegerOf(a));
    case Operation::kFloor:
      return Backend::Store(Backend::FloorOf(a));
    case Operation::kNearestInt32:
      return word(static_cast<uint32_t>(Backend::NearestInt32Of(a)));
  }
  return {};
}

// --- the digest: CRC-64 as xz computes it (ECMA-182 polynomial, reflected) -----------------
class Crc64 {
 public:
  Crc64() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint64_t c = i;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1) ? 0xC96C5795D7870F42u : 0);
      table_[i] = c;
    }
  }
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) crc_ = table_[(crc_ ^ bytes[i]) & 0xFF] ^ (crc_ >> 8);
  }
  // A result as ten little-endian bytes: the significand, then sign and exponent.
  void Add(const Value& v) {
    unsigned char bytes[10];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(v.significand >> (8 * i));
    bytes[8] = static_cast<unsigned char>(v.signExponent);
    bytes[9] = static_cast<unsigned char>(v.signExponent >> 8);
    Add(bytes, sizeof bytes);
  }
  uint64_t Digest() const { return ~crc_; }

 private:
  uint64_t table_[256];
  uint64_t crc_ = ~uint64_t{0};
};

// --- the operands ----------------------------------------------------------------------------
inline constexpr uint64_t kReplaySeed = 0x5EED0F87A5CADE00u;
inline constexpr int kCasesPerOperation = 1 << 16;

// Every draw is sequenced: the operands of an operator and the arguments of a call are evaluated
// in an unspecified order, which differs between compilers and processors, so no expression
// here holds two draws unless an operator sequences them (?:, && and ||).
class Draws {
 public:
  explicit Draws(uint64_t seed) : state_(seed) {}
  uint64_t Next() {  // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  int32_t Between(int32_t low, int32_t high) {  // inclusive
    return low + static_cast<int32_t>(Below(static_cast<uint32_t>(high - low + 1)));
  }

 private:
  uint64_t state_;
};

inline constexpr uint32_t kTop = 0x7FFF;
inline constexpr int32_t kOne = 16383;  // the biased exponent of 1
inline constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

// The format's encoding of a sign, an exponent and significand bits: the integer bit is set
// exactly for the normal numbers, infinities and NaNs, as the x87 itself makes them.
inline Value Canonical(uint32_t sign, int32_t exponent, uint64_t significand) {
  if (exponent <= 0) return {static_cast<uint16_t>(sign << 15), significand & ~kIntegerBit};
  if (exponent >= static_cast<int32_t>(kTop)) {
    return {static_cast<uint16_t>((sign << 15) | kTop), significand | kIntegerBit};
  }
  return {static_cast<uint16_t>((sign << 15) | static_cast<uint32_t>(exponent)),
          significand | kIntegerBit};
}
inline int32_t ExponentOf(Value v) {
  return v.signExponent & kTop;
}

// Significands of every shape the roundings care about.
inline uint64_t Significand(Draws& d) {
  switch (d.Below(8)) {
    case 0: {  // a few bits: exact sums and products, and ties
      const uint64_t first = uint64_t{1} << d.Below(64);
      const uint64_t second = uint64_t{d.Below(2)} << d.Below(64);
      return kIntegerBit | first | second;
    }
    case 1:  // all ones, or nearly: carries into the exponent
      return ~uint64_t{0} << d.Below(4);
    case 2: {  // short: a single's or a double's precision, or a small integer's
      const uint64_t bits = d.Next();
      return bits & (~uint64_t{0} << (64 - d.Between(1, 54)));
    }
    case 3:  // just above or below a power of two
      return d.Below(2) ? kIntegerBit | d.Below(4) : ~uint64_t{0} - d.Below(4);
    default:
      return d.Next();
  }
}

// An exponent, then a significand: two draws in this order.
inline Value Drawn(Draws& d, uint32_t sign, int32_t exponent) {
  return Canonical(sign, exponent, Significand(d));
}

inline Value Special(Draws& d) {
  const uint32_t sign = d.Below(2);
  switch (d.Below(6)) {
    case 0:
      return Canonical(sign, 0, 0);
    case 1:
      return Canonical(sign, kTop, 0);  // infinity
    case 2:                             // a quiet NaN, the default one among them
      return Canonical(sign, kTop, d.Below(2) ? uint64_t{1} << 62 : (d.Next() | uint64_t{1} << 62));
    case 3:  // a signalling NaN
      return Canonical(sign, kTop, (d.Next() & ~(uint64_t{1} << 62)) | 1);
    case 4: {  // a subnormal
      const uint64_t bits = d.Next();
      return Canonical(sign, 0, bits >> d.Between(1, 63));
    }
    default: {  // the smallest and largest normals
      const int32_t exponent = d.Below(2) ? 1 : kTop - 1;
      return Canonical(sign, exponent, d.Below(2) ? 0 : ~uint64_t{0});
    }
  }
}

// A single or an integer, as the demo's operands are.
inline Value DemoLike(Draws& d) {
  if (d.Below(2)) {
    // A single from the random source's grid or a particle's range, maybe negative.
    const float u = static_cast<float>(d.Below(1 << 24)) * (1.0f / 16777216.0f);
    const float scale = static_cast<float>(1 << d.Below(9));
    const float sign = d.Below(4) ? 1.0f : -1.0f;
    return SoftBackend::Store(SoftExtended(u * scale * sign));
  }
  return SoftBackend::Store(SoftExtended(d.Between(-70000, 70000)));
}

inline Value AnyExtended(Draws& d) {
  const uint32_t sign = d.Below(2);
  switch (d.Below(10)) {
    case 0: {  // anywhere in the format
      const int32_t exponent = d.Between(0, kTop);
      return Canonical(sign, exponent, d.Next());
    }
    case 1:
      return Special(d);
    case 2:
    case 3:
      return DemoLike(d);
    case 4:  // near the ends of the range
      return Drawn(d, sign, d.Below(2) ? d.Between(0, 70) : d.Between(kTop - 70, kTop - 1));
    default:  // near 1
      return Drawn(d, sign, kOne + d.Between(-70, 70));
  }
}

// The second operand of a binary operation, related to the first in the ways that matter.
inline Value Partner(Operation op, Value a, Draws& d) {
  const uint32_t sign = d.Below(2);
  const int32_t ea = ExponentOf(a);
  switch (d.Below(8)) {
    case 0:
    case 1:
      return AnyExtended(d);
    case 2: {  // close to a: cancellation, equal magnitudes, neighbours
      const int32_t exponent = ea + d.Between(-1, 1);
      if (d.Below(2)) {
        const uint64_t bits = d.Next();
        return Canonical(sign, exponent, a.significand ^ (bits >> d.Between(0, 63)));
      }
      return Canonical(sign, exponent, a.significand + static_cast<uint64_t>(d.Between(-2, 2)));
    }
    case 3:  // a set distance below a, most often around the width of the significand
      return Drawn(d, sign, ea - (d.Below(2) ? d.Between(60, 68) : d.Between(0, 140)));
    case 4: {  // a product or a quotient at the edge of the range
      const bool product = op == Operation::kMultiply;
      const int32_t target =
          d.Below(2) ? d.Between(-70, 3) : d.Between(int32_t{kTop} - 3, kTop + 1);
      // The result's exponent is near ea + eb - kOne for a product, ea - eb + kOne for a quotient.
      const int32_t eb = product ? target - ea + kOne : ea + kOne - target;
      if (eb < 0 || eb > static_cast<int32_t>(kTop)) return AnyExtended(d);
      return Drawn(d, sign, eb);
    }
    case 5:
      return Special(d);
    case 6:
      return a;
    default:
      return Drawn(d, sign, ea + d.Between(-3, 3));
  }
}

inline Value Word(Operation op, Draws& d) {
  const auto w = [](uint64_t v) { return Value{0, v}; };
  switch (op) {
    case Operation::kFromInteger:
      switch (d.Below(5)) {
        case 0:
          return w(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(d.Next()))));
        case 1:
          return w(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(d.Next()))));
        case 2:
          return w(static_cast<uint32_t>(d.Next()));
        case 3:  // powers of two and their neighbours, to the ends of the 64-bit range
        {
          const uint64_t power = uint64_t{1} << d.Below(64);
          return w(power + static_cast<uint64_t>(d.Between(-1, 1)));
        }
        default:
          return w(d.Next());
      }
    case Operation::kFromSingle:
      if (d.Below(4) == 0) {  // zeros, subnormals, infinities and NaNs
        const uint32_t exponent = d.Below(2) ? 0 : 0xFF;
        return w((static_cast<uint32_t>(d.Next()) & 0x807FFFFF) | (exponent << 23));
      }
      return w(static_cast<uint32_t>(d.Next()));
    default:  // kFromDouble
      if (d.Below(4) == 0) {
        const uint64_t exponent = d.Below(2) ? 0 : 0x7FF;
        return w((d.Next() & 0x800FFFFFFFFFFFFFu) | (exponent << 52));
      }
      return w(d.Next());
  }
}

// A value near a rounding's decision: for an integer rounding (unit 2^0) or a single (unit 2^-23
// relative), one of a tie, just off one, or a random fraction.
inline Value NearTie(Draws& d, int32_t exponent, int keptBits) {
  const uint32_t sign = d.Below(2);
  if (keptBits <= 0 || keptBits >= 64) return Canonical(sign, exponent, d.Next());
  const uint64_t unit = uint64_t{1} << (64 - keptBits);
  uint64_t m = d.Next() & ~(unit - 1);
  switch (d.Below(4)) {
    case 0:
      m |= unit >> 1;  // a tie
      break;
    case 1:
      m |= (unit >> 1) + static_cast<uint64_t>(d.Below(2) ? 1 : -1);  // just off one
      break;
    case 2:
      m |= unit - 1;  // all ones below: a carry
      break;
    default:
      m |= d.Next() & (unit - 1);
  }
  return Canonical(sign, exponent, m);
}

// An odd integer of `bits` bits, and the same as a normalized significand.
inline uint64_t OddInteger(Draws& d, int bits) {
  return ((d.Next() >> (64 - bits)) | 1 | (uint64_t{1} << (bits - 1)));
}
inline int BitLength(uint64_t v) {
  return 64 - __builtin_clzll(v);
}

// Products and quotients whose exact value is an odd integer x (times a power of two) with the
// exponent of its top bit at `target`: at the bottom of the range every one of them meets the
// subnormal rounding, and one in a few is a tie there; a product of 65 bits in the normal range
// is a tie every time.
inline Operands ExactResult(Operation op, Draws& d) {
  const uint32_t sa = d.Below(2), sb = d.Below(2);
  const bool bottom = op == Operation::kDivide || d.Below(2);
  int lx, ly;
  if (bottom) {
    lx = d.Between(1, 32);
    ly = d.Between(1, 32);
  } else {
    lx = d.Between(24, 42);
    ly = 65 - lx + d.Between(-1, 1);
  }
  const uint64_t x = OddInteger(d, lx), y = OddInteger(d, ly);
  const auto normal = [](uint64_t v) { return v << __builtin_clzll(v); };
  const int lp = lx + ly - 1;  // the product's length, or one short of it
  // The tie on the subnormals' grid lies where the result keeps lp - 1 bits: target lp - 64.
  const int32_t target = !bottom      ? kOne + d.Between(-70, 70)
                         : d.Below(2) ? lp - 64 + d.Between(-2, 2)
                                      : d.Between(-66, 2);
  if (op == Operation::kMultiply) {
    // a = x 2^(ea - 16382 - lx) and b likewise, so the product's top bit is at target when
    // ea + eb = target + 16382 + lx + ly - lp.
    const int32_t sum = target + 16382 + lx + ly - lp;
    const int32_t ea =
        d.Between(std::max(1, sum - int32_t{kTop} + 1), std::min(int32_t{kTop} - 1, sum - 1));
    return {Canonical(sa, ea, normal(x)), Canonical(sb, sum - ea, normal(y))};
  }
  // a = x y and b = y, so the quotient is x; a = p 2^(ea - 16382 - length(p)) puts x's top bit
  // at target when ea - eb is the shift below.
  const uint64_t p = x * y;
  const int32_t shift = target - (lx - 1) + BitLength(p) - ly - kOne;  // ea - eb
  const int32_t eb =
      d.Between(std::max(1, 1 - shift), std::min(int32_t{kTop} - 1, int32_t{kTop} - 1 - shift));
  return {Canonical(sa, eb + shift, normal(p)), Canonical(sb, eb, normal(y))};
}

// A sum or difference with a power of two, or all ones, whose partner lies far enough below
// that only its first bits and a sticky bit count; with a difference the result drops into the
// binade below, where that sticky bit decides the rounding.
inline Operands BesideAPowerOfTwo(Draws& d) {
  const int32_t ea = kOne + d.Between(-70, 70);
  const uint64_t ma = d.Below(4) ? kIntegerBit : ~uint64_t{0};
  uint64_t mb;
  switch (d.Below(3)) {
    case 0:
      mb = kIntegerBit + d.Below(4);
      break;
    case 1:
      mb = ~uint64_t{0} - d.Below(4);
      break;
    default:
      mb = Significand(d);
  }
  const int32_t distance = d.Below(2) ? d.Between(63, 67) : d.Between(60, 130);
  const uint32_t sa = d.Below(2), sb = d.Below(2);
  return {Canonical(sa, ea, ma), Canonical(sb, ea - distance, mb)};
}

inline Operands MakeOperands(Operation op, Draws& d) {
  Operands o;
  if (OperandKind(op) == Kind::kWord) {
    o.a = Word(op, d);
    return o;
  }
  if ((op == Operation::kMultiply || op == Operation::kDivide) && d.Below(6) == 0) {
    return ExactResult(op, d);
  }
  if ((op == Operation::kAdd || op == Operation::kSubtract) && d.Below(8) == 0) {
    return BesideAPowerOfTwo(d);
  }
  if (d.Below(3) == 0) {
    o.a = AnyExtended(d);
  } else if (op == Operation::kToSingle) {
    // Around the singles' range, subnormal singles included.
    const int32_t e = kOne + d.Between(-152, 129);
    const int32_t kept = e >= kOne - 126 ? 24 : 24 - (kOne - 126 - e);
    o.a = NearTie(d, e, kept);
  } else if (op == Operation::kNearestInteger || op == Operation::kFloor ||
             op == Operation::kNearestInt32) {
    const int32_t e = kOne + d.Between(-3, op == Operation::kNearestInt32 ? 33 : 66);
    o.a = NearTie(d, e, e - kOne + 1);
  } else {
    const uint32_t sign = d.Below(2);
    o.a = Drawn(d, sign, kOne + d.Between(-70, 70));
  }
  if (IsBinary(op)) o.b = Partner(op, o.a, d);
  return o;
}

// Every case of one operation, in order, handed to `visit(operands, result)`.
template <typename Backend, typename Visit>
void Replay(Operation op, int count, Visit&& visit) {
  Draws draws(kReplaySeed ^ (static_cast<uint64_t>(op) << 48));
  for (int i = 0; i < count; ++i) {
    const Operands o = MakeOperands(op, draws);
    visit(o, Evaluate<Backend>(op, o));
  }
}

template <typename Backend>
uint64_t ReplayDigest(Operation op, int count) {
  Crc64 crc;
  Replay<Backend>(op, count, [&](const Operands&, const Value& result) { crc.Add(result); });
  return crc.Digest();
}

// --- the edge table's notation ---------------------------------------------------------------
// An extended value as "SEXP SIGNIFICAND" in hex ("3fff 8000000000000000" is 1); a word in hex
// (a single's or a double's bits, a comparison's code, an int32's bits), an integer operand in
// decimal.
inline std::string Format(Operation op, const Value& v, bool result) {
  char text[40];
  const Kind kind = result ? ResultKind(op) : OperandKind(op);
  if (kind == Kind::kExtended) {
    std::snprintf(text, sizeof text, "%04x %016llx", v.signExponent,
                  static_cast<unsigned long long>(v.significand));
  } else if (!result && op == Operation::kFromInteger) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v.significand));
  } else {
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v.significand));
  }
  return text;
}
inline bool Parse(Operation op, std::string_view text, bool result, Value& v) {
  const std::string s(text);
  const Kind kind = result ? ResultKind(op) : OperandKind(op);
  unsigned se = 0;
  unsigned long long m = 0;
  long long i = 0;
  int used = 0;
  if (kind == Kind::kExtended) {
    if (std::sscanf(s.c_str(), "%4x %16llx%n", &se, &m, &used) != 2) return false;
    v = {static_cast<uint16_t>(se), m};
  } else if (!result && op == Operation::kFromInteger) {
    if (std::sscanf(s.c_str(), "%lld%n", &i, &used) != 1) return false;
    v = {0, static_cast<uint64_t>(i)};
  } else {
    if (std::sscanf(s.c_str(), "%llx%n", &m, &used) != 1) return false;
    v = {0, m};
  }
  return used == static_cast<int>(s.size());
}

struct RecordedDigest {
  const char* operation;
  int cases;
  uint64_t crc;
};
struct RecordedEdge {
  const char* operation;
  const char* a;
  const char* b;  // empty for one operand
  const char* result;
  const char* why;
};

}  // namespace cascadium::x87
