// SPDX-License-Identifier: MIT
// The picture's conversion: the byte permutes against the portable word lookup over random
// indices and palettes, at every length across the window's width and the 64-pixel steps, and
// neither writing a word past the pixels it was given.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "hosts/libretro/palette_convert.h"
#include "kit/present/colour.h"

namespace cascadium {
namespace {

constexpr uint32_t kUntouched = 0x5A5A5A5Au;

std::array<Rgb, 256> RandomPalette(std::mt19937& random) {
  std::uniform_int_distribution<int> component(0, 63);
  std::array<Rgb, 256> palette{};
  for (Rgb& entry : palette) {
    for (auto& c : entry) c = static_cast<uint8_t>(component(random));
  }
  return palette;
}

TEST(PaletteTables, HoldTheWordsAndTheirBytes) {
  std::mt19937 random(7);
  const std::array<Rgb, 256> palette = RandomPalette(random);
  const PaletteTables tables = MakePaletteTables(palette);
  EXPECT_EQ(tables.words, PaletteArgb(palette));
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(tables.red[i], Expand6To8(palette[i][0])) << i;
    EXPECT_EQ(tables.green[i], Expand6To8(palette[i][1])) << i;
    EXPECT_EQ(tables.blue[i], Expand6To8(palette[i][2])) << i;
  }
}

// The word lookup against the table itself, index by index, every length up to past two steps,
// at an offset so that no length starts aligned.
TEST(ConvertPixels, ByWordsIsEachIndexsWord) {
  std::mt19937 random(11);
  const PaletteTables tables = MakePaletteTables(RandomPalette(random));
  std::vector<uint8_t> pixels(200);
  for (uint8_t& p : pixels) p = static_cast<uint8_t>(random());
  for (std::size_t count = 0; count <= 160; ++count) {
    std::vector<uint32_t> out(count + 16, kUntouched);
    ConvertPixelsByWords(pixels.data() + 3, out.data() + 1, count, tables);
    EXPECT_EQ(out[0], kUntouched) << count;
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(out[1 + i], tables.words[pixels[3 + i]]) << count << " at " << i;
    }
    for (std::size_t i = count + 1; i < out.size(); ++i) ASSERT_EQ(out[i], kUntouched) << count;
  }
}

struct Lengths {
  const char* name;
  std::size_t from, to;  // every count in [from, to]
};

class ChosenConversion : public testing::TestWithParam<Lengths> {};

// The chosen conversion (the byte permutes where the processor has them) equals its twin over
// fresh random indices and palettes at every length, writes nothing past the end, and is
// exercised with every index value and both halves of each table.
TEST_P(ChosenConversion, EqualsTheWordLookup) {
  if (!ConvertsByPermutes()) GTEST_SKIP() << "no AVX-512 byte permutes on this processor";
  std::mt19937 random(static_cast<uint32_t>(GetParam().from * 131 + GetParam().to));
  for (std::size_t count = GetParam().from; count <= GetParam().to; ++count) {
    for (int round = 0; round < 4; ++round) {
      const PaletteTables tables = MakePaletteTables(RandomPalette(random));
      std::vector<uint8_t> pixels(count + 8);
      for (uint8_t& p : pixels) p = static_cast<uint8_t>(random());
      // One round walks through every index value in turn.
      if (round == 0) {
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
      }
      std::vector<uint32_t> expected(count + 20, kUntouched);
      std::vector<uint32_t> got(count + 20, kUntouched);
      ConvertPixelsByWords(pixels.data() + 1, expected.data() + 2, count, tables);
      ConvertPixels(pixels.data() + 1, got.data() + 2, count, tables);
      ASSERT_EQ(got, expected) << "count " << count << ", round " << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ChosenConversion,
    testing::Values(Lengths{"UpToOneStep", 0, 64}, Lengths{"AroundTheWindowsWidth", 65, 80},
                    Lengths{"UpToThreeSteps", 81, 200}, Lengths{"TheWholeScreen", 64000, 64000},
                    Lengths{"PastTheScreen", 64001, 64007}),
    [](const testing::TestParamInfo<Lengths>& info) { return std::string(info.param.name); });

// Rows apart from each other, as the flow window's: every width across the window's, each row
// equal to its own conversion, and the pixels between rows left as they were. The row counts
// go past one and two groups of eight, as the short ends of rows are converted eight rows at
// a time, and the flow window's own 152 rows of 72.
TEST(ConvertPixelRows, EachRowAsItsOwnConversion) {
  std::mt19937 random(31);
  constexpr std::size_t kStride = 320;
  struct Shape {
    std::size_t widthFrom, widthTo, rows;
  };
  for (const Shape& shape : {Shape{1, 160, 1}, Shape{1, 160, 5}, Shape{1, 160, 8},
                             Shape{1, 160, 9}, Shape{60, 140, 16}, Shape{60, 140, 17},
                             Shape{72, 72, 152}}) {
    const std::size_t rows = shape.rows;
    for (std::size_t width = shape.widthFrom; width <= shape.widthTo; ++width) {
      const PaletteTables tables = MakePaletteTables(RandomPalette(random));
      std::vector<uint8_t> pixels(kStride * rows);
      for (uint8_t& p : pixels) p = static_cast<uint8_t>(random());
      std::vector<uint32_t> expected(kStride * rows, kUntouched);
      for (std::size_t y = 0; y < rows; ++y) {
        ConvertPixelsByWords(pixels.data() + y * kStride + 3, expected.data() + y * kStride + 3,
                             width, tables);
      }
      std::vector<uint32_t> got(kStride * rows, kUntouched);
      ConvertPixelRows(pixels.data() + 3, got.data() + 3, kStride, width, rows, tables);
      ASSERT_EQ(got, expected) << "width " << width << ", rows " << rows;
    }
  }
}

// Every index alone, in every place of a step: a mistake in the order the lanes are put back
// in, or in which half of a table an index reads, moves or changes one pixel.
TEST(ConvertPixels, EveryIndexInEveryPlaceOfAStep) {
  if (!ConvertsByPermutes()) GTEST_SKIP() << "no AVX-512 byte permutes on this processor";
  std::mt19937 random(23);
  const PaletteTables tables = MakePaletteTables(RandomPalette(random));
  std::vector<uint8_t> pixels(64);
  std::vector<uint32_t> out(64);
  for (int value = 0; value < 256; ++value) {
    for (std::size_t place = 0; place < 64; ++place) {
      for (std::size_t i = 0; i < 64; ++i) pixels[i] = static_cast<uint8_t>(255 - value);
      pixels[place] = static_cast<uint8_t>(value);
      ConvertPixels(pixels.data(), out.data(), 64, tables);
      for (std::size_t i = 0; i < 64; ++i) {
        ASSERT_EQ(out[i], tables.words[pixels[i]]) << "value " << value << " at " << place;
      }
    }
  }
}

}  // namespace
}  // namespace cascadium
