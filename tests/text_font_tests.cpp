// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "platform/font.h"

namespace cascadium {
namespace {

// Checks the 8 x 8 font through Glyph, which gives eight row bytes for a character code, top row
// first, with bit 7 as the leftmost pixel. Lit reads a single pixel and LitCount sums them; the
// tests loop over code ranges with these or compare row bytes directly. Together they pin down
// which codes have a picture, that pictures differ, and which rows and columns letters may use.
bool Lit(const GlyphRows& glyph, int row, int column) { return (glyph[row] >> (7 - column)) & 1; }

int LitCount(const GlyphRows& glyph) {
  int count = 0;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) count += Lit(glyph, r, c);
  }
  return count;
}

TEST(Font, EveryPrintableCharacterButTheBlankHasAPicture) {
  EXPECT_EQ(LitCount(Glyph(' ')), 0);
  for (int code = 33; code <= 126; ++code) {
    EXPECT_GT(LitCount(Glyph(static_cast<uint8_t>(code))), 0) << static_cast<char>(code);
  }
}

TEST(Font, CodesOutsideThePrintableRangeAreBlank) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int code = 0; code < 256; ++code) {
    if (code >= 32 && code <= 126) continue;
    EXPECT_EQ(LitCount(Glyph(static_cast<uint8_t>(code))), 0) << code;
  }
}

TEST(Font, NoTwoPrintableCharactersLookAlike) {
  std::set<GlyphRows> seen;
  for (int code = 32; code <= 126; ++code) {
    // insert reports false in `second` when an equal glyph is already in the set, so the code
    // printed is the later of the two lookalikes.
    EXPECT_TRUE(seen.insert(Glyph(static_cast<uint8_t>(code))).second) << static_cast<char>(code);
  }
}

TEST(Font, TheRightColumnStaysBlankSoNeighboursNeverTouch) {
  for (int code = 32; code <= 126; ++code) {
    for (int r = 0; r < 8; ++r) {
      EXPECT_FALSE(Lit(Glyph(static_cast<uint8_t>(code)), r, 7)) << static_cast<char>(code);
    }
  }
}

TEST(Font, OnlyDescendersUseTheBottomRow) {
  constexpr std::string_view kDescenders = "gjpqy,;_";
  for (int code = 32; code <= 126; ++code) {
    bool descends = Glyph(static_cast<uint8_t>(code))[7] != 0;
    bool expected = kDescenders.find(static_cast<char>(code)) != std::string_view::npos;
    // Comparing for equality checks both directions: a listed character must reach row 7, and an
    // unlisted one must leave it empty.
    EXPECT_EQ(descends, expected) << static_cast<char>(code);
  }
}

TEST(Font, CapitalsAndDigitsStandOnTheSameRowsAndLowerCaseIsShorter) {
  for (char code : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
    const GlyphRows& glyph = Glyph(static_cast<uint8_t>(code));
    EXPECT_NE(glyph[0], 0) << code;
    EXPECT_NE(glyph[6], 0) << code;
  }
  // Left out are the letters with an ascender or a dot, such as b and i, and those with a
  // descender, such as g.
  for (char code : std::string_view("acemnorsuvwxz")) {
    const GlyphRows& glyph = Glyph(static_cast<uint8_t>(code));
    EXPECT_EQ(glyph[0] | glyph[1], 0) << code;
    EXPECT_NE(glyph[2], 0) << code;
    EXPECT_NE(glyph[6], 0) << code;
  }
}

TEST(Font, BitSevenIsTheLeftmostPixel) {
  // L stands on its left column; a slash leans right, so its top pixel is right of its bottom.
  const GlyphRows& l = Glyph('L');
  for (int r = 0; r < 7; ++r) EXPECT_TRUE(Lit(l, r, 0)) << r;
  const GlyphRows& slash = Glyph('/');
  // Whole bytes can be compared because the leftmost lit pixel is the highest set bit: a pixel in
  // column 0 is 0x80, one in column 6 is 0x02, so the larger byte starts further left.
  EXPECT_GT(slash[6], slash[0]);
  const GlyphRows& backslash = Glyph('\\');
  EXPECT_LT(backslash[6], backslash[0]);
}

}  // namespace
}  // namespace cascadium
