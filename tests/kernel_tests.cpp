// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "flow/kernel.h"
#include "flow/native_kernel.h"
#include "tests/edition_names.h"

namespace cascadium {
namespace {

// A flow buffer with its tables and kernel loaded as start-up leaves them, for one edition.
class KernelFixture {
 public:
  // The profile is kept by reference and platform.machineCode points at the member native_, so the
  // profile must outlive the fixture and the fixture must stay where it was built. An edition that
  // blurs inline gets no kernel image, and kernel stays as default-constructed.
  explicit KernelFixture(const EditionProfile& profile) : profile_(profile) {
    InitFlowBuffer(flow, platform.bytes);
    RandomSource random;
    BuildLookupTables(tables, random, profile);
    platform.machineCode = &native_;
    if (profile.blurMode != BlurMode::kFiveTapInline) {
      LoadKernel(kernel, platform, flow, tables, profile);
    }
  }
  // The first four bytes are a header and keep their values; the fill covers the border rows 0 and
  // 151 too.
  void Fill(uint8_t value) { std::fill(flow.bytes.begin() + 4, flow.bytes.end(), value); }
  // No bounds check: column 72 lands on column 0 of the next row. At(30, 70) is byte 4 + 70 * 72 +
  // 30 = 5074.
  uint8_t& At(int column, int row) { return flow.bytes[4 + row * 72 + column]; }
  // Branches on the same test as the constructor, so RunKernel is reached only when LoadKernel has
  // run.
  void Pass() {
    if (profile_.blurMode == BlurMode::kFiveTapInline) {
      RunInlineBlur(platform.bytes, tables);
    } else {
      RunKernel(platform, kernel);
    }
  }

  Platform platform;
  FlowBuffer flow;
  LookupTables tables;
  KernelImage kernel;

