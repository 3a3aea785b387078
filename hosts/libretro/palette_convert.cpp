// SPDX-License-Identifier: MIT
#include "hosts/libretro/palette_convert.h"

#include <algorithm>
#include <cstring>

#include "kit/present/colour.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define CASCADIUM_BYTE_PERMUTES 1
#endif

namespace cascadium {

PaletteTables MakePaletteTables(const std::array<Rgb, 256>& palette) {
  PaletteTables tables;
  tables.words = PaletteArgb(palette);
  for (int i = 0; i < 256; ++i) {
    const uint32_t word = tables.words[i];
    tables.red[i] = static_cast<uint8_t>(word >> 16);
    tables.green[i] = static_cast<uint8_t>(word >> 8);
    tables.blue[i] = static_cast<uint8_t>(word);
  }
  return tables;
}

// Eight indices read at once and eight words written at once, so the loop is bound by the
// table's loads alone; then the last few one by one. Bytes and words are taken in the host's
// order, which is the order of the pixels on the screen on every host.
void ConvertPixelsByWords(const uint8_t* __restrict pixels, uint32_t* __restrict out,
                          std::size_t count, const PaletteTables& tables) {
  const uint32_t* __restrict words = tables.words.data();
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint8_t eight[8];
    std::memcpy(eight, pixels + i, 8);
    uint32_t converted[8];
    for (int k = 0; k < 8; ++k) converted[k] = words[eight[k]];
    std::memcpy(out + i, converted, sizeof converted);
  }
  for (; i < count; ++i) out[i] = words[pixels[i]];
}

#ifdef CASCADIUM_BYTE_PERMUTES
namespace {

#define CASCADIUM_PERMUTES_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))
// The steps are inlined into the row loop, so the twelve table registers stay loaded across
// all the rows rather than being read back from memory at every step.
#define CASCADIUM_PERMUTES_STEP CASCADIUM_PERMUTES_TARGET __attribute__((always_inline)) inline

// One 256-entry byte table held in four registers, looked up for 64 indices: a two-register
// permute covers 128 entries (the index's low seven bits), and the index's top bit picks which
// half's result is kept.
struct ByteTable {
  __m512i quarter[4];
};

CASCADIUM_PERMUTES_STEP ByteTable LoadTable(const std::array<uint8_t, 256>& bytes) {
  ByteTable table;
  for (int q = 0; q < 4; ++q) table.quarter[q] = _mm512_loadu_si512(bytes.data() + 64 * q);
  return table;
}

CASCADIUM_PERMUTES_STEP __m512i LookUp(const ByteTable& table, __m512i indices,
                                                __mmask64 high) {
  const __m512i low = _mm512_permutex2var_epi8(table.quarter[0], indices, table.quarter[1]);
  const __m512i upper = _mm512_permutex2var_epi8(table.quarter[2], indices, table.quarter[3]);
  return _mm512_mask_blend_epi8(high, low, upper);
}

// The byte unpacks below interleave within each 128-bit lane: the j-th word register's lane l
// holds positions 16 l + 4 j to 16 l + 4 j + 3 of the looked-up bytes. So the indices are first
// put in the order that makes that register's lanes the pixels 16 j + 4 l on, and each word
// register is then sixteen pixels in screen order.
// Made once, not per call: the core converts row by row.
struct LaneOrder {
  alignas(64) uint8_t order[64];
  constexpr LaneOrder() : order{} {
    for (int l = 0; l < 4; ++l) {
      for (int j = 0; j < 4; ++j) {
        for (int m = 0; m < 4; ++m) {
          order[16 * l + 4 * j + m] = static_cast<uint8_t>(16 * j + 4 * l + m);
        }
      }
    }
  }
};
constexpr LaneOrder kLaneOrder;

// 64 indices into 64 words: `words` receives them as four registers of sixteen.
CASCADIUM_PERMUTES_STEP void ConvertStep(__m512i indices, const ByteTable& red,
                                                  const ByteTable& green, const ByteTable& blue,
                                                  __m512i words[4]) {
  indices = _mm512_maskz_permutexvar_epi8(~__mmask64{0},
                                          _mm512_load_si512(kLaneOrder.order), indices);
  // (The zero-masked permute: the unmasked one's header leaves an unused source
  // uninitialised, which g++ warns of.)
  const __mmask64 high = _mm512_movepi8_mask(indices);
  const __m512i r = LookUp(red, indices, high);
  const __m512i g = LookUp(green, indices, high);
  const __m512i b = LookUp(blue, indices, high);
  const __m512i opaque = _mm512_set1_epi8(static_cast<char>(0xFF));
  // Little-endian words: blue, green, red, then the opaque top byte.
  const __m512i bgLow = _mm512_unpacklo_epi8(b, g);
  const __m512i bgHigh = _mm512_unpackhi_epi8(b, g);
  const __m512i raLow = _mm512_unpacklo_epi8(r, opaque);
  const __m512i raHigh = _mm512_unpackhi_epi8(r, opaque);
  words[0] = _mm512_unpacklo_epi16(bgLow, raLow);
  words[1] = _mm512_unpackhi_epi16(bgLow, raLow);
  words[2] = _mm512_unpacklo_epi16(bgHigh, raHigh);
  words[3] = _mm512_unpackhi_epi16(bgHigh, raHigh);
}

CASCADIUM_PERMUTES_STEP void StoreStep(uint32_t* out, const __m512i words[4]) {
  _mm512_storeu_si512(out, words[0]);
  _mm512_storeu_si512(out + 16, words[1]);
  _mm512_storeu_si512(out + 32, words[2]);
  _mm512_storeu_si512(out + 48, words[3]);
}

CASCADIUM_PERMUTES_STEP void ConvertSpan(const uint8_t* pixels, uint32_t* out,
                                                  std::size_t count, const ByteTable& red,
                                                  const ByteTable& green, const ByteTable& blue) {
  __m512i words[4];
  if (count < 64) {
    // Fewer than a step: the bytes past the end are not read (a masked load leaves them), and
    // the words are written through a buffer.
    const __mmask64 present = (__mmask64{1} << count) - 1;
    ConvertStep(_mm512_maskz_loadu_epi8(present, pixels), red, green, blue, words);
    alignas(64) uint32_t all[64];
    StoreStep(all, words);
    std::memcpy(out, all, count * sizeof(uint32_t));
    return;
  }
  std::size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    ConvertStep(_mm512_loadu_si512(pixels + i), red, green, blue, words);
    StoreStep(out + i, words);
  }
  // A part step left: the last 64 pixels converted again, over words already right (a row of
  // the flow window is one step and an eighth).
  if (i < count) {
    ConvertStep(_mm512_loadu_si512(pixels + count - 64), red, green, blue, words);
    StoreStep(out + count - 64, words);
  }
}

