// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "flow/flow_buffer.h"
#include "tests/edition_names.h"

namespace cascadium {
namespace {

// Checks the lookup tables built for each edition and the initial contents of the flow buffer.
// Table tests go through one helper that fills a fresh LookupTables from a profile and returns it
// by value, so no test sees another's tables. The random source is also taken by value, so a
// caller's generator is not advanced; tests of the decay, shade and offset tables leave it at its
// default, and only the shimmer test seeds it. Per-edition expectations are parameterised cases,
// while whole-range checks loop over a table directly.
LookupTables Build(const EditionProfile& profile, RandomSource random = {}) {
  LookupTables tables;
  BuildLookupTables(tables, random, profile);
  return tables;
}

TEST(FlowBuffer, StartsWithItsHeaderAndColourFour) {
  FlowBuffer flow;
  // Filling with 9, which is neither a header byte nor the colour 4, makes any byte that the
  // initialisation leaves untouched fail the checks below.
  flow.bytes.fill(9);
  ByteAccess bytes;
  InitFlowBuffer(flow, bytes);
  EXPECT_EQ(flow.bytes[0], 0x40);
  EXPECT_EQ(flow.bytes[1], 0x02);
  EXPECT_EQ(flow.bytes[2], 0x98);
  EXPECT_EQ(flow.bytes[3], 0x00);
  EXPECT_TRUE(std::all_of(flow.bytes.begin() + 4, flow.bytes.end(), [](uint8_t b) { return b == 4; }));
  // Comparing addresses shows that the selection refers to this buffer's own storage rather than
  // to a copy.
  EXPECT_EQ(bytes.selected.data, flow.bytes.data());
  EXPECT_EQ(bytes.selected.size, 10948u);
}

// One expected table entry, shared by both suites: the index is a sum for the decay table and a
// row for the shade table.
struct TableCase {
  const EditionProfile* profile;
  int index;
  int expected;
};

class DecayEntries : public ::testing::TestWithParam<TableCase> {};
TEST_P(DecayEntries, MatchTheirEdition) {
  EXPECT_EQ(Build(*GetParam().profile).decay[GetParam().index], GetParam().expected)
      << GetParam().profile->name << " entry " << GetParam().index;
}
// For 1.4, sum 12 gives 3 - 1.5 = 1.5, which goes to 2, and sum 16 gives 2.5, which also goes to
// 2. Sum 9 would round 0.75 up to 1, so its expected 0 pins the cut-off below 10.
INSTANTIATE_TEST_SUITE_P(
    AllEditions, DecayEntries,
    ::testing::Values(
        // 1.4: the average less 1.5, ties to even, and nothing below a sum of 10.
        TableCase{&kEdition14, 6, 0}, TableCase{&kEdition14, 9, 0}, TableCase{&kEdition14, 10, 1},
        TableCase{&kEdition14, 12, 2}, TableCase{&kEdition14, 16, 2}, TableCase{&kEdition14, 20, 4},
        TableCase{&kEdition14, 25, 5}, TableCase{&kEdition14, 1016, 252},
        TableCase{&kEdition14, 1017, 253}, TableCase{&kEdition14, 1019, 253},
        TableCase{&kEdition14, 1020, 254},
        TableCase{&kEdition13, 4, 0}, TableCase{&kEdition13, 5, 1}, TableCase{&kEdition13, 10, 2},
        TableCase{&kEdition13, 100, 23}, TableCase{&kEdition13, 255, 60},
        TableCase{&kEdition13, 1020, 238},
        TableCase{&kEdition12, 5, 0}, TableCase{&kEdition12, 6, 1}, TableCase{&kEdition12, 10, 2},
        TableCase{&kEdition12, 100, 19}, TableCase{&kEdition12, 255, 47},
        TableCase{&kEdition12, 1020, 189}, TableCase{&kEdition12, 1275, 236},
        TableCase{&kEditionEarly, 6, 1}, TableCase{&kEditionEarly, 1275, 236}),
    [](const auto& info) {
      // The edition and index together form the test name, and GoogleTest requires names to be
      // unique within a suite, so a pair may be listed only once.
      return EditionLabel(*info.param.profile) + "_Sum" + std::to_string(info.param.index);
    });

class ShadeEntries : public ::testing::TestWithParam<TableCase> {};
TEST_P(ShadeEntries, MatchTheirEdition) {
  EXPECT_EQ(Build(*GetParam().profile).shade[GetParam().index], GetParam().expected)
      << GetParam().profile->name << " row " << GetParam().index;
}
INSTANTIATE_TEST_SUITE_P(
    AllEditions, ShadeEntries,
    ::testing::Values(TableCase{&kEdition14, 0, 250}, TableCase{&kEdition14, 10, 250},
                      TableCase{&kEdition14, 11, 249}, TableCase{&kEdition14, 74, 247},
                      TableCase{&kEdition14, 75, 246}, TableCase{&kEdition14, 139, 244},
                      TableCase{&kEdition14, 140, 243}, TableCase{&kEdition14, 151, 243},
                      TableCase{&kEdition13, 0, 250}, TableCase{&kEdition13, 1, 248},
                      TableCase{&kEdition13, 75, 126}, TableCase{&kEdition13, 149, 5},
                      TableCase{&kEdition13, 150, 3}, TableCase{&kEdition13, 151, 1},
                      TableCase{&kEdition12, 75, 126}, TableCase{&kEditionEarly, 75, 126}),
    [](const auto& info) {
      return EditionLabel(*info.param.profile) + "_Row" + std::to_string(info.param.index);
    });

TEST(LookupTables, WholeShadeRunsOfTheReferenceEdition) {
  LookupTables tables = Build(kEdition14);
  // Each run is first row, last row, value. The runs join without gaps over rows 0 to 151, so a
  // step shifted by a single row fails.
  const int runs[][3] = {{0, 10, 250},   {11, 32, 249},  {33, 53, 248},   {54, 74, 247},
                         {75, 96, 246},  {97, 117, 245}, {118, 139, 244}, {140, 151, 243}};
  for (const auto& run : runs) {
    for (int i = run[0]; i <= run[1]; ++i) EXPECT_EQ(tables.shade[i], run[2]) << i;
  }
}

class DecayRange : public ::testing::TestWithParam<const EditionProfile*> {};
TEST_P(DecayRange, NeverNegativeNorFullWhite) {
  const LookupTables tables = Build(*GetParam());
  // The bound comes from the profile because the highest sum differs between editions.
  for (int i = 0; i <= GetParam()->decayTop; ++i) {
    EXPECT_GE(tables.decay[i], 0) << i;
    EXPECT_LT(tables.decay[i], 255) << i;
  }
}
INSTANTIATE_TEST_SUITE_P(Editions, DecayRange,
                         ::testing::ValuesIn(AllEditions()),
                         EditionName);

TEST(LookupTables, RowOffsets) {
  LookupTables tables = Build(kEdition14);
  // Offsets grow by 72 a row from 77: 77 + 148 * 72 = 10733.
  EXPECT_EQ(tables.rowOffset[0], 77);
  EXPECT_EQ(tables.rowOffset[148], 10733);
  EXPECT_EQ(tables.rowOffset[151], 10949);
}

// The draws from the state D4E100 (the seed 36000.0) by the generator's rule, each 5u rounded:
// no draw k / 2^24 makes 5u a half, so every entry is the one nearest integer.
TEST(LookupTables, ShimmerIsFiveTimesEachOfTheNext1001DrawsRounded) {
  RandomSource random;
  SeedRandom(random, 36000.0);
  // Stops here if seeding went wrong, since the expected draws below hold only from this state.
  ASSERT_EQ(random.state, 0xD4E100u);
  LookupTables tables = Build(kEdition14, random);
  const int first[] = {0, 1, 2, 2, 0, 2, 0, 0, 0, 1, 1, 4};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(tables.shimmer[i], first[i]) << i;
  EXPECT_EQ(tables.shimmer[1000], 2);
  std::array<int, 6> counts{};
  for (int16_t entry : tables.shimmer) {
    // These must be ASSERTs: the entry indexes the six counters next, and a value outside 0 to 5
    // would go out of bounds.
    ASSERT_GE(entry, 0);
    ASSERT_LE(entry, 5);
    ++counts[entry];
  }
  // 0 and 5 take half the share of 1 to 4, as rounding 5u gives them half as wide a range.
  EXPECT_EQ(counts, (std::array<int, 6>{103, 206, 208, 198, 205, 81}));
}

}  // namespace
}  // namespace cascadium
