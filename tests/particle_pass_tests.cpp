// SPDX-License-Identifier: MIT
// The fast particle pass against its straightforward twin, DepositParticle then AdvanceParticle
// for each particle in turn, and the fast arithmetic forms against the extended ones they stand
// in for: the same bytes, the same particle bits, the same random state.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "flow/deposit.h"
#include "flow/kernel.h"
#include "flow/particle_arithmetic.h"
#include "flow/spout.h"
#include "platform/bit_cast.h"
#include "tests/edition_names.h"

namespace cascadium {
namespace {

// Everything one pass touches, seeded as start-up seeds it.
struct PassWorld {
  explicit PassWorld(const EditionProfile& edition, double seed) : profile(edition) {
    SeedRandom(random, seed);
    SeedParticles(particles, random, profile);
    InitFlowBuffer(flow, bytes);
    BuildLookupTables(tables, random, profile);
  }
  // The fast pass.
  void Pass(int count, int64_t frame, bool smooth) {
    RunParticlePass(particles, {count, frame, smooth}, tables, bytes, random, profile);
  }
  // The twin: one particle deposited and moved after another.
  void TwinPass(int count, int64_t frame, bool smooth) {
    for (int i = 1; i <= count; ++i) {
      Particle& particle = ParticleAt(particles, i);
      DepositParticle(particle, ShimmerIndex(frame), smooth, tables, bytes);
      AdvanceParticle(particle, random, profile);
    }
  }
  // Lets the buffer evolve between frames as in a run, so blends meet every kind of byte.
  void Blur() { FourNeighbourPassReference(flow.bytes.data(), tables.decay.data()); }

