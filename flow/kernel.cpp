#include "flow/kernel.h"

#include <array>
#include <bit>
#include <stdexcept>
#include <utility>

namespace cascadium {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

uint16_t ParamWord(ByteBlock block, int at) {
  return static_cast<uint16_t>(block.data[at] | block.data[at + 1] << 8);
}

}  // namespace

std::string ReadKernelText(KernelImage& image, std::string_view text, int words) {
  image = KernelImage{};
  // A text that fails leaves no half-loaded image behind.
  auto fail = [&image](std::string why) {
    image = KernelImage{};
    return "kernel text: " + why;
  };
  if (words < 0 || words > kMaxKernelWords) return fail("bad word count");
  size_t at = 0;
  for (int k = 0; k < words; ++k) {
    while (at < text.size() && IsSeparator(text[at])) ++at;
    if (at >= text.size()) {
      return fail("ends after " + std::to_string(k) + " of " + std::to_string(words) + " words");
    }
    size_t end = text.find_first_of(",\n", at);
    std::string_view item = text.substr(at, end == std::string_view::npos ? end : end - at);
    while (!item.empty() && IsSeparator(item.back())) item.remove_suffix(1);
    int value = 0;
    bool wellFormed = item.size() == 6 && item[0] == '&' && item[1] == 'H';
    for (size_t i = 2; wellFormed && i < item.size(); ++i) {
      int digit = HexDigit(item[i]);
      wellFormed = digit >= 0;
      value = value * 16 + digit;
    }
    if (!wellFormed) return fail("item " + std::to_string(k) + " is not of the form &Hxxxx");
    image.words[k] = static_cast<uint16_t>(value);
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  // The loader never reads the end item, but a text without one is not a kernel text.
  while (at < text.size() && IsSeparator(text[at])) ++at;
  if (text.substr(at, 3) != "EOD") {
    return fail("no EOD item after the " + std::to_string(words) + " words");
  }
  image.length = words;
  return {};
}

void LoadKernel(KernelImage& image, Platform& platform, FlowBuffer& flow, LookupTables& tables,
                const EditionProfile& profile) {
  std::string error = ReadKernelText(image, profile.kernelText, profile.kernelWords);
  if (!error.empty()) throw std::logic_error(error);
  image.words[kKernelParamFlowSegment] = kFlowBufferSegment;
  image.words[kKernelParamFirstPixel] = kFirstKernelPixel;  // the block begins its segment
  image.words[kKernelParamDecaySegment] = kDecayTableSegment;
  MapSegment(platform.segments, kFlowBufferSegment, AsByteBlock(flow));
  MapSegment(platform.segments, kDecayTableSegment, DecayTableBlock(tables));
  MapSegment(platform.segments, kKernelDataSegment, AsByteBlock(image));
}

void RunKernel(Platform& platform, KernelImage& image) {
  SelectByteBlock(platform.bytes, AsByteBlock(image));
  CallMachineCode(platform, kKernelEntryOffset);
  SelectByteBlock(platform.bytes,
                  FindSegment(platform.segments, image.words[kKernelParamFlowSegment]));
}

void FourNeighbourPassReference(uint8_t* buffer, const int16_t* decay) {
  for (int p = kFirstKernelPixel; p < kFirstKernelPixel + kKernelPixels; ++p) {
    int s = buffer[p + 1] + buffer[p - 1] + buffer[p + kFlowColumns] + buffer[p - kFlowColumns];
    buffer[p] = static_cast<uint8_t>(decay[s]);
  }
}

void FiveTapPassReference(uint8_t* buffer, const int16_t* decay) {
  for (int p = kFirstKernelPixel; p < kFirstKernelPixel + kKernelPixels; ++p) {
    int s = buffer[p] + buffer[p + 1] + buffer[p - 1] + buffer[p + kFlowColumns] +
            buffer[p - kFlowColumns];
    buffer[p] = static_cast<uint8_t>(decay[s]);
  }
}

// The fast pass. In row order pixel (r, c) needs the new values of its left neighbour and of
// the pixel above, and the old values of its right neighbour and of the pixel below. So row r
// can run as soon as row r - 1 is a few columns ahead: rows advance together, each on its own
// chain, and the pass is bounded by how many pixels the machine can work on at once rather
// than by one chain through all 10800 pixels. The one dependency that breaks this is the wrap:
// column 0 of row r needs the new value of column 71 of row r - 1, which is not ready when row
// r starts. It is predicted, and after the pass every row whose prediction failed is computed
// again from column 0 until it agrees with what was stored, together with the rows below it
// that read its changed values as their upper neighbours. The result is that of the reference
// for every buffer and every table.
namespace {

constexpr int kColumns = kFlowColumns;        // 72
constexpr int kPassRows = kFlowRows - 2;      // rows 1 to 150 are written
constexpr int kSlots = 6;                     // rows in flight at once
constexpr int kLag = kColumns / kSlots;       // columns each row runs ahead of the next
static_assert(kLag * kSlots == kColumns);

// What one pass works from: the old part of every pixel's sum, the predicted wrap of each row,
// and where the new values go. `pixels` is the first byte of row 0.
struct PassFrame {
  uint8_t* pixels;
  const int16_t* decay;
  const uint16_t* oldTerms;  // pixel (r, c) of rows 1 to 150 at (r - 1) * 72 + c
  std::array<uint8_t, kFlowRows> wrap;  // predicted new value of (r - 1, 71), for row r
};

// The low byte of a table entry, read as a byte: the value joins the next sum at once, with no
// truncation on the chain.
static_assert(std::endian::native == std::endian::little);
inline uint32_t Decay(const int16_t* decay, uint32_t sum) {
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
void PredictWraps(PassFrame& frame, const uint8_t* buffer) {
  const uint8_t* pixels = buffer + kFlowHeaderBytes;
  frame.wrap[1] = pixels[kColumns - 1];
  for (int r = 2; r <= kPassRows; ++r) {
    uint32_t sum = pixels[(r - 1) * kColumns + kColumns - 2] +
                   pixels[(r - 2) * kColumns + kColumns - 1] +
                   frame.oldTerms[(r - 2) * kColumns + kColumns - 1];
    frame.wrap[r] = static_cast<uint8_t>(Decay(frame.decay, sum));
  }
}

// In round q the slot k holds row q - k and works on its columns kLag * k to kLag * k + kLag - 1;
// the row above, one slot further on, wrote those columns in round q - 1.
struct Slots {
  std::array<uint32_t, kSlots> chain;  // the new value just stored by each slot's row
};

// One round: steps s = 0 to kLag - 1 of slots kFirst to kLast, the slots that hold rows of the
// pass (all of them but in the first and last few rounds). The pointers are those of slot
// kAnchor's row, one of these rows, so that none points outside the buffer; a pixel of slot k
// lies kAnchor - k rows below them. Forced inline: a round must become one block of code for
// the chains to stay in registers.
template <int kFirst, int kLast, int kAnchor, int s, int k>
[[gnu::always_inline]] inline void RoundPixel(Slots& slots, uint8_t* rowA, const uint16_t* oldA,
                                              const int16_t* decay) {
  if constexpr (k >= kFirst && k <= kLast) {
    constexpr int here = kColumns * (kAnchor - k) + kLag * k + s;
    // The terms off the chain are added first, so each step of a row's chain is one add and
    // one load.
    uint32_t value = Decay(decay, slots.chain[k] + (rowA[here - kColumns] + oldA[here]));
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
[[gnu::always_inline]] inline void NextRound(int q, Slots& slots, const PassFrame& frame) {
  MoveOn(std::make_integer_sequence<int, kSlots - 1>{}, slots);
  slots.chain[0] = q + 1 <= kPassRows ? frame.wrap[q + 1] : 0;
}

// Rounds 1 to kSlots - 1, where slots 0 to q - 1 hold rows q down to 1.
template <int q>
[[gnu::always_inline]] inline void OpeningRound(Slots& slots, const PassFrame& frame) {
  Round<0, q - 1, 0>(std::make_integer_sequence<int, kLag>{}, slots, frame.pixels + q * kColumns,
                     frame.oldTerms + (q - 1) * kColumns, frame.decay);
  NextRound(q, slots, frame);
}

// Rounds 151 to 150 + kSlots - 1, where slots j to kSlots - 1 hold rows 150 down to
// 150 + j - kSlots + 1.
template <int j>
[[gnu::always_inline]] inline void ClosingRound(Slots& slots, const PassFrame& frame) {
  constexpr int kAnchorRow = kPassRows + j - (kSlots - 1);
  Round<j, kSlots - 1, kSlots - 1>(std::make_integer_sequence<int, kLag>{}, slots,
                                   frame.pixels + kAnchorRow * kColumns,
                                   frame.oldTerms + (kAnchorRow - 1) * kColumns, frame.decay);
  NextRound(kPassRows + j, slots, frame);
}

template <int... n>
[[gnu::always_inline]] inline void Opening(std::integer_sequence<int, n...>, Slots& slots,
                                           const PassFrame& frame) {
  (OpeningRound<n + 1>(slots, frame), ...);
}

template <int... n>
[[gnu::always_inline]] inline void Closing(std::integer_sequence<int, n...>, Slots& slots,
                                           const PassFrame& frame) {
  (ClosingRound<n + 1>(slots, frame), ...);
}

void RunWavefront(const PassFrame& frame) {
  // The chains stay in registers from the first round to the last.
  Slots chains{};
  chains.chain[0] = frame.wrap[1];
  Opening(std::make_integer_sequence<int, kSlots - 1>{}, chains, frame);
  for (int q = kSlots; q <= kPassRows; ++q) {
    Round<0, kSlots - 1, 0>(std::make_integer_sequence<int, kLag>{}, chains,
                            frame.pixels + q * kColumns, frame.oldTerms + (q - 1) * kColumns,
                            frame.decay);
    NextRound(q, chains, frame);
  }
  Closing(std::make_integer_sequence<int, kSlots - 1>{}, chains, frame);
}

// Rows in order: a row whose wrap was mispredicted, or whose upper row changed, is computed
// again from column 0. Once a value comes out as stored and nothing above it changes further
// right, the rest of the row stands as it is.
void RepairWraps(const PassFrame& frame) {
  int changedEnd = 0;  // columns 0 to changedEnd - 1 of the row above changed in the repair
  for (int r = 2; r <= kPassRows; ++r) {
    uint8_t* row = frame.pixels + r * kColumns;
    const uint8_t* above = row - kColumns;
    uint32_t left = above[kColumns - 1];
    if (left == frame.wrap[r] && changedEnd == 0) continue;
    const uint16_t* old = frame.oldTerms + (r - 1) * kColumns;
    int changed = 0;
    for (int c = 0; c < kColumns; ++c) {
      uint32_t value = Decay(frame.decay, left + above[c] + old[c]);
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
  PassFrame frame{buffer + kFlowHeaderBytes, decay, oldTerms.data(), {}};
  PredictWraps(frame, buffer);
  RunWavefront(frame);
  RepairWraps(frame);
}

}  // namespace

void FourNeighbourPass(uint8_t* buffer, const int16_t* decay) {
  WavefrontPass<false>(buffer, decay);
}

void FiveTapPass(uint8_t* buffer, const int16_t* decay) { WavefrontPass<true>(buffer, decay); }

void RunInlineBlurReference(ByteAccess& bytes, const LookupTables& tables) {
  for (int p = kFirstKernelPixel; p < kFirstKernelPixel + kKernelPixels; ++p) {
    auto at = static_cast<uint16_t>(p);
    int s = ReadByte(bytes, at) + ReadByte(bytes, at + 1) + ReadByte(bytes, at - 1) +
            ReadByte(bytes, at + kFlowColumns) + ReadByte(bytes, at - kFlowColumns);
    WriteByte(bytes, at, tables.decay[s]);
  }
}

void RunInlineBlur(ByteAccess& bytes, const LookupTables& tables) {
  // The selected block is the flow buffer for the whole run, and the loop over its bytes is the
  // five-tap pass the 1.2 kernel makes.
  FiveTapPass(bytes.selected.data, tables.decay.data());
}

void NativeKernel::FarCall(ByteBlock block, uint16_t /*codeSegment*/, uint16_t offset,
                           const SegmentMap& segments) {
  // The code finds its parameter block 16 bytes before its entry, as the shipped code does.
  const int params = offset - kKernelEntryOffset;
  ByteBlock flow = FindSegment(segments, ParamWord(block, params + 2 * kKernelParamFlowSegment));
  ByteBlock decay = FindSegment(segments, ParamWord(block, params + 2 * kKernelParamDecaySegment));
  uint16_t firstPixel = ParamWord(block, params + 2 * kKernelParamFirstPixel);
  uint8_t* buffer = flow.data + firstPixel - kFirstKernelPixel;
  const auto* table = reinterpret_cast<const int16_t*>(decay.data);
  // The 44-word image is the five-tap kernel; the 41-word image sums the four neighbours.
  if (block.size == 44 * sizeof(uint16_t)) {
    FiveTapPass(buffer, table);
  } else {
    FourNeighbourPass(buffer, table);
  }
}

}  // namespace cascadium
