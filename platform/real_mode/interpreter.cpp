// SPDX-License-Identifier: MIT
#include "platform/real_mode/interpreter.h"

#include <bit>
#include <cstdio>
#include <string>

namespace cascadium {
namespace {

using R = RealModeRegisters;

// x86 accepts any number of prefixes up to this instruction length; beyond it the processor
// faults, which also keeps a block full of prefixes from spinning inside one instruction.
constexpr int kMaxInstructionBytes = 15;

std::string Hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

std::string Hex2(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}

// Where a ModRM byte points: a register (by its encoding number) or segment:offset in memory.
struct Operand {
  bool isRegister = false;
  int index = 0;
  int segment = R::kDS;
  uint16_t offset = 0;
};

class Machine {
 public:
  Machine(R& registers, uint64_t& steps, uint64_t budget, ByteBlock codeBlock, uint16_t codeSegment,
          const SegmentMap& segments, ByteBlock stack)
      : r_(registers),
        out_(registers),
        outSteps_(steps),
        budget_(budget),
        codeBlock_(codeBlock),
        codeSegment_(codeSegment),
        map_(segments),
        stack_(stack) {
    for (int s = 0; s < 4; ++s) blocks_[s] = Resolve(r_.segment[s]);
    instructionSegment_ = r_.segment[R::kCS];
    instructionOffset_ = r_.ip;
  }

  void Push(uint16_t value) {
    auto sp = static_cast<uint16_t>(r_.general[R::kSP] - 2);
    WriteWord(R::kSS, sp, value);
    r_.general[R::kSP] = sp;
  }

  void Run();

 private:
  // Faults are precise: nothing the instruction would change has changed yet, and IP is put
  // back on its first byte. They are kept out of line so the accesses around them stay small.
  [[noreturn, gnu::cold, gnu::noinline]] void Fault(const std::string& what) {
    r_.ip = instructionOffset_;
    SettleFlags();
    Publish();
    throw MachineCodeFault("machine code: " + what + " at " + Hex4(instructionSegment_) + ":" +
                           Hex4(instructionOffset_));
  }
  [[noreturn, gnu::cold, gnu::noinline]] void Unsupported(uint8_t opcode) {
    Fault("unsupported instruction " + Hex2(opcode));
  }
  [[noreturn, gnu::cold, gnu::noinline]] void Unsupported(uint8_t opcode, int extension) {
    Fault("unsupported instruction " + Hex2(opcode) + " /" + std::to_string(extension));
  }
  [[noreturn, gnu::cold, gnu::noinline]] void TooLong() {
    Fault("instruction longer than 15 bytes");
  }
  [[noreturn, gnu::cold, gnu::noinline]] void AccessFault(int segment, uint16_t offset) {
    const ByteBlock& block = blocks_[segment];
    if (block.data == nullptr) Fault("unknown segment " + Hex4(r_.segment[segment]));
    Fault("access to " + Hex4(r_.segment[segment]) + ":" + Hex4(offset) + " outside its " +
          std::to_string(block.size) + "-byte block");
  }

  ByteBlock Resolve(uint16_t selector) const {
    ByteBlock block = selector == RealModeInterpreter::kStackSegment ? stack_
                      : selector == codeSegment_                     ? codeBlock_
                                                                     : FindSegment(map_, selector);
    return block.data == nullptr ? ByteBlock{} : block;
  }
  void LoadSegment(int segment, uint16_t selector) {
    r_.segment[segment] = selector;
    blocks_[segment] = Resolve(selector);
  }

  // An unknown selector resolves to an empty block, so one test covers both faults.
  uint8_t& ByteAt(int segment, uint16_t offset) {
    const ByteBlock& block = blocks_[segment];
    if (offset >= block.size) AccessFault(segment, offset);
    return block.data[offset];
  }
  // A word at offset FFFF takes its high byte from offset 0 of the same segment.
  uint16_t ReadWord(int segment, uint16_t offset) {
    uint8_t low = ByteAt(segment, offset);
    uint8_t high = ByteAt(segment, static_cast<uint16_t>(offset + 1));
    return static_cast<uint16_t>(low | high << 8);
  }
  void WriteWord(int segment, uint16_t offset, uint16_t value) {
    uint8_t& low = ByteAt(segment, offset);
    uint8_t& high = ByteAt(segment, static_cast<uint16_t>(offset + 1));
    low = static_cast<uint8_t>(value);
    high = static_cast<uint8_t>(value >> 8);
  }
  uint16_t Pop() {
    uint16_t value = ReadWord(R::kSS, r_.general[R::kSP]);
    r_.general[R::kSP] = static_cast<uint16_t>(r_.general[R::kSP] + 2);
    return value;
  }

