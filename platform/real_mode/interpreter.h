// SPDX-License-Identifier: MIT
// An interpreter of the 16-bit x86 real-mode instructions the shipped kernel images use, so a far
// call into them can be carried out byte by byte on any host.
//
// Memory is the segment map: a selector stands for one block, which begins at offset 0 of its
// segment, and every access must fall inside its block. The caller's return address lives on a
// small stack of the interpreter's own; the far return that pops it ends the run. Anything the
// interpreter cannot carry out faithfully stops it with a `MachineCodeFault`.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

#include "platform/memory.h"

namespace cascadium {

class MachineCodeFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RealModeRegisters {
  // Indices in the order the instruction encoding numbers the registers.
  enum General { kAX, kCX, kDX, kBX, kSP, kBP, kSI, kDI };
  enum SegmentRegister { kES, kCS, kSS, kDS };

  static constexpr uint16_t kCarryFlag = 0x0001;
  static constexpr uint16_t kParityFlag = 0x0004;
  static constexpr uint16_t kAuxiliaryFlag = 0x0010;
  static constexpr uint16_t kZeroFlag = 0x0040;
  static constexpr uint16_t kSignFlag = 0x0080;
  static constexpr uint16_t kDirectionFlag = 0x0400;
  static constexpr uint16_t kOverflowFlag = 0x0800;

  std::array<uint16_t, 8> general{};
  std::array<uint16_t, 4> segment{};
  uint16_t ip = 0;
  uint16_t flags = 0;  // laid out as the processor's FLAGS word
};

class RealModeInterpreter : public MachineCodeRunner {
 public:
  // The interpreter's own stack; its selector is resolved before the segment map.
  static constexpr uint16_t kStackSegment = 0xF000;
  static constexpr uint16_t kStackBytes = 256;
  // The return address the call pushes; popping it by a far return ends the run.
  static constexpr uint16_t kReturnSegment = 0xFFFF;
  static constexpr uint16_t kReturnOffset = 0xFFFF;
  static constexpr uint64_t kDefaultStepBudget = 10'000'000;

  explicit RealModeInterpreter(uint64_t stepBudget = kDefaultStepBudget)
      : stepBudget_(stepBudget) {}

  // What the caller leaves in the registers the call itself does not set (CS, IP, DS, SS and SP
  // are set by every call); all zero unless given.
  void SetCallerRegisters(const RealModeRegisters& registers) { caller_ = registers; }

  // Runs the code at `offset` of `block`, which stands for segment `codeSegment` for the whole
  // run, with DS = CS. Throws `MachineCodeFault` on an instruction it does not know, an access
  // outside a block, an unmapped selector or a run longer than the step budget; the blocks keep
  // whatever the code wrote before the fault.
  void FarCall(ByteBlock block, uint16_t codeSegment, uint16_t offset,
               const SegmentMap& segments) override;

  // The registers as the last run left them: after its far return, or after a fault as they were
  // before the faulting instruction, IP on its first byte.
  const RealModeRegisters& Registers() const { return registers_; }
  // Instructions the last run executed, its final far return included.
  uint64_t Steps() const { return steps_; }
  const std::array<uint8_t, kStackBytes>& Stack() const { return stack_; }

 private:
  uint64_t stepBudget_;
  RealModeRegisters caller_{};
  RealModeRegisters registers_{};
  uint64_t steps_ = 0;
  std::array<uint8_t, kStackBytes> stack_{};
};

}  // namespace cascadium
