// SPDX-License-Identifier: MIT
// The fast passes. In row order pixel (r, c) needs the new values of its left neighbour and of
// the pixel above, and the old values of its right neighbour and of the pixel below. So row r
// can run one column behind row r - 1: a band of rows advances together along the diagonal,
// each row on its own chain, and the pixel above is the one its upper row computed in the step
// before, still in a register. Each pixel then costs one load of its old terms, one table load
// and one store, where a pass that reads its neighbours back from the buffer costs a load more.
//
// The one dependency this breaks is the wrap: column 0 of row r needs the new value of column
// 71 of row r - 1, which is not ready when row r starts. It is predicted, and after the pass
// every row whose prediction failed is computed again from column 0 until it agrees with what
// was stored, together with the rows below it that read its changed values as their upper
// neighbours. The result is that of the reference for every buffer and every table.
#include "flow/kernel_passes.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace cascadium {
namespace {

constexpr int kColumns = kFlowColumns;
constexpr int kPassRows = kFlowRows - 2;  // rows 1 to 150 are written
// Rows in flight at once: enough chains to cover a table load's latency, few enough that
// their values stay in the registers of a 64-bit processor. It divides the 150 rows, so every
// period of the band is whole.
constexpr int kSlots = 10;
constexpr int kPeriods = kPassRows / kSlots;
static_assert(kPeriods * kSlots == kPassRows);
static_assert(kSlots <= kColumns);

// What one pass works from: the old part of every pixel's sum, the predicted wrap of each row,
// and where the new values go.
struct Wavefront {
  uint8_t* rows;             // row 1, column 0
  const uint16_t* oldTerms;  // pixel (r, c) of rows 1 to 150 at (r - 1) * 72 + c
  const int16_t* decay;
  std::array<uint8_t, kFlowRows> wrap;  // predicted new value of (r - 1, 71), for row r
};

// The low byte of a table entry, read as a byte: the value joins the next sum at once, with no
// truncation on the chain. Values are held at the width of an address, so a sum indexes the
// table with no widening on the chain either.
static_assert(std::endian::native == std::endian::little);
inline std::size_t DecayByte(const int16_t* decay, std::size_t sum) {
  return *reinterpret_cast<const uint8_t*>(decay + sum);
}

// The old values a pixel's sum takes: its right and lower neighbours, and for the five-tap pass
// the pixel itself. They are all known before the pass begins, so one loop the compiler can
// vectorise gathers them (the buffer and the terms are separate arrays).
//
// For WebAssembly the loop is written eight pixels at a time, each term eight bytes widened to
// words: left to itself, its compiler made the five-tap gather reuse one load for two terms
// through shuffles, which V8 runs slowly (a third of the pass; with the eight-wide form, a
// tenth). GCC makes the plain loop the better code on x86.
#if defined(__wasm__)
using EightBytes = uint8_t __attribute__((vector_size(8)));
using EightWords = uint16_t __attribute__((vector_size(16)));
static_assert(kKernelPixels % 8 == 0);

inline EightWords WidenEight(const uint8_t* at) {
  EightBytes bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return __builtin_convertvector(bytes, EightWords);
}

template <bool kFiveTaps>
void GatherOldTerms(const uint8_t* buffer, uint16_t* oldTerms) {
  const uint8_t* first = buffer + kFirstKernelPixel;
  for (int i = 0; i < kKernelPixels; i += 8) {
    EightWords sum = WidenEight(first + i + 1) + WidenEight(first + i + kColumns);
    if constexpr (kFiveTaps) sum += WidenEight(first + i);
    std::memcpy(oldTerms + i, &sum, sizeof sum);
  }
}
#else
template <bool kFiveTaps>
void GatherOldTerms(const uint8_t* __restrict buffer, uint16_t* __restrict oldTerms) {
  const uint8_t* first = buffer + kFirstKernelPixel;
  for (int i = 0; i < kKernelPixels; ++i) {
    int sum = first[i + 1] + first[i + kColumns];
    if constexpr (kFiveTaps) sum += first[i];
    oldTerms[i] = static_cast<uint16_t>(sum);
  }
}
#endif

// The wrap of row r is predicted as the value (r - 1, 71) would take if its left and upper
// neighbours kept their old values, which holds wherever the picture is still, as it is at the
// buffer's right edge almost always. Row 1's wrap is border row 0 and needs no prediction.
void PredictWraps(Wavefront& wave, const uint8_t* buffer) {
  const uint8_t* pixels = buffer + kFlowHeaderBytes;
  wave.wrap[1] = pixels[kColumns - 1];
  for (int r = 2; r <= kPassRows; ++r) {
    std::size_t sum = pixels[(r - 1) * kColumns + kColumns - 2] +
                      pixels[(r - 2) * kColumns + kColumns - 1] +
                      wave.oldTerms[(r - 2) * kColumns + kColumns - 1];
    wave.wrap[r] = static_cast<uint8_t>(DecayByte(wave.decay, sum));
  }
}

// The band: slot k works on rows k + 1, k + 1 + kSlots, k + 1 + 2 kSlots, ..., one period of 72
// steps a row, and runs one column behind slot k - 1. In step i of period m, slot k <= i is at
// column i - k of row k + 1 + kSlots m, and slot k > i finishes column 72 + i - k of its row of
// period m - 1. Relative to pixel i of the period's first row, the pixel of slot k is then
// 71 k further on, less 72 (kSlots - 1) for a slot still finishing the row before.
struct Slots {
  std::array<std::size_t, kSlots> value;  // the new value each slot stored last
};

// One pixel of slot k at the compile-time distance `at` from the step's pointers. The slot
// above (k - 1) has not yet moved on in this step, so its value is this pixel's upper
// neighbour; slot 0's upper row belongs to the last slot of the period before, or is border
// row 0, and is read back from the buffer. A slot starting its row takes the predicted wrap
// as its left neighbour. Forced inline, as everything the steps are made of: a step must become
// one block of code for the chains to stay in registers.
template <int k, int at, bool kStartsRow>
[[gnu::always_inline]] inline void SlotPixel(Slots& slots, uint8_t* pixels, const uint16_t* old,
                                             const int16_t* decay, const uint8_t* wraps) {
  std::size_t up;
  if constexpr (k == 0) {
    up = pixels[at - kColumns];
  } else {
    up = slots.value[k - 1];
  }
  const std::size_t left = kStartsRow ? wraps[k] : slots.value[k];
  // The terms off the chain are added first.
  const std::size_t value = DecayByte(decay, left + (up + old[at]));
  slots.value[k] = value;
  pixels[at] = static_cast<uint8_t>(value);
}

template <int i, int kFirst, int kLast, int k>
[[gnu::always_inline]] inline void StepSlot(Slots& slots, uint8_t* pixels, const uint16_t* old,
                                            const int16_t* decay, const uint8_t* wraps) {
  if constexpr (k >= kFirst && k <= kLast) {
    constexpr int at = (kColumns - 1) * k - (k > i ? kColumns * (kSlots - 1) : 0);
    SlotPixel<k, at, k == i>(slots, pixels, old, decay, wraps);
  }
}

// Step i of a period for slots kFirst to kLast, the last slot first, so that every slot still
// sees the value its upper slot stored in the step before. `pixels` and `old` point at pixel i
// of the period's first row; `wraps` at the wrap of that row. A step past the first kSlots of a
// period has every slot in its own row of the period (pass i = kColumns).
template <int i, int kFirst, int kLast, int... n>
[[gnu::always_inline]] inline void Step(std::integer_sequence<int, n...>, Slots& slots,
                                        uint8_t* pixels, const uint16_t* old,
                                        const int16_t* decay, const uint8_t* wraps) {
  (StepSlot<i, kFirst, kLast, kSlots - 1 - n>(slots, pixels, old, decay, wraps), ...);
}

template <int i, int kFirst, int kLast>
[[gnu::always_inline]] inline void StepOf(Slots& slots, uint8_t* pixels, const uint16_t* old,
                                          const int16_t* decay, const uint8_t* wraps) {
  Step<i, kFirst, kLast>(std::make_integer_sequence<int, kSlots>{}, slots, pixels + i, old + i,
                         decay, wraps);
}

// The first kSlots steps of a period, where one slot after another starts its row. In the first
// period no slot has a row before to finish, so only slots 0 to i work in step i.
template <bool kFirstPeriod, int... i>
[[gnu::always_inline]] inline void RowStarts(std::integer_sequence<int, i...>, Slots& slots,
                                             uint8_t* pixels, const uint16_t* old,
                                             const int16_t* decay, const uint8_t* wraps) {
  (StepOf<i, 0, kFirstPeriod ? i : kSlots - 1>(slots, pixels, old, decay, wraps), ...);
}

// After the last period, slots 1 to kSlots - 1 still have the ends of their rows to finish.
template <int... i>
[[gnu::always_inline]] inline void RowEnds(std::integer_sequence<int, i...>, Slots& slots,
                                           uint8_t* pixels, const uint16_t* old,
                                           const int16_t* decay) {
  (StepOf<i, i + 1, kSlots - 1>(slots, pixels, old, decay, nullptr), ...);
}

void RunWavefront(const Wavefront& wave) {
  Slots slots{};
  const int16_t* decay = wave.decay;
  for (int m = 0; m < kPeriods; ++m) {
    uint8_t* pixels = wave.rows + kColumns * kSlots * m;
    const uint16_t* old = wave.oldTerms + kColumns * kSlots * m;
    const uint8_t* wraps = wave.wrap.data() + 1 + kSlots * m;
    if (m == 0) {
      RowStarts<true>(std::make_integer_sequence<int, kSlots>{}, slots, pixels, old, decay, wraps);
    } else {
      RowStarts<false>(std::make_integer_sequence<int, kSlots>{}, slots, pixels, old, decay,
                       wraps);
    }
    for (int i = kSlots; i < kColumns; ++i) {
      StepOf<kColumns, 0, kSlots - 1>(slots, pixels + i - kColumns, old + i - kColumns, decay,
                                      nullptr);
    }
  }
  RowEnds(std::make_integer_sequence<int, kSlots - 1>{}, slots,
          wave.rows + kColumns * kSlots * kPeriods, wave.oldTerms + kColumns * kSlots * kPeriods,
          decay);
}

// Rows in order: a row whose wrap was mispredicted, or whose upper row changed, is computed
// again from column 0. Once a value comes out as stored and nothing above it changes further
// right, the rest of the row stands as it is.
void RepairWraps(const Wavefront& wave) {
  int changedEnd = 0;  // columns 0 to changedEnd - 1 of the row above changed in the repair
  for (int r = 2; r <= kPassRows; ++r) {
    uint8_t* row = wave.rows + (r - 1) * kColumns;
    const uint8_t* above = row - kColumns;
    std::size_t left = above[kColumns - 1];
    if (left == wave.wrap[r] && changedEnd == 0) continue;
    const uint16_t* old = wave.oldTerms + (r - 1) * kColumns;
    int changed = 0;
    for (int c = 0; c < kColumns; ++c) {
      std::size_t value = DecayByte(wave.decay, left + above[c] + old[c]);
      if (value != row[c]) {
        row[c] = static_cast<uint8_t>(value);
        changed = c + 1;
      } else if (c + 1 >= changedEnd) {
        break;
      }
      left = value;
    }
    changedEnd = changed;
  }
}

template <bool kFiveTaps>
void WavefrontPass(uint8_t* buffer, const int16_t* decay) {
  std::array<uint16_t, kKernelPixels> oldTerms;
  GatherOldTerms<kFiveTaps>(buffer, oldTerms.data());
  Wavefront wave{buffer + kFirstKernelPixel, oldTerms.data(), decay, {}};
  PredictWraps(wave, buffer);
  RunWavefront(wave);
  RepairWraps(wave);
}

}  // namespace

void FourNeighbourPass(uint8_t* buffer, const int16_t* decay) {
  WavefrontPass<false>(buffer, decay);
}

void FiveTapPass(uint8_t* buffer, const int16_t* decay) { WavefrontPass<true>(buffer, decay); }

void RunInlineBlur(ByteAccess& bytes, const LookupTables& tables) {
  // The selected block is the flow buffer for the whole run, and the loop over its bytes is the
  // five-tap pass the 1.2 kernel makes.
  FiveTapPass(bytes.selected.data, tables.decay.data());
}

}  // namespace cascadium
