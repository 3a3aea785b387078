// SPDX-License-Identifier: MIT
// The passes as plainly as they can be written: the reference every faster form is tested
// against.
#include "flow/kernel_passes.h"

namespace cascadium {

// Going upwards in place is part of the result: the left and upper neighbours are already new, the
// right and lower ones still old. Offsets run from 76 to 10875, so the reads span 4 to 10947, the
// last byte. At a row's end, p + 1 is the next row's first pixel.
void FourNeighbourPassReference(uint8_t* buffer, const int16_t* decay) {
  for (int p = kFirstKernelPixel; p < kFirstKernelPixel + kKernelPixels; ++p) {
    int s = buffer[p + 1] + buffer[p - 1] + buffer[p + kFlowColumns] + buffer[p - kFlowColumns];
    buffer[p] = static_cast<uint8_t>(decay[s]);
  }
}

// The pixel's own old value joins the sum, so decay needs entries up to 1275.
void FiveTapPassReference(uint8_t* buffer, const int16_t* decay) {
  for (int p = kFirstKernelPixel; p < kFirstKernelPixel + kKernelPixels; ++p) {
    int s = buffer[p] + buffer[p + 1] + buffer[p - 1] + buffer[p + kFlowColumns] +
            buffer[p - kFlowColumns];
    buffer[p] = static_cast<uint8_t>(decay[s]);
  }
}

// Works on the selected block, which must be the flow buffer.
void RunInlineBlurReference(ByteAccess& bytes, const LookupTables& tables) {
  for (int p = kFirstKernelPixel; p < kFirstKernelPixel + kKernelPixels; ++p) {
    auto at = static_cast<uint16_t>(p);
    int s = ReadByte(bytes, at) + ReadByte(bytes, at + 1) + ReadByte(bytes, at - 1) +
            ReadByte(bytes, at + kFlowColumns) + ReadByte(bytes, at - kFlowColumns);
    WriteByte(bytes, at, tables.decay[s]);
  }
}

}  // namespace cascadium
