// SPDX-License-Identifier: MIT
// The diffusion pass itself, on the 10948 bytes of a flow buffer and the decay table's entries:
// rows 1 to 150, in place, each pixel replaced by the decay entry of its neighbours' sum (and,
// in the five-tap pass, its own). The straightforward forms are the reference for every faster
// one.
#pragma once

#include <cstdint>

#include "flow/flow_buffer.h"
#include "platform/memory.h"

namespace cascadium {

inline constexpr uint16_t kFirstKernelPixel = kFlowHeaderBytes + kFlowColumns;  // 76
inline constexpr int kKernelPixels = kFlowColumns * (kFlowRows - 2);           // 10800

void FourNeighbourPassReference(uint8_t* buffer, const int16_t* decay);
void FiveTapPassReference(uint8_t* buffer, const int16_t* decay);
void FourNeighbourPass(uint8_t* buffer, const int16_t* decay);
void FiveTapPass(uint8_t* buffer, const int16_t* decay);

// The unnumbered edition's blur, run as ordinary code on the selected flow buffer; the reference
// form reads and writes every byte through the byte access.
void RunInlineBlur(ByteAccess& bytes, const LookupTables& tables);
void RunInlineBlurReference(ByteAccess& bytes, const LookupTables& tables);

}  // namespace cascadium
