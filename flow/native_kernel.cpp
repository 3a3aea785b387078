// SPDX-License-Identifier: MIT
#include "flow/native_kernel.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "flow/kernel.h"

namespace cascadium {
namespace {

uint16_t ParamWord(ByteBlock block, int at) {
  return static_cast<uint16_t>(block.data[at] | block.data[at + 1] << 8);
}

// The largest sum a pass looks up: four neighbours, or five taps, of 255 each.
int LargestSum(bool fiveTaps) { return (fiveTaps ? 5 : 4) * 255; }

}  // namespace

NativeKernel::NativeKernel() {
  // The images of the editions that ship one: 1.4's four-neighbour code (1.3 ships the same)
  // and 1.2's five-tap code.
  const EditionProfile* const shipped[] = {&kEdition14, &kEdition12};
  for (std::size_t i = 0; i < known_.size(); ++i) {
    const EditionProfile& profile = *shipped[i];
    KernelImage image;
    const std::string error = ReadKernelText(image, profile.kernelText, profile.kernelWords);
    if (!error.empty()) throw std::logic_error(error);
    const ByteBlock block = AsByteBlock(image);
    known_[i].size = block.size - kKernelEntryOffset;
    std::memcpy(known_[i].bytes.data(), block.data + kKernelEntryOffset, known_[i].size);
    known_[i].fiveTaps = profile.blurMode == BlurMode::kFiveTapKernel;
  }
}

void NativeKernel::FarCall(ByteBlock block, uint16_t codeSegment, uint16_t offset,
                           const SegmentMap& segments) {
  const KnownCode* code = nullptr;
  if (offset >= kKernelEntryOffset && offset <= block.size) {
    for (const KnownCode& known : known_) {
      if (block.size - offset == known.size &&
          std::memcmp(block.data + offset, known.bytes.data(), known.size) == 0) {
        code = &known;
      }
    }
  }
  if (code != nullptr) {
    // The code finds its parameter block 16 bytes before its entry.
    const int params = offset - kKernelEntryOffset;
    const ByteBlock flow =
        FindSegment(segments, ParamWord(block, params + 2 * kKernelParamFlowSegment));
    const ByteBlock decay =
        FindSegment(segments, ParamWord(block, params + 2 * kKernelParamDecaySegment));
    const uint32_t firstPixel = ParamWord(block, params + 2 * kKernelParamFirstPixel);
    // The pass reads from the row above its first pixel to the row below its last, and the
    // table up to the largest sum.
    const bool fits = flow.data != nullptr && decay.data != nullptr &&
                      firstPixel >= kFlowColumns &&
                      firstPixel + kKernelPixels + kFlowColumns <= flow.size &&
                      (LargestSum(code->fiveTaps) + 1) * sizeof(int16_t) <= decay.size;
    if (fits) {
      uint8_t* buffer = flow.data + firstPixel - kFirstKernelPixel;
      const auto* table = reinterpret_cast<const int16_t*>(decay.data);
      if (code->fiveTaps) {
        FiveTapPass(buffer, table);
      } else {
        FourNeighbourPass(buffer, table);
      }
      return;
    }
  }
  interpreter_.FarCall(block, codeSegment, offset, segments);
}

}  // namespace cascadium
