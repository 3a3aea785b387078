// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/digest/crc32.h"
#include "kit/digest/sha256.h"

namespace cascadium {
namespace {

std::span<const uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct DigestCase {
  const char* name;
  std::string message;
  const char* sha256;
};

// The published vectors, and messages whose lengths put the padding's 1 bit and length at
// every block edge (their digests from coreutils' sha256sum).
std::vector<DigestCase> DigestCases() {
  return {
      {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"FourHundredFortyEightBits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"EightHundredNinetySixBits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"OneMillionA", std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"FiftyFiveBytes", std::string(55, 'a'),
       "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {"FiftySixBytes", std::string(56, 'a'),
       "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {"SixtyThreeBytes", std::string(63, 'a'),
       "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {"SixtyFourBytes", std::string(64, 'a'),
       "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {"HundredNineteenBytes", std::string(119, 'a'),
       "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {"HundredTwentyBytes", std::string(120, 'a'),
       "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
  };
}

class Sha256Vectors : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Sha256Vectors, WholeMessage) {
  EXPECT_EQ(DigestHex(Sha256Of(BytesOf(GetParam().message))), GetParam().sha256);
}

// Pieces of growing length (1, 2, 3, ...) cross every block edge at a different offset.
TEST_P(Sha256Vectors, FedInPieces) {
  std::span<const uint8_t> rest = BytesOf(GetParam().message);
  Sha256State state;
  for (size_t piece = 1; !rest.empty(); ++piece) {
    size_t size = std::min(piece, rest.size());
    UpdateSha256(state, rest.first(size));
    rest = rest.subspan(size);
  }
  EXPECT_EQ(DigestHex(FinishSha256(state)), GetParam().sha256);
}

INSTANTIATE_TEST_SUITE_P(Published, Sha256Vectors, ::testing::ValuesIn(DigestCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Crc32, CheckValues) {
  EXPECT_EQ(UpdateCrc32(0, BytesOf("123456789")), 0xCBF43926u);
  EXPECT_EQ(UpdateCrc32(0, BytesOf("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
  EXPECT_EQ(UpdateCrc32(0, BytesOf("")), 0u);
  EXPECT_EQ(UpdateCrc32(0, BytesOf(std::string(1, '\0'))), 0xD202EF8Du);
}

TEST(Crc32, PiecesGiveTheWholeMessagesValue) {
  uint32_t crc = 0;
  for (std::string_view piece : {"1", "", "2345", "6789"}) crc = UpdateCrc32(crc, BytesOf(piece));
  EXPECT_EQ(crc, 0xCBF43926u);
}

// The polynomial bit by bit, as it is defined, against the eight-byte steps: every length from 0
// to 67 (every tail an eight-byte step leaves) at every start offset 0 to 7 (every alignment).
uint32_t BitwiseCrc32(std::span<const uint8_t> bytes) {
  uint32_t value = 0xFFFFFFFFu;
  for (uint8_t byte : bytes) {
    value ^= byte;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
  }
  return ~value;
}

TEST(Crc32, EveryLengthAndAlignmentAgreesWithTheBitwiseDefinition) {
  std::vector<uint8_t> bytes(80);
  uint32_t seed = 12345;
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  for (size_t start = 0; start < 8; ++start) {
    for (size_t length = 0; start + length <= 75 && length < 68; ++length) {
      std::span<const uint8_t> piece(bytes.data() + start, length);
      ASSERT_EQ(UpdateCrc32(0, piece), BitwiseCrc32(piece)) << start << " + " << length;
      // Split anywhere, the same value.
      const size_t cut = length / 3;
      ASSERT_EQ(UpdateCrc32(UpdateCrc32(0, piece.first(cut)), piece.subspan(cut)),
                BitwiseCrc32(piece));
    }
  }
}

// Long pieces are folded 64 bytes at a time where the processor can: every length from 0 to 400
// (each count of whole blocks and every tail after them) at every start offset 0 to 15, and a
// piece of a run state's size, against the definition and against the portable table steps.
TEST(Crc32, LongPiecesAgreeWithTheDefinitionAndThePortableSteps) {
  std::vector<uint8_t> bytes(100'000);
  uint32_t seed = 777;
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  const std::span<const uint8_t> all(bytes);
  for (size_t start = 0; start < 16; ++start) {
    for (size_t length = 0; length <= 400; ++length) {
      const std::span<const uint8_t> piece = all.subspan(start, length);
      const uint32_t expected = BitwiseCrc32(piece);
      ASSERT_EQ(UpdateCrc32(0, piece), expected) << start << " + " << length;
      ASSERT_EQ(UpdateCrc32Tables(0, piece), expected) << start << " + " << length;
      // A register carried in from an earlier piece is folded in as well.
      const size_t cut = length / 5;
      ASSERT_EQ(UpdateCrc32(UpdateCrc32(0, piece.first(cut)), piece.subspan(cut)), expected)
          << start << " + " << length << " cut at " << cut;
    }
  }
  const std::span<const uint8_t> block = all.subspan(3, 98'765);
  EXPECT_EQ(UpdateCrc32(0, block), BitwiseCrc32(block));
  EXPECT_EQ(UpdateCrc32(0xDEADBEEF, block), UpdateCrc32Tables(0xDEADBEEF, block));
}

}  // namespace
}  // namespace cascadium
