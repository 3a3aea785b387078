// SPDX-License-Identifier: MIT
// The fast passes. In row order pixel (r, c) needs the new values of its left neighbour and of
// the pixel above, and the old values of its right neighbour and of the pixel below. So row r
// can run as soon as row r - 1 is a few columns ahead: rows advance together, each on its own
// chain, and the pass is bounded by how many pixels the machine can work on at once rather
// than by one chain through all 10800 pixels. The one dependency that breaks this is the wrap:
// column 0 of row r needs the new value of column 71 of row r - 1, which is not ready when row
// r starts. It is predicted, and after the pass every row whose prediction failed is computed
// again from column 0 until it agrees with what was stored, together with the rows below it
// that read its changed values as their upper neighbours. The result is that of the reference
// for every buffer and every table.
#include "flow/kernel_passes.h"

#include <array>
#include <bit>
#include <utility>

namespace cascadium {
namespace {

constexpr int kColumns = kFlowColumns;
constexpr int kPassRows = kFlowRows - 2;      // rows 1 to 150 are written
constexpr int kSlots = 6;                     // rows in flight at once
constexpr int kLag = kColumns / kSlots;       // columns each row runs ahead of the next
static_assert(kLag * kSlots == kColumns);

// What one pass works from: the old part of every pixel's sum, the predicted wrap of each row,
// and where the new values go. `pixels` is the first byte of row 0.
struct Wavefront {
  uint8_t* pixels;
  const int16_t* decay;
  // Pixel (r, c) of rows 1 to 150 at (r - 1) * 72 + c, after a row of 72 that is never read,
  // where the rounds' pointers for row 0 stand.
  const uint16_t* oldTerms;
  std::array<uint8_t, kFlowRows> wrap;  // predicted new value of (r - 1, 71), for row r
};

// The low byte of a table entry, read as a byte: the value joins the next sum at once, with no
// truncation on the chain.
static_assert(std::endian::native == std::endian::little);
inline uint32_t DecayByte(const int16_t* decay, uint32_t sum) {
  return *reinterpret_cast<const uint8_t*>(decay + sum);
}

// The old values a pixel's sum takes: its right and lower neighbours, and for the five-tap pass
// the pixel itself. They are all known before the pass begins, so one loop the compiler can
// vectorise gathers them.
template <bool kFiveTaps>
void GatherOldTerms(const uint8_t* buffer, uint16_t* oldTerms) {
  const uint8_t* first = buffer + kFirstKernelPixel;
  for (int i = 0; i < kKernelPixels; ++i) {
    int sum = first[i + 1] + first[i + kColumns];
    if constexpr (kFiveTaps) sum += first[i];
    oldTerms[i] = static_cast<uint16_t>(sum);
  }
}

// The wrap of row r is predicted as the value (r - 1, 71) would take if its left and upper
// neighbours kept their old values, which holds wherever the picture is still, as it is at the
// buffer's right edge almost always. Row 1's wrap is border row 0 and needs no prediction.
void PredictWraps(Wavefront& wave, const uint8_t* buffer) {
  const uint8_t* pixels = buffer + kFlowHeaderBytes;
  wave.wrap[1] = pixels[kColumns - 1];
  for (int r = 2; r <= kPassRows; ++r) {
    uint32_t sum = pixels[(r - 1) * kColumns + kColumns - 2] +
                   pixels[(r - 2) * kColumns + kColumns - 1] +
                   wave.oldTerms[(r - 2) * kColumns + kColumns - 1];
    wave.wrap[r] = static_cast<uint8_t>(DecayByte(wave.decay, sum));
  }
}

// In round q the slot k holds row q - k and works on its columns kLag * k to kLag * k + kLag - 1;
// the row above, one slot further on, wrote those columns in round q - 1.
struct Slots {
  std::array<uint32_t, kSlots> chain;  // the new value just stored by each slot's row
};

// One round: steps s = 0 to kLag - 1 of slots kFirst to kLast, the slots that hold rows of the
// pass (all of them but in the first and last few rounds). The pointers are those of row
// kAnchor slots above slot 0's, which lies in the buffer; a pixel of slot k lies kAnchor - k rows
// below them. Forced inline: a round must become one block of code for the chains to stay in
// registers.
template <int kFirst, int kLast, int kAnchor, int s, int k>
[[gnu::always_inline]] inline void RoundPixel(Slots& slots, uint8_t* rowA, const uint16_t* oldA,
                                              const int16_t* decay) {
  if constexpr (k >= kFirst && k <= kLast) {
    constexpr int here = kColumns * (kAnchor - k) + kLag * k + s;
    // The terms off the chain are added first, so each step of a row's chain is one add and
    // one load.
    uint32_t value = DecayByte(decay, slots.chain[k] + (rowA[here - kColumns] + oldA[here]));
    slots.chain[k] = value;
    rowA[here] = static_cast<uint8_t>(value);
  }
}

template <int kFirst, int kLast, int kAnchor, int s, int... k>
[[gnu::always_inline]] inline void RoundStep(std::integer_sequence<int, k...>, Slots& slots,
                                             uint8_t* rowA, const uint16_t* oldA,
                                             const int16_t* decay) {
  (RoundPixel<kFirst, kLast, kAnchor, s, k>(slots, rowA, oldA, decay), ...);
}

template <int kFirst, int kLast, int kAnchor, int... s>
[[gnu::always_inline]] inline void Round(std::integer_sequence<int, s...>, Slots& slots,
                                         uint8_t* rowA, const uint16_t* oldA,
                                         const int16_t* decay) {
  (RoundStep<kFirst, kLast, kAnchor, s>(std::make_integer_sequence<int, kSlots>{}, slots, rowA,
                                        oldA, decay),
   ...);
}

// Each row moves on to the next slot and row q + 1 enters slot 0 with its predicted wrap. The
// moves are spelt out with constant indices, so the chains can stay in registers.
template <int... k>
[[gnu::always_inline]] inline void MoveOn(std::integer_sequence<int, k...>, Slots& slots) {
  ((slots.chain[kSlots - 1 - k] = slots.chain[kSlots - 2 - k]), ...);
}
[[gnu::always_inline]] inline void NextRound(int q, Slots& slots, const Wavefront& wave) {
  MoveOn(std::make_integer_sequence<int, kSlots - 1>{}, slots);
  slots.chain[0] = q + 1 <= kPassRows ? wave.wrap[q + 1] : 0;
}

// Rounds 1 to kSlots - 1, where slots 0 to q - 1 hold rows q down to 1.
template <int q>
[[gnu::always_inline]] inline void OpeningRound(Slots& slots, const Wavefront& wave) {
  Round<0, q - 1, 0>(std::make_integer_sequence<int, kLag>{}, slots, wave.pixels + q * kColumns,
                     wave.oldTerms + (q - 1) * kColumns, wave.decay);
  NextRound(q, slots, wave);
}

// Rounds 151 to 150 + kSlots - 1, where slots j to kSlots - 1 hold rows 150 down to
// 150 + j - kSlots + 1.
template <int j>
[[gnu::always_inline]] inline void ClosingRound(Slots& slots, const Wavefront& wave) {
  constexpr int kAnchorRow = kPassRows + j - (kSlots - 1);
  Round<j, kSlots - 1, kSlots - 1>(std::make_integer_sequence<int, kLag>{}, slots,
                                   wave.pixels + kAnchorRow * kColumns,
                                   wave.oldTerms + (kAnchorRow - 1) * kColumns, wave.decay);
  NextRound(kPassRows + j, slots, wave);
}

template <int... n>
[[gnu::always_inline]] inline void Opening(std::integer_sequence<int, n...>, Slots& slots,
                                           const Wavefront& wave) {
  (OpeningRound<n + 1>(slots, wave), ...);
}

template <int... n>
[[gnu::always_inline]] inline void Closing(std::integer_sequence<int, n...>, Slots& slots,
                                           const Wavefront& wave) {
  (ClosingRound<n + 1>(slots, wave), ...);
}

void RunWavefront(const Wavefront& wave) {
  // The chains stay in registers from the first round to the last.
  Slots chains{};
  chains.chain[0] = wave.wrap[1];
  Opening(std::make_integer_sequence<int, kSlots - 1>{}, chains, wave);
  // The rounds of all the slots work from row q - kSlots, above every row they write, so every
  // pixel they touch lies after the pointers: WebAssembly takes only such distances as a load's
  // own offset, and pays an addition for each other.
  for (int q = kSlots; q <= kPassRows; ++q) {
    Round<0, kSlots - 1, kSlots>(std::make_integer_sequence<int, kLag>{}, chains,
                                 wave.pixels + (q - kSlots) * kColumns,
                                 wave.oldTerms + (q - kSlots - 1) * kColumns, wave.decay);
    NextRound(q, chains, wave);
  }
  Closing(std::make_integer_sequence<int, kSlots - 1>{}, chains, wave);
}

// Rows in order: a row whose wrap was mispredicted, or whose upper row changed, is computed
// again from column 0. Once a value comes out as stored and nothing above it changes further
// right, the rest of the row stands as it is.
void RepairWraps(const Wavefront& wave) {
  int changedEnd = 0;  // columns 0 to changedEnd - 1 of the row above changed in the repair
  for (int r = 2; r <= kPassRows; ++r) {
    uint8_t* row = wave.pixels + r * kColumns;
    const uint8_t* above = row - kColumns;
    uint32_t left = above[kColumns - 1];
    if (left == wave.wrap[r] && changedEnd == 0) continue;
    const uint16_t* old = wave.oldTerms + (r - 1) * kColumns;
    int changed = 0;
    for (int c = 0; c < kColumns; ++c) {
      uint32_t value = DecayByte(wave.decay, left + above[c] + old[c]);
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
  std::array<uint16_t, kColumns + kKernelPixels> oldTerms;
  uint16_t* terms = oldTerms.data() + kColumns;
  GatherOldTerms<kFiveTaps>(buffer, terms);
  Wavefront wave{buffer + kFlowHeaderBytes, decay, terms, {}};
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
