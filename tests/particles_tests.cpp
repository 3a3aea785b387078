// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "flow/particles.h"
#include "tests/edition_names.h"

namespace cascadium {
namespace {

// Checks how particles are seeded and moved under several edition profiles. Two of the tests copy
// the generator before the call and step the copy by hand with NextRandom, so equal states at the
// end prove how many draws the code took. The others run many draws and hold each result to limits
// from the case or the profile. Seeds are fixed, which makes a failure repeatable.
RandomSource SeededAt(double seed) {
  RandomSource random;
  SeedRandom(random, seed);
  return random;
}

TEST(SeedParticles, InterleavesTheTwoPopulationsRecordByRecord) {
  RandomSource random = SeededAt(36000.0);
  RandomSource draws = random;
  ParticleSet particles;
  SeedParticles(particles, random, kEdition14);
  EXPECT_EQ(particles.capacity, 1000);
  // Products of a draw and a small integer are exact, so these need no extended arithmetic.
  float u1 = NextRandom(draws), u2 = NextRandom(draws);
  // These two values are dropped but must still be drawn: they lie between particle 1's position
  // and particle 501's, and without them u5 and u6 would be the wrong draws.
  NextRandom(draws);
  NextRandom(draws);
  float u5 = NextRandom(draws), u6 = NextRandom(draws);
  EXPECT_EQ(ParticleAt(particles, 1).x, static_cast<float>(u1 * 70.0));
  EXPECT_EQ(ParticleAt(particles, 1).y, static_cast<float>(u2 * 148.0));
  EXPECT_EQ(ParticleAt(particles, 501).x, static_cast<float>(u5 * 5.0 + 60.0));
  EXPECT_EQ(ParticleAt(particles, 501).y, static_cast<float>(u6 * 5.0 + 5.0));
  // Exactly 4000 draws were taken.
  for (int i = 6; i < 4000; ++i) NextRandom(draws);
  EXPECT_EQ(random.state, draws.state);
}

struct PopulationCase {
  const EditionProfile* profile;
  // dxLow is exclusive, dxHigh inclusive and dyHigh exclusive; the lower bound of dy is 0 in every
  // case.
  float dxLow, dxHigh, dyHigh, spoutX;
};
class SeedRanges : public ::testing::TestWithParam<PopulationCase> {};
TEST_P(SeedRanges, BothPopulationsStayInTheirRanges) {
  const PopulationCase& c = GetParam();
  RandomSource random = SeededAt(12345.67);
  ParticleSet particles;
  SeedParticles(particles, random, *c.profile);
  // Indices start at 1, so 1 to half is the first population and half + 1 to 2 * half the second.
  const int half = c.profile->initialActive;
  EXPECT_EQ(particles.capacity, 2 * half);
  for (int i = 1; i <= 2 * half; ++i) {
    const Particle& p = ParticleAt(particles, i);
    if (i <= half) {
      ASSERT_GE(p.x, 0.0f);
      ASSERT_LT(p.x, 70.0f);
      ASSERT_LT(p.y, c.profile->bottomLimit);
    } else {
      ASSERT_GE(p.x, c.spoutX);
      // The upper end is allowed because a value just under it can round up to it when stored as a
      // float.
      ASSERT_LE(p.x, c.spoutX + 5);
      ASSERT_GE(p.y, 5.0f);
      ASSERT_LE(p.y, 10.0f);
    }
    ASSERT_GT(p.dx, c.dxLow) << i;
    ASSERT_LE(p.dx, c.dxHigh) << i;
    ASSERT_GE(p.dy, 0.0f);
    ASSERT_LT(p.dy, c.dyHigh);
  }
}
// Editions 14 and 13 drift left from a spout at 60, the other two right from one at 5. The extra
// 1e-6 leaves room for rounding under the strict lower check.
INSTANTIATE_TEST_SUITE_P(Editions, SeedRanges,
                         ::testing::Values(PopulationCase{&kEdition14, -0.19f - 1.0f / 3 - 1e-6f,
                                                          -0.19f, 0.0125f, 60},
                                           PopulationCase{&kEdition13, -1.5f, -0.5f, 0.1f, 60},
                                           PopulationCase{&kEdition12, 0.4999f, 1.5f, 0.1f, 5},
                                           PopulationCase{&kEditionEarly, 0.4999f, 1.5f, 0.1f, 5}),
                         [](const auto& info) { return EditionLabel(*info.param.profile); });

struct MoveCase {
  const char* name;
  const EditionProfile* profile;
  // Fields are x, y, dx, dy. The fractions are exact in binary, so 2.5 - 0.5 lands on 2 exactly,
  // while 2.25 - 0.5 = 1.75 is past it.
  Particle start;
  bool respawned;
};
class AdvanceEdges : public ::testing::TestWithParam<MoveCase> {};
TEST_P(AdvanceEdges, RespawnOnlyStrictlyBeyondTheField) {
  const MoveCase& c = GetParam();
  RandomSource random = SeededAt(1.0);
  RandomSource draws = random;
  Particle p = c.start;
  AdvanceParticle(p, random, *c.profile);
  NextRandom(draws);  // the fall
  if (c.respawned) {
    // A respawn takes four draws on top of the fall's one, five in all.
    for (int i = 0; i < 4; ++i) NextRandom(draws);
    EXPECT_GE(p.y, 5.0f);
    EXPECT_LE(p.y, 10.0f);
    EXPECT_GE(p.x, c.profile->spoutX);
  } else {
    // The move uses the speed from before the fall is added; adding it first would shift y.
    EXPECT_EQ(p.x, c.start.x + c.start.dx);
    EXPECT_EQ(p.y, c.start.y + c.start.dy);
    EXPECT_GE(p.dy, c.start.dy);
  }
  EXPECT_EQ(random.state, draws.state);
}
INSTANTIATE_TEST_SUITE_P(
    Editions, AdvanceEdges,
    ::testing::Values(
        MoveCase{"LandsOnTwo", &kEdition14, {2.5f, 50, -0.5f, 0}, false},
        MoveCase{"PassesTwo", &kEdition14, {2.25f, 50, -0.5f, 0}, true},
        MoveCase{"LandsOn148", &kEdition14, {30, 147.5f, -0.25f, 0.5f}, false},
        MoveCase{"Passes148", &kEdition14, {30, 147.75f, -0.25f, 0.5f}, true},
        MoveCase{"SeededBelowTwo", &kEdition14, {1.5f, 20, -0.25f, 0}, true},
        MoveCase{"Lands149", &kEdition13, {30, 148.5f, -0.5f, 0.5f}, false},
        MoveCase{"Passes149", &kEdition13, {30, 148.75f, -0.5f, 0.5f}, true},
        MoveCase{"LandsOn69", &kEdition12, {68.5f, 20, 0.5f, 0}, false},
        MoveCase{"Passes69", &kEdition12, {68.75f, 20, 0.5f, 0}, true},
        MoveCase{"LeftIsNoEscape", &kEditionEarly, {2.5f, 20, -1.0f, 0}, false},
        MoveCase{"RightIsNoEscape", &kEdition13, {69.5f, 20, 0.25f, 0}, false}),
    [](const auto& info) { return info.param.name; });

TEST(AdvanceParticle, FallIncrementStaysBelowItsBound) {
  RandomSource random = SeededAt(777.0);
  for (int i = 0; i < 2000; ++i) {
    // A fresh particle each round moves only to (29.75, 20.5), far from every limit, so no respawn
    // can replace dy.
    Particle p{30, 20, -0.25f, 0.5f};
    AdvanceParticle(p, random, kEdition14);
    ASSERT_GE(p.dy, 0.5f);
    ASSERT_LT(p.dy, 0.5f + 0.04375f);
  }
}

}  // namespace
}  // namespace cascadium
