// SPDX-License-Identifier: MIT
// The kernel's machine-code entry carried out natively: a far call into one of the shipped
// kernel images runs the native pass its code stands for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "editions/edition_profile.h"
#include "platform/memory.h"
#include "platform/real_mode/interpreter.h"

namespace cascadium {

// Only code it knows byte for byte is run natively: the shipped four-neighbour and five-tap
// images, entered at their entry with parameters that keep the pass inside its blocks. Any
// other call goes to the interpreter, which carries out whatever the bytes say, or stops with a
// MachineCodeFault where they cannot be carried out.
class NativeKernel : public MachineCodeRunner {
 public:
  NativeKernel();
  void FarCall(ByteBlock block, uint16_t codeSegment, uint16_t offset,
               const SegmentMap& segments) override;

 private:
  struct KnownCode {
    std::array<uint8_t, 2 * kMaxKernelWords> bytes{};  // from the entry to the image's end
    std::size_t size = 0;
    bool fiveTaps = false;
  };
  std::array<KnownCode, 2> known_;
  RealModeInterpreter interpreter_;
};

}  // namespace cascadium