  EditionProfile profile;
  RandomSource random;
  ParticleSet particles;
  FlowBuffer flow;
  ByteAccess bytes;
  LookupTables tables;
};

// The first way two worlds differ, or an empty text.
std::string FirstDifference(const PassWorld& expected, const PassWorld& actual) {
  if (expected.random.state != actual.random.state) {
    return "random state " + std::to_string(expected.random.state) + " vs " +
           std::to_string(actual.random.state);
  }
  for (int i = 0; i < kMaxParticleCapacity; ++i) {
    const Particle& e = expected.particles.records[i];
    const Particle& a = actual.particles.records[i];
    const float ef[] = {e.x, e.y, e.dx, e.dy};
    const float af[] = {a.x, a.y, a.dx, a.dy};
    for (int f = 0; f < 4; ++f) {
      if (bit_cast<uint32_t>(ef[f]) != bit_cast<uint32_t>(af[f])) {
        return "particle " + std::to_string(i + 1) + " field " + "xy"[f % 2] +
               (f < 2 ? "" : " velocity") + ": " + std::to_string(ef[f]) + " vs " +
               std::to_string(af[f]);
      }
    }
  }
  for (int i = 0; i < kFlowBufferBytes; ++i) {
    if (expected.flow.bytes[i] != actual.flow.bytes[i]) {
      return "buffer byte " + std::to_string(i) + ": " + std::to_string(expected.flow.bytes[i]) +
             " vs " + std::to_string(actual.flow.bytes[i]);
    }
  }
  return "";
}

EditionProfile DivisorThree() {
  EditionProfile profile = kEdition14;
  profile.gravityDivisor = 3.0f;  // no power of two: the pass must divide, particle by particle
  return profile;
}
const EditionProfile kDivisorThree = DivisorThree();

EditionProfile DivisorSixteen() {
  EditionProfile profile = kEdition14;
  profile.gravityDivisor = 16.0f;  // a power of two, but beyond what the pass's fixed point holds
  return profile;
}
const EditionProfile kDivisorSixteen = DivisorSixteen();

EditionProfile DivisorTwo() {
  EditionProfile profile = kEdition13;
  // A power of two the fixed point holds, but no edition's (1 and 8 have passes of their own).
  profile.gravityDivisor = 2.0f;
  return profile;
}
const EditionProfile kDivisorTwo = DivisorTwo();

// --- whole runs ------------------------------------------------------------------------------

struct RunCase {
  const char* name;
  const EditionProfile* profile;
  bool smooth;
  int count;  // 0: the edition's start value; -1: its capacity
};
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

int CountFor(const RunCase& c) {
  if (c.count == 0) return c.profile->initialActive;
  if (c.count < 0) return c.profile->particleCapacity;
  return c.count;
}

class ParticlePassTwin : public ::testing::TestWithParam<RunCase> {};
TEST_P(ParticlePassTwin, EveryFrameLeavesWhatTheTwinLeaves) {
  const RunCase& c = GetParam();
  const int count = CountFor(c);
  for (double seed : {36000.0, 123.45}) {
    PassWorld fast(*c.profile, seed);
    PassWorld twin(*c.profile, seed);
    // From the very first frame, where the first population still lies anywhere in the field
    // (some left of x = 1 or above y = 1), through a few cycles of falling and respawning.
    for (int64_t frame = 1; frame <= 240; ++frame) {
      fast.Pass(count, frame, c.smooth);
      twin.TwinPass(count, frame, c.smooth);
      ASSERT_EQ(FirstDifference(twin, fast), "") << "seed " << seed << ", frame " << frame;
      fast.Blur();
      twin.Blur();
    }
  }
}
INSTANTIATE_TEST_SUITE_P(
    Editions, ParticlePassTwin,
    ::testing::Values(RunCase{"Plain14", &kEdition14, false, 0},
                      RunCase{"Smooth14", &kEdition14, true, 0},
                      RunCase{"Plain14All", &kEdition14, false, -1},
                      RunCase{"Smooth14All", &kEdition14, true, -1},
                      RunCase{"Smooth14Fifty", &kEdition14, true, 50},
                      RunCase{"Plain13", &kEdition13, false, 0},
                      RunCase{"Plain13All", &kEdition13, false, -1},
                      RunCase{"Smooth13", &kEdition13, true, 0},
                      RunCase{"Plain12", &kEdition12, false, 0},
                      RunCase{"Smooth12", &kEdition12, true, 0},
                      RunCase{"PlainEarly", &kEditionEarly, false, -1},
                      RunCase{"SmoothEarly", &kEditionEarly, true, 0},
                      RunCase{"DivisorNotAPowerOfTwo", &kDivisorThree, true, 0},
                      RunCase{"DivisorSixteen", &kDivisorSixteen, false, 0},
                      RunCase{"DivisorTwo", &kDivisorTwo, false, 0},
                      RunCase{"DivisorTwoSmooth", &kDivisorTwo, true, 0}),
    [](const auto& info) { return info.param.name; });

// --- particles placed on purpose -------------------------------------------------------------

struct PlacedParticle {
  const char* why;
  Particle particle;
};

const PlacedParticle kPlaced[] = {
    {"halfway between columns, to the even one", {0.5f, 20.0f, -0.3f, 0.1f}},
    {"halfway between columns", {1.5f, 20.0f, -0.3f, 0.1f}},
    {"halfway between columns", {2.5f, 20.0f, -0.3f, 0.1f}},
    {"halfway between rows", {30.0f, 0.5f, -0.3f, 0.1f}},
    {"halfway between rows", {30.0f, 1.5f, -0.3f, 0.1f}},
    {"just below a half", {30.4999981f, 40.4999962f, -0.3f, 0.2f}},
    {"just above a half", {30.5000038f, 40.5000038f, -0.3f, 0.2f}},
    {"fractions finer than 2^-23", {0.375f, 0.0625f, -0.3f, 0.01f}},
    {"tiny x", {4.0e-6f, 80.0f, -0.2f, 0.5f}},
    {"tiny y", {40.0f, 1.0e-7f, -0.2f, 0.0f}},
    {"whole numbers", {12.0f, 34.0f, -0.25f, 0.75f}},
    {"column 71 wraps into the next row", {69.75f, 60.25f, -0.2f, 0.3f}},
    {"the corner that reaches row 151", {69.9f, 148.0f, -0.2f, 0.0f}},
    {"stops exactly at x = 2", {2.25f, 50.0f, -0.25f, 0.0f}},
    {"stops exactly at y = 148", {30.0f, 147.5f, -0.2f, 0.5f}},
    {"crosses the bottom", {30.0f, 147.9f, -0.2f, 0.5f}},
    {"dy too small for the fixed-point fall", {30.0f, 30.0f, -0.2f, 1.0e-12f}},
    {"dy at the fixed-point threshold", {30.0f, 30.0f, -0.2f, 1.8626451e-9f}},
    {"dy just below it", {30.0f, 30.0f, -0.2f, 1.8626449e-9f}},
    {"negative zero dy", {30.0f, 30.0f, -0.2f, -0.0f}},
    {"dy too large for the fixed-point fall", {30.0f, 5.0f, -0.2f, 5000.0f}},
    {"stacked on the pixel before", {30.0f, 30.0f, -0.2f, 0.0f}},
    {"stacked again", {30.25f, 30.25f, -0.2f, 0.0f}},
    {"moving right, out of the left-drifting field", {68.5f, 10.5f, 0.75f, 0.0f}},
};

struct PlacedCase {
  const char* name;
  const EditionProfile* profile;
  bool smooth;
};
void PrintTo(const PlacedCase& c, std::ostream* out) { *out << c.name; }

class PlacedParticles : public ::testing::TestWithParam<PlacedCase> {};
TEST_P(PlacedParticles, EachMatchesTheTwin) {
  const PlacedCase& c = GetParam();
  PassWorld fast(*c.profile, 5000.0);
  int n = 0;
  for (const PlacedParticle& placed : kPlaced) ParticleAt(fast.particles, ++n) = placed.particle;
  // A buffer with every kind of byte under the blends.
  for (int i = kFlowHeaderBytes; i < kFlowBufferBytes; ++i) {
    fast.flow.bytes[i] = static_cast<uint8_t>(i * 37);
  }
  PassWorld twin = fast;
  SelectByteBlock(twin.bytes, AsByteBlock(twin.flow));
  for (int64_t frame = 1; frame <= 3; ++frame) {
    fast.Pass(n, frame, c.smooth);
    twin.TwinPass(n, frame, c.smooth);
    ASSERT_EQ(FirstDifference(twin, fast), "") << "frame " << frame;
  }
}
INSTANTIATE_TEST_SUITE_P(
    Editions, PlacedParticles,
    ::testing::Values(PlacedCase{"Plain14", &kEdition14, false},
                      PlacedCase{"Smooth14", &kEdition14, true},
                      PlacedCase{"Plain13", &kEdition13, false},
                      PlacedCase{"Smooth13", &kEdition13, true},
                      PlacedCase{"Plain12", &kEdition12, false},
                      PlacedCase{"SmoothEarly", &kEditionEarly, true}),
    [](const auto& info) { return info.param.name; });

// --- the arithmetic ----------------------------------------------------------------------------

// Halves and whole numbers over a range with their neighbouring singles, where rounding to
// even decides, and plain random singles.
std::vector<float> RoundingProbes(float low, float high, int randomCount) {
  std::vector<float> probes;
  for (float v = low; v < high; v += 0.5f) {
    for (float p : {std::nextafter(v, -1e9f), v, std::nextafter(v, 1e9f)}) {
      if (p >= low && p < high) probes.push_back(p);
    }
  }
  std::mt19937 random(11);
  std::uniform_real_distribution<float> uniform(low, high);
  for (int i = 0; i < randomCount; ++i) probes.push_back(uniform(random));
  return probes;
}

// The portable forms are tested on every host whose arithmetic they suit, x86 included, beside
// the forms the host itself uses.
#if FLT_EVAL_METHOD == 0
constexpr bool kPortableForms = true;
#else
constexpr bool kPortableForms = false;
#endif

TEST(FastArithmetic, DepositRowRoundsAsTheExtendedForm) {
  std::vector<float> ys = RoundingProbes(-2.0f, 152.0f, 20000);
  // Beyond the tables: halves up to where singles are whole, and the ends of the 32-bit range.
  for (float y : {4194303.5f, 4194304.5f, 8388607.5f, 8388608.0f, 16777215.0f, -2147483648.0f,
                  2147483520.0f, -0.0f, -0.5f, -1.5f}) {
    ys.push_back(y);
  }
  for (float y : ys) {
    const int32_t twin = DepositRow(y);
    ASSERT_EQ(DepositRowFast(y), twin) << y;
    ASSERT_EQ(DepositRowIndex(y), twin) << y;
    if (kPortableForms) {
      ASSERT_EQ(DepositRowPortable(y), twin) << y;
    }
  }
}

// The rounding by addition holds up to 2^22 either way: the halves and their neighbours at the
// ends of that range, where singles are spaced a half apart, and everything the tables take.
TEST(FastArithmetic, DepositRowByAdditionRoundsAsTheExtendedForm) {
  std::vector<float> ys = RoundingProbes(-2.0f, 152.0f, 20000);
  for (float end : {4194304.0f, 4194303.5f, 4194303.0f, 4194302.5f, 2097151.5f, 2097152.5f}) {
    for (float y : {end, -end, std::nextafter(end, 0.0f), -std::nextafter(end, 0.0f)}) {
      ys.push_back(y);
    }
  }
  for (float y : {-0.0f, 0.0f, -0.5f, 0.5f, 1e-30f, -1e-30f, 0.49999997f, 0.50000006f}) {
    ys.push_back(y);
  }
  for (float y : ys) {
    ASSERT_EQ(static_cast<int32_t>(DepositRowNear(y)), DepositRow(y)) << y;
  }
}

// The offset by one addition, for every row offset a table can hold at its ends and in between
// and the xs a deposit can take and beyond, against the extended sum's rounding.
TEST(FastArithmetic, DepositOffsetByAdditionRoundsAsTheExtendedForm) {
  std::vector<float> xs = RoundingProbes(-1.0f, 72.0f, 20000);
  for (float x : {std::numeric_limits<float>::denorm_min(), 1e-30f, 1e-10f, 2.9802322e-8f,
                  0.49999997f, 0.50000006f, 0.25f, 0.24999999f, -0.49999997f, -0.5f, -0.0f,
                  4194303.5f, 8388607.5f, 16777215.0f, -16777215.0f}) {
    xs.push_back(x);
  }
  for (int16_t rowOffset : {int16_t{77}, int16_t{78}, int16_t{149}, int16_t{10733},
                            int16_t{10949}, int16_t{0}, int16_t{-7}, int16_t{32767},
                            int16_t{-32768}}) {
    const double rounding = RoundingRowOffset(rowOffset);
    for (float x : xs) {
      ASSERT_EQ(static_cast<int32_t>(DepositOffsetNear(rounding, x)), DepositOffset(rowOffset, x))
          << rowOffset << " + " << x;
    }
  }
}

TEST(FastArithmetic, DepositOffsetRoundsAsTheExtendedForm) {
  std::vector<float> xs = RoundingProbes(-1.0f, 72.0f, 20000);
  // Singles below 1, where a double sum is inexact: the smallest, and just off 0.5.
  for (float x : {std::numeric_limits<float>::denorm_min(), 1e-30f, 1e-10f, 2.9802322e-8f,
                  0.49999997f, 0.50000006f, 0.25f, 0.24999999f, -0.49999997f, -0.5f}) {
    xs.push_back(x);
  }
  for (int16_t rowOffset : {int16_t{77}, int16_t{78}, int16_t{149}, int16_t{10733},
                            int16_t{10949}, int16_t{0}, int16_t{-7}, int16_t{32767}}) {
    for (float x : xs) {
      const int32_t twin = DepositOffset(rowOffset, x);
      ASSERT_EQ(DepositOffsetFast(rowOffset, x), twin) << rowOffset << " + " << x;
      ASSERT_EQ(DepositOffsetWide(rowOffset, x), twin) << rowOffset << " + " << x;
      if (kPortableForms) {
        ASSERT_EQ(DepositOffsetPortable(rowOffset, x), twin) << rowOffset << " + " << x;
      }
    }
  }
}

// The spout's fast forms against their twins, on every draw with every edition's constants:
// all 2^24 of them where the twin is the x87's own arithmetic, a stride of them under the far
// slower software type. The fast forms are plain double arithmetic, alike on every host.
class SpoutForms : public ::testing::TestWithParam<const EditionProfile*> {};
TEST_P(SpoutForms, EveryDrawGivesTheTwinsSingle) {
  const EditionProfile& profile = *GetParam();
  const uint32_t stride = std::is_same_v<Extended, long double> ? 1 : 97;
  auto same = [](float a, float b) {
    return bit_cast<uint32_t>(a) == bit_cast<uint32_t>(b);
  };
  for (uint32_t k = 0; k < (1u << 24); k += stride) {
    // The draw NextRandom gives when it leaves the state at k; it leaves every k in turn.
    const float u = static_cast<float>(k) * (1.0f / 16777216.0f);
    ASSERT_TRUE(same(ScaledDrawPlusFast(u, 5.0f, profile.spoutX),
                     ScaledDrawPlus(u, 5.0f, profile.spoutX)))
        << k;
    ASSERT_TRUE(same(ScaledDrawPlusFast(u, 5.0f, 5.0f), ScaledDrawPlus(u, 5.0f, 5.0f))) << k;
    ASSERT_TRUE(same(StartDxFast(u, profile.startDx), StartDx(u, profile))) << k;
    ASSERT_TRUE(same(DrawOverFast(u, profile.startDyDivisor), DrawOver(u, profile.startDyDivisor)))
        << k;
  }
}

// The whole respawn: the same particle and the same random state after it.
TEST_P(SpoutForms, FastRespawnPlacesAsTheRecipe) {
  const EditionProfile& profile = *GetParam();
  std::mt19937 states(41);
  for (int i = 0; i < 20000; ++i) {
    RandomSource fast{static_cast<uint32_t>(states() & 0xFFFFFFu)};
    RandomSource plain = fast;
    Particle a;
    Particle b;
    PlaceAtSpoutFast(a, fast, profile);
    PlaceAtSpout(b, plain, profile);
    ASSERT_EQ(fast.state, plain.state);
    for (auto [x, y] : {std::pair{a.x, b.x}, {a.y, b.y}, {a.dx, b.dx}, {a.dy, b.dy}}) {
      ASSERT_EQ(bit_cast<uint32_t>(x), bit_cast<uint32_t>(y)) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEdition, SpoutForms,
                         ::testing::ValuesIn(AllEditions()),
                         EditionName);

TEST(FastArithmetic, FallFromTheStateIsTheExtendedFall) {
  std::vector<float> dys = {0.0f, -0.0f, 1e-12f, std::numeric_limits<float>::denorm_min()};
  for (float dy : RoundingProbes(0.0f, 8.0f, 5000)) dys.push_back(dy);
  std::mt19937 random(5);
  std::vector<uint32_t> states = {0u, 1u, 2u, 0xFFFFFFu, 0x800000u};
  for (int i = 0; i < 300; ++i) states.push_back(random() & 0xFFFFFFu);
  // The state as it is and as the particle pass carries it, 2^8 times itself.
  const std::pair<float, int> divisorsAndShifts[] = {{8.0f, 0}, {1.0f, 0}, {2.0f, 0}, {0.5f, 0},
                                                     {1024.0f, 0}, {8.0f, 8}, {1.0f, 8},
                                                     {4.0f, 8}, {0.5f, 3}};
  for (auto [divisor, shift] : divisorsAndShifts) {
    const FallSteps steps = MakeFallSteps(divisor, shift);
    ASSERT_TRUE(steps.exact) << divisor << " by " << shift;
    std::vector<float> edges = dys;
    const float smallest = bit_cast<float>(steps.smallestBits);
    const float largest = bit_cast<float>(steps.smallestBits + steps.rangeBits);
    for (float edge : {smallest, largest}) {
      edges.push_back(edge);
      edges.push_back(std::nextafter(edge, 0.0f));
      edges.push_back(std::nextafter(edge, 1e30f));
    }
    for (uint32_t state : states) {
      const float u = static_cast<float>(state) * (1.0f / 16777216.0f);
      for (float dy : edges) {
        ASSERT_EQ(bit_cast<uint32_t>(FallFromState(state << shift, steps, dy)),
                  bit_cast<uint32_t>(Fall(u, divisor, dy)))
            << "state " << state << ", dy " << dy << ", divisor " << divisor << ", shift "
            << shift;
      }
    }
  }
}

// The same single, or NaN for NaN: which NaN an invalid sum makes is the processor's own (ARM's
// default NaN is positive, the x87's and SSE's negative), and no run of the demo makes one.
bool SameSingle(float a, float b) {
  return bit_cast<uint32_t>(a) == bit_cast<uint32_t>(b) || (a != a && b != b);
}

// The move against the two sums and the two tests written out with the extended arithmetic.
TEST(FastArithmetic, MoveIsTheSumsAndTheTwoTests) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> positions = {0.0f, -0.0f, 2.0f, 148.0f, 69.0f, inf, -inf, nan, 1e-40f};
  std::vector<float> velocities = {0.0f, -0.0f, 0.25f, -0.25f, 1e-8f, -1e-8f, inf, -inf, nan};
  std::mt19937 random(23);
  std::uniform_real_distribution<float> field(-10.0f, 160.0f), speed(-1.0f, 1.0f);
  for (int i = 0; i < 60; ++i) positions.push_back(field(random));
  for (int i = 0; i < 20; ++i) velocities.push_back(speed(random));
  // Moves that land exactly on an edge, and one single beside it.
  for (float edge : {2.0f, 148.0f, 69.0f}) {
    positions.push_back(edge - 0.25f);
    positions.push_back(std::nextafter(edge - 0.25f, 0.0f));
  }
  const FieldEdges fields[] = {{148.0f, 2.0f, true}, {148.0f, 69.0f, false}, {60.0f, 2.0f, true}};
  for (const FieldEdges& edges : fields) {
    for (float x : positions) {
      for (float y : positions) {
        for (float dx : velocities) {
          const float dy = velocities[(bit_cast<uint32_t>(x) ^ 7u) % velocities.size()];
          const Particle before{x, y, dx, dy};
          const float nx = Sum(x, dx), ny = Sum(y, dy);
          const bool escaped = edges.escapeLeft ? nx < edges.escapeX : nx > edges.escapeX;
          const bool leaves = ny > edges.bottom || escaped;
          Particle fast = before, portable = before;
          ASSERT_EQ(MovePosition(&fast, edges), leaves) << x << ", " << y << " by " << dx;
          ASSERT_EQ(MovePositionPortable(&portable, edges), leaves) << x << ", " << y;
          for (const Particle* moved : {&fast, &portable}) {
            ASSERT_TRUE(SameSingle(moved->x, nx)) << x << " + " << dx << ": " << moved->x;
            ASSERT_TRUE(SameSingle(moved->y, ny)) << y << " + " << dy << ": " << moved->y;
            ASSERT_TRUE(SameSingle(moved->dx, dx) && SameSingle(moved->dy, dy));
          }
        }
      }
    }
  }
}

// The fall's conversions in integers, as 32-bit ARM makes them, against the conversions.
TEST(FastArithmetic, FallConversionsInIntegersAreTheConversions) {
  for (float divisor : {8.0f, 1.0f, 1024.0f}) {
    const FallSteps steps = MakeFallSteps(divisor);
    const float smallest = bit_cast<float>(steps.smallestBits);
    const float largest =
        std::nextafter(bit_cast<float>(steps.smallestBits + steps.rangeBits), 0.0f);
    std::vector<float> dys = {smallest, largest, std::nextafter(smallest, 1.0f)};
    for (float dy : RoundingProbes(0.0f, 8.0f, 5000)) {
      if (FallIsFixedPoint(dy, steps)) dys.push_back(dy);
    }
    for (float dy : dys) {
      ASSERT_TRUE(FallIsFixedPoint(dy, steps)) << dy;
      ASSERT_EQ(FixedFromSingleBits(dy, steps), static_cast<int64_t>(dy * steps.toFixed)) << dy;
    }
  }
  // Integers of every length, with ties, carries into the exponent and bits far below.
  std::vector<int64_t> wide = {0, 1, (1 << 24) - 1, 1 << 24, (1 << 24) + 1, (1 << 25) + 1,
                               (1 << 25) + 3, (int64_t{1} << 62) + (int64_t{1} << 38),
                               (int64_t{1} << 62) + (int64_t{1} << 38) + 1,
                               (int64_t{1} << 62) + (int64_t{3} << 38),
                               std::numeric_limits<int64_t>::max(),
                               (int64_t{1} << 40) - 1, (int64_t{1} << 40) - (int64_t{1} << 15)};
  std::mt19937_64 random(29);
  for (int i = 0; i < 20000; ++i) {
    const int64_t v = static_cast<int64_t>(random() >> (1 + random() % 63));
    wide.push_back(v);
    // The same length with everything below the kept bits a tie, or a tie and one.
    const int top = v == 0 ? 0 : 63 - __builtin_clzll(static_cast<uint64_t>(v));
    if (top > 24) {
      const int64_t half = int64_t{1} << (top - 24);
      const int64_t tie = (v & ~(2 * half - 1)) | half;
      wide.push_back(tie);
      wide.push_back(tie + 1);
    }
  }
  for (int64_t v : wide) {
    ASSERT_EQ(bit_cast<uint32_t>(SingleFromWideBits(v)),
              bit_cast<uint32_t>(static_cast<float>(v)))
        << v;
  }
}

TEST(FastArithmetic, OnlyAPowerOfTwoDivisorGetsTheFixedPointFall) {
  EXPECT_FALSE(MakeFallSteps(3.0f).exact);
  EXPECT_FALSE(MakeFallSteps(0.0f).exact);
  EXPECT_FALSE(MakeFallSteps(-8.0f).exact);
  EXPECT_FALSE(MakeFallSteps(std::numeric_limits<float>::infinity()).exact);
  EXPECT_TRUE(MakeFallSteps(8.0f).exact);
  // A state carried wider leaves less room: 2^3 is the largest divisor 2^8 times the state
  // takes.
  EXPECT_TRUE(MakeFallSteps(8.0f, 8).exact);
  EXPECT_FALSE(MakeFallSteps(16.0f, 8).exact);
  EXPECT_FALSE(MakeFallSteps(8.0f, 9).exact);
  EXPECT_FALSE(MakeFallSteps(8.0f, -1).exact);
}

TEST(FastArithmetic, ScaledFractionIsTheFractionIn2To23) {
  for (float v : RoundingProbes(1.0f, 200.0f, 20000)) {
    ASSERT_EQ(static_cast<float>(ScaledFraction(v)), Fraction(v) * 8388608.0f) << v;
  }
}

TEST(FastArithmetic, IntegerBlendIsTheExtendedBlend) {
  std::mt19937 random(17);
  constexpr int64_t kOne = int64_t{1} << kWeightBits;
  // Fractions that give ties, the ends, and random multiples of 2^-23.
  std::vector<int64_t> fractions = {0, 1, kOne / 2, kOne / 4, 3 * kOne / 4, kOne - 1, kOne / 8};
  for (int i = 0; i < 12; ++i) fractions.push_back(random() % kOne);
  for (int colour : {0, 5, 243, 246, 250, 255}) {
    for (int b = 0; b < 256; ++b) {
      for (int64_t fx : fractions) {
        for (int64_t fy : fractions) {
          const float x = static_cast<float>(fx) / static_cast<float>(kOne);
          const float y = static_cast<float>(fy) / static_cast<float>(kOne);
          // DepositParticle's four weight pairs, in its order.
          const int64_t weights[] = {fx * fy, (kOne - fx) * fy, (kOne - fy) * fx,
                                     (kOne - fx) * (kOne - fy)};
          const int extended[] = {Blend(colour, b, Extended{x}, Extended{y}),
                                  Blend(colour, b, Complement(x), Extended{y}),
                                  Blend(colour, b, Complement(y), Extended{x}),
                                  Blend(colour, b, Complement(x), Complement(y))};
          for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(BlendExact(colour, b, weights[k]), extended[k])
                << "blend " << k + 1 << ", colour " << colour << ", byte " << b << ", fractions "
                << fx << " and " << fy << " / 2^23";
          }
        }
      }
    }
  }
}

TEST(FastArithmetic, IntegerBlendIsTakenOnlyWhereItIsExact) {
  EXPECT_TRUE(SmoothBlendIsExact(1.0f, 1.0f, 255));
  EXPECT_FALSE(SmoothBlendIsExact(0.99999994f, 30.0f, 250));
  EXPECT_FALSE(SmoothBlendIsExact(30.0f, 0.5f, 250));
  EXPECT_FALSE(SmoothBlendIsExact(30.0f, 30.0f, 256));
  EXPECT_FALSE(SmoothBlendIsExact(30.0f, 30.0f, -1));
  EXPECT_FALSE(SmoothBlendIsExact(8388608.0f, 30.0f, 250));
}

}  // namespace
}  // namespace cascadium