  uint8_t FetchByte() {
    if (++instructionBytes_ > kMaxInstructionBytes) TooLong();
    uint8_t byte = ByteAt(R::kCS, r_.ip);
    r_.ip = static_cast<uint16_t>(r_.ip + 1);
    return byte;
  }
  uint16_t FetchWord() {
    uint8_t low = FetchByte();
    return static_cast<uint16_t>(low | FetchByte() << 8);
  }

  // The r/m half of a ModRM byte, with the displacement that may follow it.
  [[gnu::always_inline]] Operand DecodeRm(uint8_t modrm) {
    Operand operand;
    int mod = modrm >> 6;
    int rm = modrm & 7;
    if (mod == 3) {
      operand.isRegister = true;
      operand.index = rm;
      return operand;
    }
    uint16_t base = 0;
    int segment = R::kDS;
    const auto& g = r_.general;
    switch (rm) {
      case 0:
        base = static_cast<uint16_t>(g[R::kBX] + g[R::kSI]);
        break;
      case 1:
        base = static_cast<uint16_t>(g[R::kBX] + g[R::kDI]);
        break;
      case 2:
        base = static_cast<uint16_t>(g[R::kBP] + g[R::kSI]);
        segment = R::kSS;
        break;
      case 3:
        base = static_cast<uint16_t>(g[R::kBP] + g[R::kDI]);
        segment = R::kSS;
        break;
      case 4:
        base = g[R::kSI];
        break;
      case 5:
        base = g[R::kDI];
        break;
      case 6:
        if (mod == 0) {
          base = FetchWord();  // a direct address, not BP
        } else {
          base = g[R::kBP];
          segment = R::kSS;
        }
        break;
      default:
        base = g[R::kBX];
        break;
    }
    if (mod == 1) {
      base = static_cast<uint16_t>(base + static_cast<int8_t>(FetchByte()));
    } else if (mod == 2) {
      base = static_cast<uint16_t>(base + FetchWord());
    }
    operand.segment = segmentOverride_ >= 0 ? segmentOverride_ : segment;
    operand.offset = base;
    return operand;
  }

  uint16_t Read16(const Operand& operand) {
    return operand.isRegister ? r_.general[operand.index]
                              : ReadWord(operand.segment, operand.offset);
  }
  void Write16(const Operand& operand, uint16_t value) {
    if (operand.isRegister) {
      r_.general[operand.index] = value;
    } else {
      WriteWord(operand.segment, operand.offset, value);
    }
  }
  // Byte registers AL CL DL BL are the low halves of AX to BX, AH CH DH BH their high halves.
  uint8_t Register8(int index) const {
    uint16_t word = r_.general[index & 3];
    return static_cast<uint8_t>(index < 4 ? word : word >> 8);
  }
  void SetRegister8(int index, uint8_t value) {
    uint16_t& word = r_.general[index & 3];
    word = index < 4 ? static_cast<uint16_t>((word & 0xFF00) | value)
                     : static_cast<uint16_t>((word & 0x00FF) | value << 8);
  }
  uint8_t Read8(const Operand& operand) {
    return operand.isRegister ? Register8(operand.index) : ByteAt(operand.segment, operand.offset);
  }

  // Nothing in the instruction set reads the arithmetic flags, so an add, sub, xor or shl only
  // notes its operands, and the flags are worked out when the run ends or faults.
  enum class FlagsFrom { kKept, kAdd, kSubtract, kLogic, kShiftLeft };
  struct PendingFlags {
    FlagsFrom from = FlagsFrom::kKept;
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t result = 0;
  };

  uint16_t Add(uint16_t a, uint16_t b) {
    auto result = static_cast<uint16_t>(a + b);
    pending_ = {FlagsFrom::kAdd, a, b, result};
    return result;
  }
  uint16_t Subtract(uint16_t a, uint16_t b) {
    auto result = static_cast<uint16_t>(a - b);
    pending_ = {FlagsFrom::kSubtract, a, b, result};
    return result;
  }
  uint16_t Xor(uint16_t a, uint16_t b) {
    auto result = static_cast<uint16_t>(a ^ b);
    pending_ = {FlagsFrom::kLogic, a, b, result};
    return result;
  }
  uint16_t ShiftLeftOnce(uint16_t a) {
    auto result = static_cast<uint16_t>(a << 1);
    pending_ = {FlagsFrom::kShiftLeft, a, 1, result};
    return result;
  }