// The last few pixels of eight rows at once (a row's part step of up to eight, as the flow
// window's 72 = 64 + 8 leaves): the rows' tails side by side make one step, so a row costs an
// eighth of a step for them rather than a whole one. `rows` is one to eight.
constexpr std::size_t kTailRows = 8;
constexpr std::size_t kMaxTail = 64 / kTailRows;

CASCADIUM_PERMUTES_STEP void ConvertTails(const uint8_t* pixels, uint32_t* out,
                                                   std::size_t stride, std::size_t tail,
                                                   std::size_t rows, const ByteTable& red,
                                                   const ByteTable& green, const ByteTable& blue) {
  alignas(64) uint8_t indices[64] = {};
  for (std::size_t y = 0; y < rows; ++y) {
    if (tail == kMaxTail) {
      std::memcpy(indices + kMaxTail * y, pixels + y * stride, kMaxTail);
    } else {
      std::memcpy(indices + kMaxTail * y, pixels + y * stride, tail);
    }
  }
  __m512i words[4];
  ConvertStep(_mm512_load_si512(indices), red, green, blue, words);
  alignas(64) uint32_t all[64];
  StoreStep(all, words);
  for (std::size_t y = 0; y < rows; ++y) {
    if (tail == kMaxTail) {
      std::memcpy(out + y * stride, all + kMaxTail * y, kMaxTail * sizeof(uint32_t));
    } else {
      std::memcpy(out + y * stride, all + kMaxTail * y, tail * sizeof(uint32_t));
    }
  }
}

// Rows of `width` pixels `stride` apart, the tables loaded once for them all.
CASCADIUM_PERMUTES_TARGET void ConvertRowsByPermutes(const uint8_t* pixels, uint32_t* out,
                                                     std::size_t stride, std::size_t width,
                                                     std::size_t rows,
                                                     const PaletteTables& tables) {
  const ByteTable red = LoadTable(tables.red);
  const ByteTable green = LoadTable(tables.green);
  const ByteTable blue = LoadTable(tables.blue);
  const std::size_t tail = width % 64;
  if (width < 64 || tail == 0 || tail > kMaxTail) {
    for (std::size_t y = 0; y < rows; ++y) {
      ConvertSpan(pixels + y * stride, out + y * stride, width, red, green, blue);
    }
    return;
  }
  const std::size_t whole = width - tail;
  for (std::size_t y = 0; y < rows; ++y) {
    ConvertSpan(pixels + y * stride, out + y * stride, whole, red, green, blue);
  }
  for (std::size_t y = 0; y < rows; y += kTailRows) {
    ConvertTails(pixels + y * stride + whole, out + y * stride + whole, stride, tail,
                 std::min(kTailRows, rows - y), red, green, blue);
  }
}

bool HasBytePermutes() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
  }();
  return has;
}

}  // namespace
#endif

bool ConvertsByPermutes() {
#ifdef CASCADIUM_BYTE_PERMUTES
  return HasBytePermutes();
#else
  return false;
#endif
}

void ConvertPixels(const uint8_t* pixels, uint32_t* out, std::size_t count,
                   const PaletteTables& tables) {
#ifdef CASCADIUM_BYTE_PERMUTES
  if (HasBytePermutes()) {
    ConvertRowsByPermutes(pixels, out, count, count, 1, tables);
    return;
  }
#endif
  ConvertPixelsByWords(pixels, out, count, tables);
}

}  // namespace cascadium

namespace cascadium {

void ConvertPixelRows(const uint8_t* pixels, uint32_t* out, std::size_t stride,
                      std::size_t width, std::size_t rows, const PaletteTables& tables) {
#ifdef CASCADIUM_BYTE_PERMUTES
  if (HasBytePermutes()) {
    ConvertRowsByPermutes(pixels, out, stride, width, rows, tables);
    return;
  }
#endif
  for (std::size_t y = 0; y < rows; ++y) {
    ConvertPixelsByWords(pixels + y * stride, out + y * stride, width, tables);
  }
}

}  // namespace cascadium
