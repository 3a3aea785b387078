// SPDX-License-Identifier: MIT
// The fast kernel passes against the straightforward ones: byte for byte, on every kind of
// buffer and with every edition's decay table, including buffers built to defeat the wavefront's
// prediction of each row's wrap.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "flow/kernel.h"
#include "kit/headless/headless_demo.h"
#include "tests/edition_names.h"

namespace cascadium {
namespace {

using Bytes = std::array<uint8_t, kFlowBufferBytes>;

// Pixel (column, row) of a buffer, header included in the offset.
uint8_t& Pixel(Bytes& bytes, int column, int row) {
  return bytes[kFlowHeaderBytes + row * kFlowColumns + column];
}

Bytes HeaderedBuffer(uint8_t fill) {
  Bytes bytes;
  bytes.fill(fill);
  bytes[0] = 0x40;
  bytes[1] = 0x02;
  bytes[2] = 0x98;
  bytes[3] = 0x00;
  return bytes;
}

// The flow buffer of a real run of the edition, a few hundred frames in.
Bytes CapturedBuffer(const EditionProfile& profile, int frames) {
  HeadlessDemo run(profile);
  for (int frame = 0; frame < frames; ++frame) run.Frame();
  return run.demo->flow.bytes;
}

// --- buffers ---------------------------------------------------------------------------------

struct BufferCase {
  const char* name;
  Bytes (*make)(const EditionProfile& profile, std::mt19937& random);
};

Bytes RandomBytes(const EditionProfile&, std::mt19937& random) {
  Bytes bytes = HeaderedBuffer(0);
  for (int i = kFlowHeaderBytes; i < kFlowBufferBytes; ++i)
    bytes[i] = static_cast<uint8_t>(random());
  return bytes;
}

// Mostly 0, with a few bright pixels anywhere, borders included.
Bytes SparseBytes(const EditionProfile&, std::mt19937& random) {
  Bytes bytes = HeaderedBuffer(0);
  for (int k = 0; k < 40; ++k) {
    bytes[kFlowHeaderBytes + random() % (kFlowColumns * kFlowRows)] =
        static_cast<uint8_t>(200 + random() % 56);
  }
  return bytes;
}

Bytes Captured300(const EditionProfile& profile, std::mt19937&) {
  return CapturedBuffer(profile, 300);
}
Bytes Captured40(const EditionProfile& profile, std::mt19937&) {
  return CapturedBuffer(profile, 40);
}

Bytes All255(const EditionProfile&, std::mt19937&) { return HeaderedBuffer(255); }
Bytes All4(const EditionProfile&, std::mt19937&) { return HeaderedBuffer(4); }
Bytes All0(const EditionProfile&, std::mt19937&) { return HeaderedBuffer(0); }

// Bright pixels in the columns whose neighbours wrap across row ends.
Bytes BrightEdgeColumns(const EditionProfile&, std::mt19937&) {
  Bytes bytes = HeaderedBuffer(0);
  for (int row = 1; row <= 150; row += 7) {
    Pixel(bytes, 0, row) = 255;
    Pixel(bytes, 71, row + 3 <= 150 ? row + 3 : row) = 250;
  }
  Pixel(bytes, 71, 150) = 255;  // its right neighbour is border row 151
  Pixel(bytes, 0, 1) = 255;     // its left neighbour is border row 0
  return bytes;
}

// Border rows of arbitrary values over a dark field: rows 1 and 150 are fed from them.
Bytes ArbitraryBorders(const EditionProfile&, std::mt19937& random) {
  Bytes bytes = HeaderedBuffer(0);
  for (int c = 0; c < kFlowColumns; ++c) {
    Pixel(bytes, c, 0) = static_cast<uint8_t>(random());
    Pixel(bytes, c, 151) = static_cast<uint8_t>(random());
  }
  return bytes;
}

// Bright right-hand columns in every row: the value that wraps into each row depends on new
// values its prediction cannot know, so nearly every row has to be repaired.
Bytes BrightRightEdge(const EditionProfile&, std::mt19937& random) {
  Bytes bytes = HeaderedBuffer(0);
  for (int row = 0; row < kFlowRows; ++row) {
    for (int c = 66; c < kFlowColumns; ++c) Pixel(bytes, c, row) = static_cast<uint8_t>(random());
  }
  return bytes;
}

// A bright diagonal through the whole buffer that crosses every row end.
Bytes WrappingStripes(const EditionProfile&, std::mt19937&) {
  Bytes bytes = HeaderedBuffer(0);
  for (int p = 0; p < kFlowColumns * kFlowRows; p += 73) {
    bytes[kFlowHeaderBytes + p] = 255;
    if (p + 1 < kFlowColumns * kFlowRows) bytes[kFlowHeaderBytes + p + 1] = 180;
  }
  return bytes;
}

void PrintTo(const BufferCase& c, std::ostream* out) { *out << c.name; }

const BufferCase kBuffers[] = {
    {"Random", RandomBytes},
    {"Sparse", SparseBytes},
    {"Captured", Captured300},
    {"CapturedEarly", Captured40},
    {"All255", All255},
    {"All4", All4},
    {"All0", All0},
    {"BrightEdgeColumns", BrightEdgeColumns},
    {"ArbitraryBorders", ArbitraryBorders},
    {"BrightRightEdge", BrightRightEdge},
    {"WrappingStripes", WrappingStripes},
};

// --- tables ----------------------------------------------------------------------------------

struct TableCase {
  const char* name;
  const EditionProfile* profile;  // the edition whose table, and whose captured run
  bool scrambled;                 // entries of random bits instead of the edition's
};

const TableCase kTables[] = {
    {"Decay14", &kEdition14, false},     {"Decay13", &kEdition13, false},
    {"Decay12", &kEdition12, false},     {"DecayEarly", &kEditionEarly, false},
    // A table that does not fade: a wrong wrap then changes whole rows and the rows below.
    {"Scrambled", &kEdition14, true},
};

void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

LookupTables TablesFor(const TableCase& table) {
  LookupTables tables;
  RandomSource random;
  BuildLookupTables(tables, random, *table.profile);
  if (table.scrambled) {
    std::mt19937 bits(99);
    for (int16_t& entry : tables.decay) entry = static_cast<int16_t>(bits());
  }
  return tables;
}

// The first pixel where two buffers differ, for a readable failure.
std::string FirstDifference(const Bytes& expected, const Bytes& actual) {
  for (int i = 0; i < kFlowBufferBytes; ++i) {
    if (expected[i] != actual[i]) {
      int p = i - kFlowHeaderBytes;
      return "first difference at column " + std::to_string(p % kFlowColumns) + ", row " +
             std::to_string(p / kFlowColumns) + ": expected " + std::to_string(expected[i]) +
             ", got " + std::to_string(actual[i]);
    }
  }
  return "";
}

using PassCase = std::tuple<TableCase, BufferCase>;
class FastPassEquality : public ::testing::TestWithParam<PassCase> {
 protected:
  // Several buffers of the kind, each run through several passes in a row, so later passes see
  // what earlier ones made of the buffer.
  template <typename Fast, typename Reference>
  void ExpectSameBytes(Fast fast, Reference reference) {
    const auto& [table, buffer] = GetParam();
    const LookupTables tables = TablesFor(table);
    std::mt19937 random(7);
    for (int sample = 0; sample < 3; ++sample) {
      Bytes expected = buffer.make(*table.profile, random);
      Bytes actual = expected;
      for (int pass = 1; pass <= 8; ++pass) {
        reference(expected, tables);
        fast(actual, tables);
        ASSERT_EQ(FirstDifference(expected, actual), "")
            << "sample " << sample << ", pass " << pass;
      }
    }
  }
};

TEST_P(FastPassEquality, FourNeighbourPassMatchesTheReference) {
  ExpectSameBytes(
      [](Bytes& b, const LookupTables& t) { FourNeighbourPass(b.data(), t.decay.data()); },
      [](Bytes& b, const LookupTables& t) {
        FourNeighbourPassReference(b.data(), t.decay.data());
      });
}

TEST_P(FastPassEquality, FiveTapPassMatchesTheReference) {
  ExpectSameBytes([](Bytes& b, const LookupTables& t) { FiveTapPass(b.data(), t.decay.data()); },
                  [](Bytes& b, const LookupTables& t) {
                    FiveTapPassReference(b.data(), t.decay.data());
                  });
}

// The unnumbered edition's inline blur, here and nowhere else: its fast form against its
// byte-by-byte one, and against the five-tap pass of the 1.2 kernel it stands in for.
auto ThroughByteAccess(void (*blur)(ByteAccess&, const LookupTables&)) {
  return [blur](Bytes& b, const LookupTables& t) {
    ByteAccess bytes;
    SelectByteBlock(bytes, {b.data(), kFlowBufferBytes});
    blur(bytes, t);
  };
}

TEST_P(FastPassEquality, InlineBlurMatchesItsByteByByteForm) {
  ExpectSameBytes(ThroughByteAccess(RunInlineBlur), ThroughByteAccess(RunInlineBlurReference));
}

TEST_P(FastPassEquality, InlineBlurIsTheFiveTapPass) {
  ExpectSameBytes(ThroughByteAccess(RunInlineBlurReference), [](Bytes& b, const LookupTables& t) {
    FiveTapPassReference(b.data(), t.decay.data());
  });
}

// With the 1.2 kernel's table, too: the unnumbered edition builds the very same one.
TEST(InlineBlur, HasThe12KernelsDecayTable) {
  EXPECT_EQ(TablesFor({"DecayEarly", &kEditionEarly, false}).decay,
            TablesFor({"Decay12", &kEdition12, false}).decay);
}

INSTANTIATE_TEST_SUITE_P(
    TablesAndBuffers, FastPassEquality,
    ::testing::Combine(::testing::ValuesIn(kTables), ::testing::ValuesIn(kBuffers)),
    [](const ::testing::TestParamInfo<PassCase>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// The wrap of row r as the pass predicts it: the new value (r - 1, 71) would take if its left
// and upper neighbours kept their old values. Used only to show that the fixtures below really
// make the prediction fail, so the repair is what the equality above rests on.
int WrongWraps(const Bytes& before, const Bytes& after, const int16_t* decay, bool fiveTaps) {
  auto at = [](const Bytes& b, int c, int r) { return b[kFlowHeaderBytes + r * kFlowColumns + c]; };
  int wrong = 0;
  for (int r = 2; r <= 150; ++r) {
    int sum = at(before, 70, r - 1) + at(before, 71, r - 2) + at(before, 0, r) + at(before, 71, r) +
              (fiveTaps ? at(before, 71, r - 1) : 0);
    if (static_cast<uint8_t>(decay[sum]) != at(after, 71, r - 1)) ++wrong;
  }
  return wrong;
}

struct DefeatCase {
  const char* name;
  Bytes (*make)(const EditionProfile& profile, std::mt19937& random);
  bool scrambled;
  int atLeast;  // rows whose wrap the prediction gets wrong
};
void PrintTo(const DefeatCase& c, std::ostream* out) { *out << c.name; }
class WrapPredictionDefeated : public ::testing::TestWithParam<DefeatCase> {};
TEST_P(WrapPredictionDefeated, RepairedRowsStillMatchTheReference) {
  const DefeatCase& c = GetParam();
  const LookupTables tables = TablesFor({c.name, &kEdition14, c.scrambled});
  std::mt19937 random(3);
  for (bool fiveTaps : {false, true}) {
    const Bytes before = c.make(kEdition14, random);
    Bytes expected = before;
    Bytes actual = before;
    if (fiveTaps) {
      FiveTapPassReference(expected.data(), tables.decay.data());
      FiveTapPass(actual.data(), tables.decay.data());
    } else {
      FourNeighbourPassReference(expected.data(), tables.decay.data());
      FourNeighbourPass(actual.data(), tables.decay.data());
    }
    EXPECT_GE(WrongWraps(before, expected, tables.decay.data(), fiveTaps), c.atLeast)
        << "the fixture no longer defeats the prediction";
    EXPECT_EQ(FirstDifference(expected, actual), "") << (fiveTaps ? "five taps" : "four");
  }
}
INSTANTIATE_TEST_SUITE_P(
    Fixtures, WrapPredictionDefeated,
    ::testing::Values(DefeatCase{"BrightRightEdge", BrightRightEdge, false, 100},
                      DefeatCase{"RandomBytes", RandomBytes, false, 100},
                      DefeatCase{"WrappingStripes", WrappingStripes, false, 1},
                      DefeatCase{"ScrambledTable", RandomBytes, true, 140}),
    [](const auto& info) { return info.param.name; });

// One bright pixel on a dark field, in every row, borders included, and in the columns where
// rows start, end and where the band of rows in flight hands its pixels on: every slot of the
// wavefront in every period, and the steps where a slot starts or finishes a row, meet a pixel
// whose spread shows where the pass wrote it.
struct ImpulseCase {
  const char* name;
  const EditionProfile* profile;
  bool fiveTaps;
  uint8_t brightness;
};
void PrintTo(const ImpulseCase& c, std::ostream* out) { *out << c.name; }
class SinglePixelEverywhere : public ::testing::TestWithParam<ImpulseCase> {};
TEST_P(SinglePixelEverywhere, SpreadsAsInTheReference) {
  const ImpulseCase& c = GetParam();
  const LookupTables tables = TablesFor({c.name, c.profile, false});
  const int16_t* decay = tables.decay.data();
  int spreading = 0;
  for (int row = 0; row < kFlowRows; ++row) {
    for (int column : {0, 1, 2, 8, 9, 10, 11, 12, 35, 61, 62, 63, 69, 70, 71}) {
      Bytes expected = HeaderedBuffer(0);
      Pixel(expected, column, row) = c.brightness;
      Bytes actual = expected;
      for (int pass = 1; pass <= 2; ++pass) {
        if (c.fiveTaps) {
          FiveTapPassReference(expected.data(), decay);
          FiveTapPass(actual.data(), decay);
        } else {
          FourNeighbourPassReference(expected.data(), decay);
          FourNeighbourPass(actual.data(), decay);
        }
        ASSERT_EQ(FirstDifference(expected, actual), "")
            << "pixel at column " << column << ", row " << row << ", pass " << pass;
      }
      if (expected != HeaderedBuffer(0)) ++spreading;
    }
  }
  // The fixture means something only if the marks survive the passes.
  EXPECT_GT(spreading, 0);
}
INSTANTIATE_TEST_SUITE_P(
    Editions, SinglePixelEverywhere,
    ::testing::Values(ImpulseCase{"FourNeighbour14", &kEdition14, false, 255},
                      ImpulseCase{"FourNeighbour13", &kEdition13, false, 255},
                      ImpulseCase{"FiveTap12", &kEdition12, true, 255},
                      ImpulseCase{"FiveTapEarly", &kEditionEarly, true, 200}),
    [](const auto& info) { return info.param.name; });

// The machine-code entry runs the fast passes: a far call into either image gives the
// reference's bytes.
class FastPassThroughTheKernel : public ::testing::TestWithParam<const EditionProfile*> {};
TEST_P(FastPassThroughTheKernel, GivesTheReferenceBytes) {
  const EditionProfile& profile = *GetParam();
  HeadlessDemo run(profile);
  run.Frames(120);
  Demo& demo = *run.demo;
  Bytes expected = demo.flow.bytes;
  if (profile.blurMode == BlurMode::kFiveTapKernel) {
    FiveTapPassReference(expected.data(), demo.tables.decay.data());
  } else {
    FourNeighbourPassReference(expected.data(), demo.tables.decay.data());
  }
  RunKernel(demo.platform, demo.kernel);
  EXPECT_EQ(FirstDifference(expected, demo.flow.bytes), "");
}
INSTANTIATE_TEST_SUITE_P(KernelEditions, FastPassThroughTheKernel,
                         ::testing::Values(&kEdition14, &kEdition13, &kEdition12),
                         EditionName);

}  // namespace
}  // namespace cascadium
