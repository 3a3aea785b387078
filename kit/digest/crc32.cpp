// SPDX-License-Identifier: MIT
#include "kit/digest/crc32.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CASCADIUM_CRC32_FOLDING 1
#endif

namespace cascadium {
namespace {

// Slicing by eight: table k gives the CRC of a byte followed by k zero bytes, so eight bytes
// are folded in with eight independent loads instead of a chain of eight dependent ones. A run
// state of 100 kB is checksummed on every save and load, so this is most of their cost.
using Crc32Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Crc32Tables MakeCrc32Tables() {
  Crc32Tables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    tables[0][i] = value;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    for (size_t k = 1; k < tables.size(); ++k) {
      tables[k][i] = tables[0][tables[k - 1][i] & 0xFF] ^ (tables[k - 1][i] >> 8);
    }
  }
  return tables;
}

constexpr Crc32Tables kCrc32Tables = MakeCrc32Tables();

// The table steps on the register as it is kept inside a piece (inverted).
uint32_t TableSteps(uint32_t value, const uint8_t* at, size_t left) {
  const auto& t = kCrc32Tables;
  for (; left >= 8; left -= 8, at += 8) {
    // The bytes are assembled in order, so the result does not depend on the host's byte order.
    const uint32_t low = value ^ (uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 |
                                  uint32_t{at[3]} << 24);
    value = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
            t[4][low >> 24] ^ t[3][at[4]] ^ t[2][at[5]] ^ t[1][at[6]] ^ t[0][at[7]];
  }
  for (; left > 0; --left, ++at) value = t[0][(value ^ *at) & 0xFF] ^ (value >> 8);
  return value;
}

#ifdef CASCADIUM_CRC32_FOLDING

// Carry-less multiplication folds 64 bytes at a time: four 128-bit lanes, each multiplied by
// x^512 mod P (split in two 33-bit constants, one per half) and added to the lane 64 bytes on,
// which leaves the remainder unchanged. The four lanes are then folded into one by x^128 mod P,
// and that lane's 16 bytes, with the register cleared, are what the table steps finish on: a
// message and its folded form leave the same register.
constexpr size_t kFoldBlock = 64;

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i lane, __m128i constants,
                                                            __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul,sse2"))) uint32_t FoldedSteps(uint32_t value, const uint8_t* at,
                                                            size_t left) {
  const __m128i by512 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i by128 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const auto load = [](const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  __m128i l0 = _mm_xor_si128(load(at), _mm_cvtsi32_si128(static_cast<int>(value)));
  __m128i l1 = load(at + 16);
  __m128i l2 = load(at + 32);
  __m128i l3 = load(at + 48);
  at += kFoldBlock;
  left -= kFoldBlock;
  for (; left >= kFoldBlock; left -= kFoldBlock, at += kFoldBlock) {
    l0 = Fold(l0, by512, load(at));
    l1 = Fold(l1, by512, load(at + 16));
    l2 = Fold(l2, by512, load(at + 32));
    l3 = Fold(l3, by512, load(at + 48));
  }
  __m128i one = Fold(l0, by128, l1);
  one = Fold(one, by128, l2);
  one = Fold(one, by128, l3);
  uint8_t folded[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), one);
  return TableSteps(TableSteps(0, folded, sizeof folded), at, left);
}

bool HasCarrylessMultiply() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return has;
}

#endif

}  // namespace

uint32_t UpdateCrc32Tables(uint32_t crc, std::span<const uint8_t> bytes) {
  // The register is kept inverted between pieces, so the result of one piece is the CRC of
  // everything so far and can be passed straight back in.
  return ~TableSteps(~crc, bytes.data(), bytes.size());
}

bool Crc32Folds() {
#ifdef CASCADIUM_CRC32_FOLDING
  return HasCarrylessMultiply();
#else
  return false;
#endif
}

uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
#ifdef CASCADIUM_CRC32_FOLDING
  if (bytes.size() >= 2 * kFoldBlock && HasCarrylessMultiply()) {
    return ~FoldedSteps(~crc, bytes.data(), bytes.size());
  }
#endif
  return UpdateCrc32Tables(crc, bytes);
}

}  // namespace cascadium
