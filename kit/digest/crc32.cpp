#include "kit/digest/crc32.h"

#include <array>

namespace cascadium {
namespace {

constexpr std::array<uint32_t, 256> MakeCrc32Table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();

}  // namespace

uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
  // The register is kept inverted between pieces, so the result of one piece is the CRC of
  // everything so far and can be passed straight back in.
  uint32_t value = ~crc;
  for (uint8_t byte : bytes) value = kCrc32Table[(value ^ byte) & 0xFF] ^ (value >> 8);
  return ~value;
}

}  // namespace cascadium
