// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "flow/deposit.h"

namespace cascadium {
namespace {

// A dark flow buffer selected for byte access, and the 1.4 tables with a known shimmer.
class DepositFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFlowBuffer(flow, bytes);
    std::fill(flow.bytes.begin() + 4, flow.bytes.end(), 0);
    RandomSource random;
    BuildLookupTables(tables, random, kEdition14);
    tables.shimmer.fill(0);
  }
  int Colour(int r) const { return tables.shade[r]; }
  std::vector<int> Changed() const {
    std::vector<int> offsets;
    for (int i = 4; i < kFlowBufferBytes; ++i) {
      if (flow.bytes[i] != 0) offsets.push_back(i);
    }
    return offsets;
  }

  FlowBuffer flow;
  ByteAccess bytes;
  LookupTables tables;
};

struct PlainCase {
  float x, y;
  int offset;
};
class PlainDeposit : public DepositFixture, public ::testing::WithParamInterface<PlainCase> {};
TEST_P(PlainDeposit, RoundsRowAndOffsetToEven) {
  Particle p{GetParam().x, GetParam().y, 0, 0};
  DepositParticle(p, 0, false, tables, bytes);
  EXPECT_EQ(Changed(), std::vector<int>{GetParam().offset});
}
INSTANTIATE_TEST_SUITE_P(
    Ties, PlainDeposit,
    ::testing::Values(PlainCase{0.5f, 0, 78}, PlainCase{1.5f, 0, 78}, PlainCase{2.5f, 0, 80},
                      PlainCase{0, 0, 77}, PlainCase{0, 0.5f, 77}, PlainCase{0, 1.5f, 77 + 144},
                      PlainCase{69.99f, 148, 10733 + 70}, PlainCase{3.49f, 10.51f, 77 + 72 * 11 + 3}),
    [](const auto& info) {
      // 69.99 as X69_99: the digits a reader wrote, the point as an underscore.
      auto digits = [](float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        std::string name = text;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
      };
      return "X" + digits(info.param.x) + "Y" + digits(info.param.y);
    });

TEST_F(DepositFixture, PlainOverwritesAndTheLaterParticleWins) {
  tables.shimmer[7] = 5;
  Particle first{10, 5, 0, 0}, second{10.2f, 4.9f, 0, 0};
  flow.bytes[77 + 72 * 5 + 10] = 99;
  DepositParticle(first, 7, false, tables, bytes);
  tables.shade[5] = 243;  // the second mark's colour differs
  DepositParticle(second, 7, false, tables, bytes);
  EXPECT_EQ(flow.bytes[77 + 72 * 5 + 10], 248);
  // With shimmer 5 a top row's shade of 250 makes 255.
  Particle top{20, 3, 0, 0};
  DepositParticle(top, 7, false, tables, bytes);
  EXPECT_EQ(flow.bytes[77 + 72 * 3 + 20], 255);
}

TEST_F(DepositFixture, SmoothWholeNumbersOnlyTouchTheDiagonalPixel) {
  Particle p{10, 20, 0, 0};
  DepositParticle(p, 0, true, tables, bytes);
  int base = 77 + 72 * 20 + 10;
  EXPECT_EQ(Changed(), std::vector<int>{base + 73});
  EXPECT_EQ(flow.bytes[base + 73], Colour(20));
}

TEST_F(DepositFixture, SmoothHalvesMoveEachPixelAQuarterOfTheWay) {
  tables.shade[20] = 250;
  // Row 20.5 rounds to the even row 20; the offset 1517 + 10.5 rounds to the even 1528.
  Particle p{10.5f, 20.5f, 0, 0};
  DepositParticle(p, 0, true, tables, bytes);
  int base = 77 + 72 * 20 + 11;
  EXPECT_EQ(Changed(), (std::vector<int>{base, base + 1, base + 72, base + 73}));
  for (int offset : {base, base + 1, base + 72, base + 73}) EXPECT_EQ(flow.bytes[offset], 62);
  // From a non-zero start the blend moves from b toward the colour: 100 + 150/4 = 137.5 -> 138.
  flow.bytes[base] = 100;
  DepositParticle(p, 0, true, tables, bytes);
  EXPECT_EQ(flow.bytes[base], 138);
}