  void SettleFlags() {
    const PendingFlags p = pending_;
    if (p.from == FlagsFrom::kKept) return;
    bool carry = false;
    bool auxiliary = false;
    bool overflow = false;
    switch (p.from) {
      case FlagsFrom::kAdd:
        carry = p.result < p.a;
        auxiliary = ((p.a ^ p.b ^ p.result) & 0x10) != 0;
        overflow = ((p.a ^ p.result) & (p.b ^ p.result) & 0x8000) != 0;
        break;
      case FlagsFrom::kSubtract:
        carry = p.b > p.a;
        auxiliary = ((p.a ^ p.b ^ p.result) & 0x10) != 0;
        overflow = ((p.a ^ p.b) & (p.a ^ p.result) & 0x8000) != 0;
        break;
      case FlagsFrom::kShiftLeft:
        carry = (p.a & 0x8000) != 0;
        overflow = ((p.result & 0x8000) != 0) != carry;
        break;
      default:  // logic: carry, overflow and (left undefined by the processor) auxiliary clear
        break;
    }
    uint16_t flags = r_.flags & ~(R::kCarryFlag | R::kParityFlag | R::kAuxiliaryFlag |
                                  R::kZeroFlag | R::kSignFlag | R::kOverflowFlag);
    if (carry) flags |= R::kCarryFlag;
    if (std::popcount(static_cast<unsigned>(p.result & 0xFF)) % 2 == 0) flags |= R::kParityFlag;
    if (auxiliary) flags |= R::kAuxiliaryFlag;
    if (p.result == 0) flags |= R::kZeroFlag;
    if ((p.result & 0x8000) != 0) flags |= R::kSignFlag;
    if (overflow) flags |= R::kOverflowFlag;
    r_.flags = flags;
    pending_.from = FlagsFrom::kKept;
  }

  // The registers live in the machine while it runs, out of reach of the stores into the blocks.
  void Publish() {
    out_ = r_;
    outSteps_ = steps_;
  }

  // Executes one instruction; false once the far return has popped the caller's return address.
  bool Step();