 private:
  const EditionProfile& profile_;
  NativeKernel native_;
};

TEST(KernelImage, LoadsTheShippedWordsAndItsParameterBlock) {
  KernelFixture fixture(kEdition14);
  const KernelImage& image = fixture.kernel;
  EXPECT_EQ(image.length, 41);
  EXPECT_EQ(image.words[0], kFlowBufferSegment);
  // 76 is 4 + 72, the byte At(0, 1) refers to: the first pixel below the top border.
  EXPECT_EQ(image.words[1], 76);
  EXPECT_EQ(image.words[2], kDecayTableSegment);
  for (int k = 3; k < 8; ++k) EXPECT_EQ(image.words[k], 0);
  EXPECT_EQ(image.words[8], 0x00E8);
  // 0xEB83 is 60291 unsigned, and 60291 - 65536 = -5245.
  EXPECT_EQ(static_cast<int16_t>(image.words[10]), -5245);  // &HEB83
  EXPECT_EQ(image.words[40], 0xCB1F);
  // Low byte first: the code starts with the near call E8 00 00.
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.words.data());
  // Word 8 starts at byte 16; byte 81 is the high half of word 40, the last one. This view of the
  // words holds on a little-endian host.
  EXPECT_EQ(bytes[16], 0xE8);
  EXPECT_EQ(bytes[17], 0x00);
  EXPECT_EQ(bytes[81], 0xCB);
  // After a pass the flow buffer is the selected block again.
  fixture.Pass();
  EXPECT_EQ(fixture.platform.bytes.selected.data, fixture.flow.bytes.data());
}

TEST(KernelImage, FiveTapImageHas44Words) {
  KernelFixture fixture(kEdition12);
  EXPECT_EQ(fixture.kernel.length, 44);
  // The far return CB is the low byte here, so the code ends on byte 86 and a zero fills up the
  // word.
  EXPECT_EQ(fixture.kernel.words[43], 0x00CB);
  EXPECT_EQ(fixture.kernel.words[2], kDecayTableSegment);
}

struct BadText {
  const char* name;
  const char* text;
  // The number of words the reader is asked for, which TooFewWords sets one above what its text
  // holds.
  int words;
};
class KernelTextErrors : public ::testing::TestWithParam<BadText> {};
TEST_P(KernelTextErrors, AreReportedAndLeaveNoImage) {
  KernelImage image;
  std::string error = ReadKernelText(image, GetParam().text, GetParam().words);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(image.length, 0);
  // TooFewWords and NoEndItem begin with a valid &H0001, so a word stored before the error was
  // found would show up here as 1.
  EXPECT_EQ(image.words[0], 0);
}
INSTANTIATE_TEST_SUITE_P(
    Malformed, KernelTextErrors,
    ::testing::Values(BadText{"TooFewWords", "&H0001,&H0002,EOD", 3},
                      BadText{"LowerCaseDigit", "&H00e8,EOD", 1},
                      BadText{"ShortItem", "&H0E8,EOD", 1},
                      BadText{"NoEndItem", "&H0001,&H0002", 2},
                      BadText{"Empty", "", 1},
                      BadText{"NotHex", "&H00G8,EOD", 1},
                      BadText{"WrongPrefix", "0x00E8,EOD", 1}),
    [](const auto& info) { return info.param.name; });

// A line break separates items just as a comma does, and one after EOD does no harm.
TEST(KernelText, ItemsRunAcrossLines) {
  KernelImage image;
  EXPECT_EQ(ReadKernelText(image, "&H0102\n&HFFFF,EOD\n", 2), "");
  EXPECT_EQ(image.words[0], 0x0102);
  EXPECT_EQ(image.words[1], 0xFFFF);
}

// Relies on start-up filling the picture, borders included, with 4; Fill is not called.
TEST(FourNeighbourKernel, UniformFourFadesOutOverThreePasses) {
  KernelFixture fixture(kEdition14);
  fixture.Pass();
  for (int row = 1; row <= 150; ++row) {
    for (int c = 0; c < 72; ++c) ASSERT_EQ(fixture.At(c, row), 2) << c << "," << row;
  }
  fixture.Pass();
  for (int row = 1; row <= 150; ++row) {
    for (int c = 0; c < 72; ++c) {
      // The top border still holds 4. Pixel (0,1) has it above and, by wrapping, to its left: 4 +
      // 4 + 2 + 2 = 12 gives 2. Pixel (1,1) sums 4 + 2 + 2 + 2 = 10 and gives 1; the next sums 9
      // and gives 0, as does the rest.
      int expected = row == 1 && c == 0 ? 2 : row == 1 && c == 1 ? 1 : 0;
      ASSERT_EQ(fixture.At(c, row), expected) << c << "," << row;
    }
  }
  fixture.Pass();
  for (int row = 1; row <= 150; ++row) {
    for (int c = 0; c < 72; ++c) ASSERT_EQ(fixture.At(c, row), 0) << c << "," << row;
  }
  for (int c = 0; c < 72; ++c) {
    EXPECT_EQ(fixture.At(c, 0), 4);
    EXPECT_EQ(fixture.At(c, 151), 4);
  }
  EXPECT_EQ(fixture.flow.bytes[0], 0x40);
}

// The spread of one bright pixel in a dark field: (column offset, row offset) -> value.
struct Spot {
  int dc, dr, value;
};
struct SpreadCase {
  const EditionProfile* profile;
  std::vector<Spot> spots;
};
class SinglePixelSpread : public ::testing::TestWithParam<SpreadCase> {};
// Pixels are rewritten row by row from the left, so each sees new values above and to its left and
// old ones to its right and below. That makes the spread lopsided: in kEdition14 the pixel above
// the spot turns 255 into 62, its right neighbour turns that 62 into 14, and the spot itself gets
// 62 + 62 = 124, which gives 30.
TEST_P(SinglePixelSpread, MatchesTheInPlaceOrder) {
  KernelFixture fixture(*GetParam().profile);
  // Clears the 4s left by start-up, which would add to every sum.
  fixture.Fill(0);
  // Far enough from borders and row ends that the spread, two pixels at most, neither meets a
  // border nor wraps.
  const int c = 30, r = 70;
  fixture.At(c, r) = 255;
  fixture.Pass();
  std::vector<uint8_t> expected(fixture.flow.bytes.begin(), fixture.flow.bytes.end());
  // Keeps the copied header and clears the rest, so the comparison also demands 0 at every pixel
  // no Spot lists.
  std::fill(expected.begin() + 4, expected.end(), 0);
  for (const Spot& s : GetParam().spots) expected[4 + (r + s.dr) * 72 + c + s.dc] = s.value;
  EXPECT_EQ(std::vector<uint8_t>(fixture.flow.bytes.begin(), fixture.flow.bytes.end()), expected);
}
// The kEdition12 and kEditionEarly figures count the pixel itself as a fifth tap: the centre sums
// 255 + 47 + 47 = 349 and gives 65, where the four-neighbour editions ignore its 255.
INSTANTIATE_TEST_SUITE_P(
    Editions, SinglePixelSpread,
    ::testing::Values(
        SpreadCase{&kEdition14,
                   {{0, -1, 62}, {1, -1, 14}, {2, -1, 2}, {-1, 0, 62}, {0, 0, 30}, {1, 0, 10},
                    {2, 0, 2}, {-1, 1, 14}, {0, 1, 10}, {1, 1, 4}, {-1, 2, 2}, {0, 2, 2}}},
        SpreadCase{&kEdition13,
                   {{0, -1, 60}, {1, -1, 14}, {2, -1, 3}, {-1, 0, 60}, {0, 0, 28}, {1, 0, 10},
                    {2, 0, 3}, {-1, 1, 14}, {0, 1, 10}, {1, 1, 5}, {2, 1, 2}, {-1, 2, 3},
                    {0, 2, 3}, {1, 2, 2}}},
        SpreadCase{&kEdition12,
                   {{0, -1, 47}, {1, -1, 9}, {2, -1, 2}, {-1, 0, 47}, {0, 0, 65}, {1, 0, 14},
                    {2, 0, 3}, {-1, 1, 9}, {0, 1, 14}, {1, 1, 5}, {2, 1, 1}, {-1, 2, 2},
                    {0, 2, 3}, {1, 2, 1}}},
        SpreadCase{&kEditionEarly,
                   {{0, -1, 47}, {1, -1, 9}, {2, -1, 2}, {-1, 0, 47}, {0, 0, 65}, {1, 0, 14},
                    {2, 0, 3}, {-1, 1, 9}, {0, 1, 14}, {1, 1, 5}, {2, 1, 1}, {-1, 2, 2},
                    {0, 2, 3}, {1, 2, 1}}}),
    [](const auto& info) { return std::string("Edition") + (info.index == 3 ? "Early" : std::to_string(info.index)); });

TEST(FourNeighbourKernel, NeighboursWrapAcrossRowEnds) {
  KernelFixture fixture(kEdition14);
  fixture.Fill(0);
  // Column 0 of row 41 is visited later, so it reads the already blurred value of this pixel, not
  // 255.
  fixture.At(71, 40) = 255;  // its right neighbour is column 0 of row 41
  // Column 71 of row 89 is visited first and still reads the full 255.
  fixture.At(0, 90) = 255;   // its left neighbour is column 71 of row 89
  fixture.Pass();
  EXPECT_GT(fixture.At(0, 41), 0);
  EXPECT_GT(fixture.At(71, 89), 0);
}

class KernelBorders : public ::testing::TestWithParam<const EditionProfile*> {};
TEST_P(KernelBorders, AreReadButNeverWritten) {
  KernelFixture fixture(*GetParam());
  fixture.Fill(0);
  for (int c = 0; c < 72; ++c) {
    // Stays within 200 to 249, so the cast loses nothing, and neighbouring columns differ, so a
    // shifted row would be noticed.
    fixture.At(c, 0) = static_cast<uint8_t>(200 + c % 50);
    fixture.At(c, 151) = static_cast<uint8_t>(255 - c);
  }
  fixture.Pass();
  for (int c = 0; c < 72; ++c) {
    EXPECT_EQ(fixture.At(c, 0), 200 + c % 50);
    EXPECT_EQ(fixture.At(c, 151), 255 - c);
  }
  EXPECT_GT(fixture.At(5, 1), 0);    // fed by the top border
  EXPECT_GT(fixture.At(5, 150), 0);  // fed by the bottom border
}
INSTANTIATE_TEST_SUITE_P(Editions, KernelBorders,
                         ::testing::ValuesIn(AllEditions()),
                         EditionName);

struct UniformCase {
  const EditionProfile* profile;
  int colour;
  int after;
};
class UniformBuffer : public ::testing::TestWithParam<UniformCase> {};
// In kEdition13 a field of 4 sums to 16 and stays 4, while 8 sums to 32 and drops to 7; later
// pixels, with some neighbours already 7, give 7 as well.
TEST_P(UniformBuffer, KeepsOrLosesItsColourAsTheTableSays) {
  KernelFixture fixture(*GetParam().profile);
  std::fill(fixture.flow.bytes.begin() + 4, fixture.flow.bytes.end(), GetParam().colour);
  fixture.Pass();
  for (int row = 1; row <= 150; ++row) {
    ASSERT_EQ(fixture.At(17, row), GetParam().after) << row;
  }
}
INSTANTIATE_TEST_SUITE_P(
    Editions, UniformBuffer,
    ::testing::Values(UniformCase{&kEdition13, 4, 4}, UniformCase{&kEdition13, 7, 7},
                      UniformCase{&kEdition13, 2, 2}, UniformCase{&kEdition13, 1, 0},
                      UniformCase{&kEdition13, 8, 7}, UniformCase{&kEdition12, 4, 4},
                      UniformCase{&kEdition12, 6, 6}, UniformCase{&kEdition12, 1, 0},
                      UniformCase{&kEdition12, 7, 6}, UniformCase{&kEditionEarly, 4, 4},
                      UniformCase{&kEditionEarly, 0, 0}, UniformCase{&kEdition14, 4, 2}),
    [](const auto& info) {
      // The colour is part of the name because an edition occurs several times and googletest
      // needs unique names.
      return EditionLabel(*info.param.profile) + "_Colour" + std::to_string(info.param.colour);
    });

}  // namespace
}  // namespace cascadium
