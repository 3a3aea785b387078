// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/palette.h"

namespace cascadium {
namespace {

// Runs WritePalette on a fresh Display in graphics mode and checks the result from two sides: the
// colours left in the DAC entries, and the sequence of port writes that put them there. Each test
// builds its own Display, so no state passes between them, and enters graphics mode before writing
// the palette.
struct EntryCase {
  int index;
  Rgb colour;
};

class PaletteEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(PaletteEntries, HoldTheirRampColour) {
  Display display;
  EnterGraphicsMode(display);
  WritePalette(display);
  EXPECT_EQ(display.dac.entries[GetParam().index], GetParam().colour);
}

// The values follow two ramps, with whole-number division. Below 128 entry i is i/4, i/3, i/2, so
// 82 gives 20, 27, 41. From 128 on blue stays at 63 while red and green start at 31 and 41 and
// gain one every six entries: 254 is 126 past the start, 21 steps, giving 52 and 62. The cases sit
// on both sides of such steps, as 133 and 134 do.
INSTANTIATE_TEST_SUITE_P(Telling, PaletteEntries,
                         ::testing::Values(EntryCase{0, {0, 0, 0}}, EntryCase{1, {0, 0, 0}},
                                           EntryCase{2, {0, 0, 1}}, EntryCase{3, {0, 1, 1}},
                                           EntryCase{4, {1, 1, 2}}, EntryCase{30, {7, 10, 15}},
                                           EntryCase{32, {8, 10, 16}}, EntryCase{80, {20, 26, 40}},
                                           EntryCase{82, {20, 27, 41}}, EntryCase{96, {24, 32, 48}},
                                           EntryCase{126, {31, 42, 63}}, EntryCase{127, {31, 42, 63}},
                                           EntryCase{128, {31, 41, 63}}, EntryCase{133, {31, 41, 63}},
                                           EntryCase{134, {32, 42, 63}}, EntryCase{243, {50, 60, 63}},
                                           EntryCase{248, {51, 61, 63}}, EntryCase{250, {51, 61, 63}},
                                           EntryCase{253, {51, 61, 63}}, EntryCase{254, {52, 62, 63}},
                                           EntryCase{255, {52, 62, 63}}),
                         [](const auto& info) { return "Entry" + std::to_string(info.param.index); });

TEST(Palette, UpperHalfIsAllFullBlueAndNothingExceeds63) {
  Display display;
  EnterGraphicsMode(display);
  WritePalette(display);
  for (int i = 0; i < 256; ++i) {
    for (uint8_t c : display.dac.entries[i]) EXPECT_LE(c, 63) << i;
    if (i >= 128) {
      EXPECT_EQ(display.dac.entries[i][2], 63) << i;
    }
  }
}

TEST(Palette, PortWritesComeIndexFirstInTheInterleavedOrder) {
  Display display;
  EnterGraphicsMode(display);
  std::vector<std::pair<uint16_t, uint16_t>> trace;
  // Attached only after the mode is set, so that the trace holds the palette's writes alone.
  display.portTrace = &trace;
  WritePalette(display);
  using W = std::pair<uint16_t, uint16_t>;
  const std::vector<W> opening = {{0x3C8, 0},   {0x3C9, 0},  {0x3C9, 0},  {0x3C9, 0},
                                  {0x3C8, 128}, {0x3C9, 31}, {0x3C9, 41}, {0x3C9, 63},
                                  {0x3C8, 1},   {0x3C9, 0},  {0x3C9, 0},  {0x3C9, 0},
                                  {0x3C8, 129}, {0x3C9, 31}, {0x3C9, 41}, {0x3C9, 63}};
  // 256 entries of four writes each, one index and three components. The halves alternate, i then
  // i + 128, so entry 255 comes last and its index write is at 255 * 4 = 1020.
  ASSERT_EQ(trace.size(), 1024u);
  EXPECT_EQ(std::vector<W>(trace.begin(), trace.begin() + 16), opening);
  EXPECT_EQ(trace[1020], (W{0x3C8, 255}));
  for (size_t i = 0; i < trace.size(); ++i) {
    EXPECT_EQ(trace[i].first, i % 4 == 0 ? 0x3C8 : 0x3C9) << i;  // an index before every triple
  }
}

}  // namespace
}  // namespace cascadium
