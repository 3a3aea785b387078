// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "platform/extended_math.h"
#include "platform/random.h"

namespace cascadium {
namespace {

TEST(RandomSource, SeedZeroGivesTheKnownSequence) {
  RandomSource random;
  SeedRandom(random, 0.0);
  EXPECT_EQ(random.state, 0u);
  EXPECT_EQ(NextRandom(random), 0.7641412615776062f);
  EXPECT_EQ(NextRandom(random), 0.3576427698135376f);
  EXPECT_EQ(NextRandom(random), 0.10686236619949341f);
}

// Ten o'clock is 10 * 3600 = 36000 seconds after midnight.
TEST(RandomSource, TenOClockSeed) {
  RandomSource random;
  SeedRandom(random, 36000.0);
  EXPECT_EQ(random.state, 0xD4E100u);
  EXPECT_EQ(static_cast<double>(NextRandom(random)), 0.0350915789604187);
}

// Seeding replaces the upper two bytes of the 24-bit state only: 0xABCDEF seeded with 0 becomes
// 0x0000EF. The sequence after a seed thus depends on the state before it.
TEST(RandomSource, SeedingKeepsTheLowByte) {
  RandomSource random;
  random.state = 0xABCDEF;
  SeedRandom(random, 0.0);
  EXPECT_EQ(random.state, 0xEFu);
}

TEST(RandomSource, UnseededStateAndRange) {
  RandomSource random;
  EXPECT_EQ(random.state, 0x050000u);
  // The generator has full period 2^24; walking all of it shows 1 is never returned and every
  // value is a multiple of 2^-24.
  float smallest = 1, largest = 0;
  for (int i = 0; i < (1 << 24); ++i) {
    float u = NextRandom(random);
    smallest = std::min(smallest, u);
    largest = std::max(largest, u);
  }
  // After 2^24 steps the state is back where it began, as a full period requires.
  EXPECT_EQ(random.state, 0x050000u);
  EXPECT_EQ(smallest, 0.0f);
  EXPECT_EQ(largest, 16777215.0f / 16777216.0f);
}

// Floats near 86400 lie 1/128 apart, so 86399.99 becomes 86399.9921875, the nearest of them; an
// exact comparison is therefore right here.
TEST(Clock, HundredthsBecomeSecondsRoundedOnce) {
  EXPECT_EQ(ClockSeconds(8639999), 86399.9921875f);
  EXPECT_EQ(ClockSeconds(0), 0.0f);
  EXPECT_EQ(ClockSeconds(3600000), 36000.0f);
  EXPECT_EQ(ClockSeconds(359999), 3599.99f);
}

}  // namespace
}  // namespace cascadium