TEST_F(DepositFixture, SmoothWeightsAreTheMirroredSplat) {
  tables.shade[30] = 200;
  Particle p{10.25f, 30.125f, 0, 0};  // fx = 0.25, fy = 0.125
  DepositParticle(p, 0, true, tables, bytes);
  int base = 77 + 72 * 30 + 10;
  EXPECT_EQ(flow.bytes[base], 6);        // 200 * 0.25 * 0.125 = 6.25
  EXPECT_EQ(flow.bytes[base + 1], 19);   // 200 * 0.75 * 0.125 = 18.75
  EXPECT_EQ(flow.bytes[base + 72], 44);  // 200 * 0.875 * 0.25 = 43.75
  EXPECT_EQ(flow.bytes[base + 73], 131); // 200 * 0.75 * 0.875 = 131.25
}

TEST_F(DepositFixture, SmoothAtTheRightEdgeWrapsIntoTheNextRows) {
  Particle p{70.25f, 40.25f, 0, 0};  // base column 71 of row 41
  DepositParticle(p, 0, true, tables, bytes);
  int base = 77 + 72 * 40 + 70;
  EXPECT_EQ((base - 4) % 72, 71);
  EXPECT_NE(flow.bytes[base + 1], 0);  // column 0 of row 42
  EXPECT_EQ((base + 1 - 4) % 72, 0);
  EXPECT_NE(flow.bytes[base + 73], 0);  // column 0 of row 43
}

TEST_F(DepositFixture, CornerCaseReachesTheBottomBorderOnlyAtColumnZero) {
  Particle p{69.75f, 148, 0, 0};
  std::fill(flow.bytes.begin() + 4, flow.bytes.end(), 4);
  DepositParticle(p, 0, true, tables, bytes);
  int rowStart151 = 4 + 72 * 151;
  EXPECT_NE(flow.bytes[rowStart151], 4);
  for (int c = 1; c < 72; ++c) EXPECT_EQ(flow.bytes[rowStart151 + c], 4);
}

TEST(ShimmerIndex, CyclesEvery1001FramesAndStaysInRangePast31Bits) {
  EXPECT_EQ(ShimmerIndex(1), 1);
  EXPECT_EQ(ShimmerIndex(1000), 1000);
  EXPECT_EQ(ShimmerIndex(1001), 0);
  EXPECT_EQ(ShimmerIndex(2002), 0);
  EXPECT_EQ(ShimmerIndex(int64_t{INT32_MAX}), INT32_MAX % 1001);
  EXPECT_EQ(ShimmerIndex(int64_t{INT32_MAX} + 1), (int64_t{INT32_MAX} + 1) % 1001);
  EXPECT_EQ(ShimmerIndex(int64_t{1} << 40), (int64_t{1} << 40) % 1001);
}

// Three active particles at chosen places: each leaves its mark where it stood before its move,
// in the frame's colour, at the row y rounds to and the offset rowOffset + x rounds to, ties to
// even (row r's offset is 77 + 72r); the rest stay where they were.
TEST(ParticlePass, DepositsEachParticleBeforeMovingItAndOnlyTheActiveOnes) {
  FlowBuffer flow;
  ByteAccess bytes;
  InitFlowBuffer(flow, bytes);
  std::fill(flow.bytes.begin() + 4, flow.bytes.end(), 0);
  RandomSource random;
  LookupTables tables;
  BuildLookupTables(tables, random, kEdition14);
  ParticleSet particles;
  SeedParticles(particles, random, kEdition14);
  struct Place {
    float x, y;
    int row, offset;
  };
  // The sum is rounded, not x: 2987.5 goes up to 2988, 3132.5 down to 3132.
  const Place places[] = {{10.4f, 20.6f, 21, 77 + 72 * 21 + 10},
                          {30.5f, 40.5f, 40, 77 + 72 * 40 + 31},
                          {31.5f, 41.5f, 42, 77 + 72 * 42 + 31}};
  for (int i = 1; i <= 3; ++i) {
    ParticleAt(particles, i).x = places[i - 1].x;
    ParticleAt(particles, i).y = places[i - 1].y;
  }
  ParticleSet before = particles;
  RunParticlePass(particles, {3, 1, false}, tables, bytes, random, kEdition14);
  for (int i = 1; i <= 3; ++i) {
    const Place& place = places[i - 1];
    EXPECT_EQ(flow.bytes[place.offset], tables.shade[place.row] + tables.shimmer[1]) << i;
    EXPECT_NE(ParticleAt(particles, i).x, place.x);
  }
  int marks = 0;
  for (int at = 4; at < kFlowBufferBytes; ++at) marks += flow.bytes[at] != 0;
  EXPECT_EQ(marks, 3);
  for (int i = 4; i <= 1000; ++i) {
    ASSERT_EQ(ParticleAt(particles, i).x, ParticleAt(before, i).x);
    ASSERT_EQ(ParticleAt(particles, i).y, ParticleAt(before, i).y);
  }
}

}  // namespace
}  // namespace cascadium
