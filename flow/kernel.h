// SPDX-License-Identifier: MIT
// The diffusion kernel as the program ships it: its text, the word image the text is loaded
// into, and the call through its machine-code entry that runs one pass over the flow buffer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "editions/edition_profile.h"
#include "flow/flow_buffer.h"
#include "flow/kernel_passes.h"
#include "platform/platform.h"

namespace cascadium {

// The word array the kernel text is loaded into: words 0 to 7 are the parameter block (flow
// buffer segment, offset of the first pixel of row 1, decay table segment), the rest the code,
// entered at byte 16.
struct KernelImage {
  alignas(2) std::array<uint16_t, kMaxKernelWords> words{};
  int length = 0;
};

inline constexpr int kKernelParamFlowSegment = 0;
inline constexpr int kKernelParamFirstPixel = 1;
inline constexpr int kKernelParamDecaySegment = 2;
inline constexpr uint16_t kKernelEntryOffset = 16;

inline ByteBlock AsByteBlock(KernelImage& image) {
  return {reinterpret_cast<uint8_t*>(image.words.data()),
          static_cast<uint32_t>(image.length * sizeof(uint16_t))};
}

// Reads `words` items of the form &Hxxxx from the text into the image. An empty result means
// success; otherwise it names what is wrong with the text and the image is left cleared.
std::string ReadKernelText(KernelImage& image, std::string_view text, int words);

// Loads the profile's kernel, fills the parameter block and maps the three segments it names.
void LoadKernel(KernelImage& image, Platform& platform, FlowBuffer& flow, LookupTables& tables,
                const EditionProfile& profile);
// One pass through the machine-code entry: select the kernel's block, call it, select the flow
// buffer again.
void RunKernel(Platform& platform, KernelImage& image);

}  // namespace cascadium
