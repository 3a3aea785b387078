// SPDX-License-Identifier: MIT
// The software extended format against the real x87: the replay's digests as recorded on the
// hardware, every replayed case against the hardware itself where the processor has an x87, the
// hand-picked edge cases with their recorded bit patterns, and the wide integer steps beneath.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/soft_extended.h"
#include "tests/x87_recorded.h"
#include "tests/x87_replay.h"

namespace cascadium::x87 {
namespace {

#if defined(CASCADIUM_X87_HARDWARE)
std::string Describe(Operation op, const Operands& o) {
  std::string text = std::string(NameOf(op)) + " " + Format(op, o.a, false);
  if (IsBinary(op)) text += ", " + Format(op, o.b, false);
  return text;
}
#endif

}  // namespace

void PrintTo(Operation op, std::ostream* out) {
  *out << NameOf(op);
}

namespace {

TEST(Crc64, IsTheOneXzComputes) {
  Crc64 crc;
  crc.Add("123456789", 9);
  EXPECT_EQ(crc.Digest(), 0x995DC9BBDF1939FAu);
}

const RecordedDigest* RecordedFor(Operation op) {
  for (const RecordedDigest& digest : kRecordedDigests) {
    if (std::string(digest.operation) == NameOf(op)) return &digest;
  }
  return nullptr;
}

class X87Replay : public testing::TestWithParam<Operation> {};

// On every host: the software results hash to what the x87 gave.
TEST_P(X87Replay, DigestIsTheRecordedOne) {
  const Operation op = GetParam();
  const RecordedDigest* recorded = RecordedFor(op);
  ASSERT_NE(recorded, nullptr) << NameOf(op) << " was never recorded";
  ASSERT_EQ(recorded->cases, kCasesPerOperation) << "the recording is of another replay";
  EXPECT_EQ(ReplayDigest<SoftBackend>(op, kCasesPerOperation), recorded->crc)
      << "the software results of " << NameOf(op) << " differ from the x87's";
}

// Where there is an x87: case by case against it, naming the cases that differ, and the
// hardware's own digest against the recording, so a stale recording shows.
TEST_P(X87Replay, EveryCaseIsTheHardwares) {
#if defined(CASCADIUM_X87_HARDWARE)
  ASSERT_TRUE(X87InDefaultState());
  const Operation op = GetParam();
  std::vector<Value> hardware;
  hardware.reserve(kCasesPerOperation);
  Crc64 crc;
  Replay<HardwareBackend>(op, kCasesPerOperation, [&](const Operands&, const Value& result) {
    hardware.push_back(result);
    crc.Add(result);
  });
  const RecordedDigest* recorded = RecordedFor(op);
  ASSERT_NE(recorded, nullptr);
  EXPECT_EQ(crc.Digest(), recorded->crc) << "the recording is stale: record it again";
  int differences = 0;
  size_t i = 0;
  Replay<SoftBackend>(op, kCasesPerOperation, [&](const Operands& o, const Value& result) {
    const Value& expected = hardware[i++];
    if (result == expected) return;
    if (++differences <= 10) {
      ADD_FAILURE() << Describe(op, o) << ": x87 " << Format(op, expected, true) << ", software "
                    << Format(op, result, true);
    }
  });
  EXPECT_EQ(differences, 0) << "of " << kCasesPerOperation << " cases differ";
#else
  GTEST_SKIP() << "this processor has no x87; the digests stand for it";
#endif
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, X87Replay, testing::ValuesIn(kOperations),
                         [](const testing::TestParamInfo<Operation>& info) {
                           std::string name;
                           for (const char* c = NameOf(info.param); *c != 0; ++c) {
                             if (*c != '-') name += *c;
                           }
                           return name;
                         });

// Every recorded edge case, by its recorded bit pattern; against the x87 too where there is one.
TEST(X87Edges, EachGivesTheRecordedResult) {
  for (const RecordedEdge& edge : kRecordedEdges) {
    SCOPED_TRACE(std::string(edge.operation) + " " + edge.a + " " + edge.b + ": " + edge.why);
    Operation op;
    Operands o;
    Value expected;
    ASSERT_TRUE(OperationNamed(edge.operation, op));
    ASSERT_TRUE(Parse(op, edge.a, false, o.a));
    if (IsBinary(op)) {
      ASSERT_TRUE(Parse(op, edge.b, false, o.b));
    }
    ASSERT_TRUE(Parse(op, edge.result, true, expected)) << "not recorded";
    EXPECT_EQ(Format(op, Evaluate<SoftBackend>(op, o), true), edge.result);
#if defined(CASCADIUM_X87_HARDWARE)
    EXPECT_EQ(Format(op, Evaluate<HardwareBackend>(op, o), true), edge.result)
        << "the recording is stale: record it again";
#endif
  }
}

// The format's limits are the x87's long double's, bit for bit.
TEST(SoftExtendedLimits, AreTheX87s) {
#if defined(CASCADIUM_X87_HARDWARE)
  using Soft = std::numeric_limits<SoftExtended>;
  using Hard = std::numeric_limits<long double>;
  const auto same = [](SoftExtended soft, long double hard) {
    return SoftBackend::Store(soft) == HardwareBackend::Store(hard);
  };
  EXPECT_TRUE(same(Soft::min(), Hard::min()));
  EXPECT_TRUE(same(Soft::max(), Hard::max()));
  EXPECT_TRUE(same(Soft::lowest(), Hard::lowest()));
  EXPECT_TRUE(same(Soft::epsilon(), Hard::epsilon()));
  EXPECT_TRUE(same(Soft::round_error(), Hard::round_error()));
  EXPECT_TRUE(same(Soft::infinity(), Hard::infinity()));
  EXPECT_TRUE(same(Soft::quiet_NaN(), Hard::quiet_NaN()));
  EXPECT_TRUE(same(Soft::signaling_NaN(), Hard::signaling_NaN()));
  EXPECT_TRUE(same(Soft::denorm_min(), Hard::denorm_min()));
  EXPECT_EQ(Soft::digits, Hard::digits);
  EXPECT_EQ(Soft::digits10, Hard::digits10);
  EXPECT_EQ(Soft::max_digits10, Hard::max_digits10);
  EXPECT_EQ(Soft::min_exponent, Hard::min_exponent);
  EXPECT_EQ(Soft::min_exponent10, Hard::min_exponent10);
  EXPECT_EQ(Soft::max_exponent, Hard::max_exponent);
  EXPECT_EQ(Soft::max_exponent10, Hard::max_exponent10);
  EXPECT_EQ(Soft::tinyness_before, Hard::tinyness_before);
#else
  GTEST_SKIP() << "this processor has no x87 to compare with";
#endif
}

// The 128-bit steps: the portable forms against the processor's own instructions where it has
// them, and everywhere against each other, a product divided by a factor giving the other.
std::vector<uint64_t> WideOperands() {
  std::vector<uint64_t> words = {0,
                                 1,
                                 2,
                                 0xFFFFFFFFu,
                                 0x100000000u,
                                 ~uint64_t{0},
                                 ~uint64_t{0} - 1,
                                 uint64_t{1} << 63,
                                 (uint64_t{1} << 63) + 1,
                                 0xFFFFFFFF00000000u,
                                 0x00000000FFFFFFFFu,
                                 0x8000000080000000u};
  Draws draws(7);
  for (int i = 0; i < 4000; ++i) words.push_back(draws.Next() >> draws.Below(64));
  return words;
}

TEST(WideArithmetic, PortableMultiplyIsTheProduct) {
  const std::vector<uint64_t> words = WideOperands();
  for (size_t i = 0; i < words.size(); ++i) {
    const uint64_t a = words[i], b = words[(i * 7 + 3) % words.size()];
    const soft_extended::Wide p = soft_extended::MultiplyWidePortable(a, b);
#if defined(CASCADIUM_SOFT_EXTENDED_WIDE_MULTIPLY)
    const soft_extended::Wide native = soft_extended::MultiplyWide(a, b);
    ASSERT_EQ(p.hi, native.hi) << a << " x " << b;
    ASSERT_EQ(p.lo, native.lo) << a << " x " << b;
#endif
    ASSERT_EQ(p.lo, a * b) << a << " x " << b;
    // Dividing the product by the larger factor, once it is normalized, gives the other back.
    const uint64_t v = a | (uint64_t{1} << 63);
    const soft_extended::Wide q = soft_extended::MultiplyWidePortable(v, b);
    uint64_t remainder;
    ASSERT_EQ(soft_extended::DivideWidePortable(q.hi, q.lo, v, remainder), b) << v << " x " << b;
    ASSERT_EQ(remainder, 0u);
  }
}

TEST(WideArithmetic, PortableDivideIsTheQuotient) {
  const std::vector<uint64_t> words = WideOperands();
  for (size_t i = 0; i < words.size(); ++i) {
    const uint64_t v = words[i] | (uint64_t{1} << 63);
    const uint64_t hi = words[(i * 5 + 1) % words.size()] % v,
                   lo = words[(i * 11 + 2) % words.size()];
    uint64_t remainder;
    const uint64_t q = soft_extended::DivideWidePortable(hi, lo, v, remainder);
#if defined(CASCADIUM_SOFT_EXTENDED_WIDE_DIVIDE)
    uint64_t nativeRemainder;
    ASSERT_EQ(q, soft_extended::DivideWide(hi, lo, v, nativeRemainder))
        << hi << ":" << lo << " / " << v;
    ASSERT_EQ(remainder, nativeRemainder);
#endif
    // q * v + remainder is the dividend, and the remainder below the divisor.
    const soft_extended::Wide back = soft_extended::MultiplyWidePortable(q, v);
    const uint64_t low = back.lo + remainder;
    ASSERT_EQ(low, lo) << hi << ":" << lo << " / " << v;
    ASSERT_EQ(back.hi + (low < back.lo), hi) << hi << ":" << lo << " / " << v;
    ASSERT_LT(remainder, v);
  }
}

}  // namespace
}  // namespace cascadium::x87
