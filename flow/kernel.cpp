// SPDX-License-Identifier: MIT
#include "flow/kernel.h"

#include <stdexcept>
#include <string>

namespace cascadium {

// The mapped blocks point into flow, tables and image, so the three must stay in place while the
// segments are in use.
void LoadKernel(KernelImage& image, Platform& platform, FlowBuffer& flow, LookupTables& tables,
                const EditionProfile& profile) {
  std::string error = ReadKernelText(image, profile.kernelText, profile.kernelWords);
  if (!error.empty()) throw std::logic_error(error);
  // The parameters go in after the text is read, since its first eight words are zeros for these
  // same slots.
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
  // Later deposits write to whichever block is selected, so the flow buffer must be selected
  // again.
  SelectByteBlock(platform.bytes,
                  FindSegment(platform.segments, image.words[kKernelParamFlowSegment]));
}

}  // namespace cascadium