  R r_;
  uint64_t steps_ = 0;
  R& out_;
  uint64_t& outSteps_;
  uint64_t budget_;
  ByteBlock codeBlock_;
  uint16_t codeSegment_;
  const SegmentMap& map_;
  ByteBlock stack_;
  std::array<ByteBlock, 4> blocks_{};
  PendingFlags pending_;
  int segmentOverride_ = -1;
  int instructionBytes_ = 0;
  uint16_t instructionSegment_ = 0;
  uint16_t instructionOffset_ = 0;
};

void Machine::Run() {
  for (;;) {
    instructionSegment_ = r_.segment[R::kCS];
    instructionOffset_ = r_.ip;
    if (steps_ >= budget_) {
      Fault("step budget of " + std::to_string(budget_) + " instructions exhausted");
    }
    ++steps_;
    if (!Step()) {
      SettleFlags();
      Publish();
      return;
    }
  }
}

bool Machine::Step() {
  segmentOverride_ = -1;
  instructionBytes_ = 0;
  auto& g = r_.general;
  for (;;) {
    uint8_t opcode = FetchByte();
    switch (opcode) {
      // Segment override prefixes: the last one before the opcode counts.
      case 0x26:
        segmentOverride_ = R::kES;
        continue;
      case 0x2E:
        segmentOverride_ = R::kCS;
        continue;
      case 0x36:
        segmentOverride_ = R::kSS;
        continue;
      case 0x3E:
        segmentOverride_ = R::kDS;
        continue;
      case 0x01: {  // add r/m16, r16
        uint8_t modrm = FetchByte();
        Operand target = DecodeRm(modrm);
        Write16(target, Add(Read16(target), g[modrm >> 3 & 7]));
        return true;
      }
      case 0x1E:  // push ds
        Push(r_.segment[R::kDS]);
        return true;
      case 0x1F:  // pop ds
        LoadSegment(R::kDS, Pop());
        return true;
      case 0x31: {  // xor r/m16, r16
        uint8_t modrm = FetchByte();
        Operand target = DecodeRm(modrm);
        Write16(target, Xor(Read16(target), g[modrm >> 3 & 7]));
        return true;
      }
      case 0x58:
      case 0x59:
      case 0x5A:
      case 0x5B:
      case 0x5C:
      case 0x5D:
      case 0x5E:
      case 0x5F:  // pop r16
        g[opcode & 7] = Pop();
        return true;
      case 0x83: {  // group 1, r/m16 with a sign-extended byte
        uint8_t modrm = FetchByte();
        int extension = modrm >> 3 & 7;
        if (extension != 5) Unsupported(opcode, extension);
        Operand target = DecodeRm(modrm);
        auto immediate = static_cast<uint16_t>(static_cast<int8_t>(FetchByte()));
        Write16(target, Subtract(Read16(target), immediate));
        return true;
      }
      case 0x89: {  // mov r/m16, r16
        uint8_t modrm = FetchByte();
        Write16(DecodeRm(modrm), g[modrm >> 3 & 7]);
        return true;
      }
      case 0x8A: {  // mov r8, r/m8
        uint8_t modrm = FetchByte();
        Operand source = DecodeRm(modrm);
        SetRegister8(modrm >> 3 & 7, Read8(source));
        return true;
      }
      case 0x8B: {  // mov r16, r/m16
        uint8_t modrm = FetchByte();
        Operand source = DecodeRm(modrm);
        g[modrm >> 3 & 7] = Read16(source);
        return true;
      }
      case 0x8E: {  // mov sreg, r/m16; CS cannot be loaded this way
        uint8_t modrm = FetchByte();
        int segment = modrm >> 3 & 7;
        if (segment == R::kCS || segment > R::kDS) Unsupported(opcode, segment);
        LoadSegment(segment, Read16(DecodeRm(modrm)));
        return true;
      }
      case 0xAA: {  // stosb: always ES:DI, whatever the prefix
        ByteAt(R::kES, g[R::kDI]) = Register8(0);
        bool down = (r_.flags & R::kDirectionFlag) != 0;
        g[R::kDI] = static_cast<uint16_t>(g[R::kDI] + (down ? -1 : 1));
        return true;
      }
      case 0xB8:
      case 0xB9:
      case 0xBA:
      case 0xBB:
      case 0xBC:
      case 0xBD:
      case 0xBE:
      case 0xBF:  // mov r16, imm16
        g[opcode & 7] = FetchWord();
        return true;
      case 0xCB: {  // retf
        uint16_t sp = g[R::kSP];
        uint16_t offset = ReadWord(R::kSS, sp);
        uint16_t selector = ReadWord(R::kSS, static_cast<uint16_t>(sp + 2));
        g[R::kSP] = static_cast<uint16_t>(sp + 4);
        r_.ip = offset;
        LoadSegment(R::kCS, selector);
        return !(selector == RealModeInterpreter::kReturnSegment &&
                 offset == RealModeInterpreter::kReturnOffset);
      }
      case 0xD1: {  // group 2, r/m16 by one
        uint8_t modrm = FetchByte();
        int extension = modrm >> 3 & 7;
        if (extension != 4) Unsupported(opcode, extension);
        Operand target = DecodeRm(modrm);
        Write16(target, ShiftLeftOnce(Read16(target)));
        return true;
      }
      case 0xE2: {  // loop rel8: flags neither read nor written
        auto displacement = static_cast<int8_t>(FetchByte());
        g[R::kCX] = static_cast<uint16_t>(g[R::kCX] - 1);
        if (g[R::kCX] != 0) r_.ip = static_cast<uint16_t>(r_.ip + displacement);
        return true;
      }
      case 0xE8: {  // call rel16
        uint16_t displacement = FetchWord();
        Push(r_.ip);
        r_.ip = static_cast<uint16_t>(r_.ip + displacement);
        return true;
      }
      case 0xFC:  // cld
        r_.flags = static_cast<uint16_t>(r_.flags & ~R::kDirectionFlag);
        return true;
      default:
        Unsupported(opcode);
    }
  }
}

}  // namespace

void RealModeInterpreter::FarCall(ByteBlock block, uint16_t codeSegment, uint16_t offset,
                                  const SegmentMap& segments) {
  registers_ = caller_;
  registers_.segment[R::kCS] = codeSegment;
  registers_.segment[R::kDS] = codeSegment;
  registers_.segment[R::kSS] = kStackSegment;
  registers_.general[R::kSP] = kStackBytes;
  registers_.ip = offset;
  steps_ = 0;
  stack_.fill(0);
  if (codeSegment == kStackSegment) {
    throw MachineCodeFault("machine code: code segment " + Hex4(codeSegment) +
                           " is the interpreter's own stack");
  }
  Machine machine(registers_, steps_, stepBudget_, block, codeSegment, segments,
                  ByteBlock{stack_.data(), kStackBytes});
  machine.Push(kReturnSegment);
  machine.Push(kReturnOffset);
  machine.Run();
}

}  // namespace cascadium
