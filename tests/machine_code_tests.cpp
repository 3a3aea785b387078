// SPDX-License-Identifier: MIT
// The real-mode interpreter: its decoder on hand-assembled bytes, then the two shipped kernel
// images run through it against the native passes they stand for.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "editions/edition_profile.h"
#include "flow/flow_buffer.h"
#include "flow/kernel.h"
#include "flow/native_kernel.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "platform/real_mode/interpreter.h"
#include "tests/edition_names.h"

namespace cascadium {
namespace {

using R = RealModeRegisters;

// ---------------------------------------------------------------------------------------------
// Decoder cases: a few bytes of code at 3000:0010, followed by a far return, over three small
// segments whose bytes are easy to recognise.

constexpr uint16_t kCodeSegment = kKernelDataSegment;   // 0x3000, also DS at entry
constexpr uint16_t kDataSegment = kFlowBufferSegment;   // 0x1000
constexpr uint16_t kExtraSegment = kDecayTableSegment;  // 0x2000
// Programs start here, and many expected values depend on it: a three-byte near call placed first
// pushes return offset 0x13, and the fault messages name 3000:0010 and up. Moving the entry means
// recomputing them.
constexpr uint16_t kEntry = 0x10;
// Bytes from kEntry up to here belong to the program under test. From 0x40 on the code segment is
// readable data, so a program plus its far return that needs more than 0x30 bytes would overwrite
// values the cases read.
constexpr uint16_t kCodeEnd = 0x40;
constexpr uint8_t kHalt = 0xF4;  // outside the instruction set, so a stray jump faults
constexpr uint8_t kFarReturn = 0xCB;

// SP with nothing pushed, 0x100. The stack grows down from here, so the caller's segment goes to
// 0xFE and its offset to 0xFC.
constexpr uint16_t kEntrySp = RealModeInterpreter::kStackBytes;
constexpr uint16_t kSpAfterCall = kEntrySp - 4;  // the caller's CS:IP
// Both halves of the return address that ends a run. Popping it by hand yields FFFF twice, which
// several cases use to prove that they read the stack.
constexpr uint16_t kSentinel = 0xFFFF;
// Expected registers, stack bytes and fault messages below are written out for FFFF:FFFF, so a
// different return address in the interpreter must stop the build here.
static_assert(RealModeInterpreter::kReturnSegment == kSentinel &&
              RealModeInterpreter::kReturnOffset == kSentinel);

// The first eight names follow the x86 register encoding, and Field uses their numeric value as an
// index into the general registers. Reordering them would make the cases check the wrong register;
// the segment registers, IP and Flags have switch labels of their own.
enum class Reg { AX, CX, DX, BX, SP, BP, SI, DI, ES, CS, SS, DS, IP, Flags };

// Returns a reference into the register file, so the same lookup serves to set entry values and,
// through Get, to read results.
uint16_t& Field(R& r, Reg reg) {
  switch (reg) {
    case Reg::ES:
      return r.segment[R::kES];
    case Reg::CS:
      return r.segment[R::kCS];
    case Reg::SS:
      return r.segment[R::kSS];
    case Reg::DS:
      return r.segment[R::kDS];
    case Reg::IP:
      return r.ip;
    case Reg::Flags:
      return r.flags;
    // Reached for AX to DI, whose enumerator values 0 to 7 are the index.
    default:
      return r.general[static_cast<int>(reg)];
  }
}
// Takes the registers by value because Field needs a modifiable object; that lets the const
// registers of a finished run be read.
uint16_t Get(R r, Reg reg) {
  return Field(r, reg);
}

// One register and its full 16-bit value. For Flags this is the whole flags word, so a case that
// names CF alone also states that the other flags are clear.
struct RegValue {
  Reg reg;
  uint16_t value;
};
// One byte at segment:offset. A word takes two entries, low byte at the lower offset: 0x1357
// stored at 0x50 is 0x57 at 0x50 and 0x13 at 0x51.
struct ByteValue {
  uint16_t segment;
  uint16_t offset;
  uint8_t value;
};

// The three segments, and the interpreter's stack under its own selector.
struct TinyMachine {
  std::array<uint8_t, 256> code{};
  // At 64 bytes, this block and the extra one end at offset 0x3F, so a word access at 0x3F already
  // faults on its second byte.
  std::array<uint8_t, 64> data{};
  std::array<uint8_t, 64> extra{};
  // Holds blocks that point into the arrays of the machine that was constructed. A copied
  // TinyMachine has its own bytes but a map that still refers to the original's, so a copy is good
  // for reading bytes back, not for running.
  SegmentMap map;
  RealModeInterpreter interpreter;

  // Lays out memory in an order that matters: recognisable bytes first, halts over the program
  // area next, then the program itself. A smaller budget lets a test provoke the step limit
  // quickly.
  explicit TinyMachine(const std::vector<uint8_t>& program, bool farReturn = true,
                       uint64_t budget = RealModeInterpreter::kDefaultStepBudget)
      : interpreter(budget) {
    // Outside the code each byte holds its own offset, in the other segments 0x40 and 0xC0 on.
    for (int i = 0; i < 256; ++i) code[i] = static_cast<uint8_t>(i);
    // Must follow the fill above, which would otherwise leave offsets as instructions. Execution
    // that runs past the program or jumps into the gap then stops on 0xF4 with a fault instead of
    // decoding data.
    for (int i = kEntry; i < kCodeEnd; ++i) code[i] = kHalt;
    for (int i = 0; i < 64; ++i) data[i] = static_cast<uint8_t>(0x40 + i);
    for (int i = 0; i < 64; ++i) extra[i] = static_cast<uint8_t>(0xC0 + i);
    size_t at = kEntry;
    // at() throws when a program does not fit between 0x10 and the end of the 256-byte block, so
    // an oversized case fails loudly.
    for (uint8_t byte : program) code.at(at++) = byte;
    // Goes directly behind the last program byte, so a case that falls off its own end returns to
    // the caller and finishes the run.
    if (farReturn) code.at(at) = kFarReturn;
    MapSegment(map, kDataSegment, {data.data(), static_cast<uint32_t>(data.size())});
    MapSegment(map, kExtraSegment, {extra.data(), static_cast<uint32_t>(extra.size())});
    MapSegment(map, kCodeSegment, {code.data(), static_cast<uint32_t>(code.size())});
  }

  // Registers not listed in entry start at their default of zero. SP, SS, DS, CS and IP are set up
  // by the far call itself, so an entry value for one of those does not survive. A
  // MachineCodeFault passes through to the caller, with memory and registers left as they were at
  // the fault.
  void Run(const std::vector<RegValue>& entry, uint16_t codeSegment = kCodeSegment) {
    R caller;
    for (const RegValue& v : entry) Field(caller, v.reg) = v.value;
    // Has to come before the far call, which takes its starting registers from what is set here.
    interpreter.SetCallerRegisters(caller);
    interpreter.FarCall({code.data(), static_cast<uint32_t>(code.size())}, codeSegment, kEntry,
                        map);
  }

  // Reads a byte without going through the segment map, so a check does not depend on the code
  // being checked. A selector other than the three named ones is taken as the stack, and an offset
  // beyond the block throws.
  uint8_t ByteIn(uint16_t segment, uint16_t offset) const {
    switch (segment) {
      case kCodeSegment:
        return code.at(offset);
      case kDataSegment:
        return data.at(offset);
      case kExtraSegment:
        return extra.at(offset);
      default:
        return interpreter.Stack().at(offset);
    }
  }
};

// One program with its starting registers and the differences it should make. The test assumes no
// other change, so a side effect that is not listed here fails the case.
struct DecoderCase {
  // Also becomes the test's name, so it must be unique within the table and consist of letters,
  // digits and underscores, as GoogleTest requires.
  const char* name;
  // Placed at 3000:0010; the far return behind it is added by TinyMachine and is not written here.
  std::vector<uint8_t> code;
  std::vector<RegValue> entry;
  // Registers not named keep their entry values; the run ends with SP back at the top of the
  // stack, DS as the call set it and CS:IP at the popped return address.
  std::vector<RegValue> expected;
  // Bytes not named keep their values, in the three segments and on the stack below the
  // caller's return address.
  std::vector<ByteValue> expectedBytes;
  // The final far return counts as well. The loop of five additions takes 12: one mov, five adds,
  // five loops and the return.
  uint64_t steps = 0;  // 0: not checked
};

constexpr uint16_t ST = RealModeInterpreter::kStackSegment;
// Bare flag masks, so that an expected flags word can be written as a sum of names. In the
// expectations PF reflects the low byte of a result: 0xFF00 has PF set because its low byte is
// zero.
constexpr uint16_t CF = R::kCarryFlag, PF = R::kParityFlag, AF = R::kAuxiliaryFlag,
                   ZF = R::kZeroFlag, SF = R::kSignFlag, DF = R::kDirectionFlag,
                   OF = R::kOverflowFlag;

// Built on first use and kept for the life of the program. To work out a case, start from the
// known bytes: xor_into_memory_bx_si addresses 0x40 + 0x02 = 0x42, where the word is 0x4342; xor
// with 0x00FF gives 0x43BD, stored as BD then 43. BD has six bits set, an even number, so PF is
// set and the other flags are clear.
const std::vector<DecoderCase>& DecoderCases() {
  static const std::vector<DecoderCase> cases = {
      {"far_return_alone_ends_the_run", {}, {{Reg::AX, 0x1234}, {Reg::ES, 0x2000}}, {}, {}, 1},
      {"mov_imm16_into_each_register",
       {0xB8, 0x01, 0xA0, 0xB9, 0x02, 0xA0, 0xBA, 0x03, 0xA0, 0xBB, 0x04,
        0xA0, 0xBD, 0x05, 0xA0, 0xBE, 0x06, 0xA0, 0xBF, 0x07, 0xA0},
       {},
       {{Reg::AX, 0xA001},
        {Reg::CX, 0xA002},
        {Reg::DX, 0xA003},
        {Reg::BX, 0xA004},
        {Reg::BP, 0xA005},
        {Reg::SI, 0xA006},
        {Reg::DI, 0xA007}},
       {},
       8},
      // Loading the value SP already has shows that B8+4 is SP and nothing else.
      {"mov_imm16_into_sp", {0xBC, 0xFC, 0x00}, {}, {}, {}, 2},
      {"xor_ax_ax_clears_and_sets_zero",
       {0x31, 0xC0},
       {{Reg::AX, 0x1234}, {Reg::Flags, CF | OF}},
       {{Reg::AX, 0}, {Reg::Flags, ZF | PF}},
       {}},
      {"xor_register_pair",
       {0x31, 0xD8},
       {{Reg::AX, 0xF0F0}, {Reg::BX, 0x0FF0}},
       {{Reg::AX, 0xFF00}, {Reg::Flags, SF | PF}},
       {}},
      {"xor_into_memory_bx_si",
       {0x31, 0x10},
       {{Reg::BX, 0x40}, {Reg::SI, 0x02}, {Reg::DX, 0x00FF}},
       {{Reg::Flags, PF}},
       {{kCodeSegment, 0x42, 0xBD}, {kCodeSegment, 0x43, 0x43}}},
      {"mov_rm16_r16_register", {0x89, 0xC2}, {{Reg::AX, 0xBEEF}}, {{Reg::DX, 0xBEEF}}, {}},
      {"mov_to_memory_negative_disp8",
       {0x89, 0x47, 0xFE},
       {{Reg::BX, 0x52}, {Reg::AX, 0x1357}},
       {},
       {{kCodeSegment, 0x50, 0x57}, {kCodeSegment, 0x51, 0x13}}},
      {"mov_to_memory_offset_wraps",
       {0x89, 0x45, 0x04},
       {{Reg::DI, 0xFFFE}, {Reg::AX, 0xA55A}},
       {},
       {{kCodeSegment, 0x02, 0x5A}, {kCodeSegment, 0x03, 0xA5}}},
      {"add_register_pair",
       {0x01, 0xD0},
       {{Reg::AX, 0x1000}, {Reg::DX, 0x0234}},
       {{Reg::AX, 0x1234}, {Reg::Flags, 0}},
       {}},
      {"add_of_zero_clears_the_carry",
       {0x01, 0xD0},
       {{Reg::AX, 0x1234}, {Reg::Flags, CF}},
       {{Reg::Flags, 0}},
       {}},
      {"add_carries_out_of_bit_15",
       {0x01, 0xD0},
       {{Reg::AX, 0xFFFF}, {Reg::DX, 0x0002}},
       {{Reg::AX, 0x0001}, {Reg::Flags, CF | AF}},
       {}},
      {"add_overflows_into_the_sign",
       {0x01, 0xD0},
       {{Reg::AX, 0x7FFF}, {Reg::DX, 0x0001}},
       {{Reg::AX, 0x8000}, {Reg::Flags, OF | SF | AF | PF}},
       {}},
      {"add_into_memory_si",
       {0x01, 0x04},
       {{Reg::SI, 0x60}, {Reg::AX, 0x0101}},
       {{Reg::Flags, 0}},
       {{kCodeSegment, 0x60, 0x61}, {kCodeSegment, 0x61, 0x62}}},
      {"sub_imm8_to_zero",
       {0x83, 0xEB, 0x13},
       {{Reg::BX, 0x0013}},
       {{Reg::BX, 0}, {Reg::Flags, ZF | PF}},
       {}},
      // -1 sign-extends to FFFF, so subtracting it adds one and borrows.
      {"sub_negative_imm8_sign_extends",
       {0x83, 0xEB, 0xFF},
       {{Reg::BX, 0x1000}},
       {{Reg::BX, 0x1001}, {Reg::Flags, CF | AF}},
       {}},
      {"sub_borrows_below_zero",
       {0x83, 0xEB, 0x13},
       {{Reg::BX, 0x0005}},
       {{Reg::BX, 0xFFF2}, {Reg::Flags, CF | SF}},
       {}},
      {"sub_from_memory_bx_disp8",
       {0x83, 0x6F, 0x02, 0x05},
       {{Reg::BX, 0x70}},
       {{Reg::Flags, AF}},
       {{kCodeSegment, 0x72, 0x6D}}},
      {"shl_into_the_sign",
       {0xD1, 0xE0},
       {{Reg::AX, 0x4001}},
       {{Reg::AX, 0x8002}, {Reg::Flags, OF | SF}},
       {}},
      {"shl_carries_bit_15_out",
       {0xD1, 0xE0},
       {{Reg::AX, 0x8001}},
       {{Reg::AX, 0x0002}, {Reg::Flags, OF | CF}},
       {}},
      {"shl_memory_direct_address",
       {0xD1, 0x26, 0x80, 0x00},
       {},
       {{Reg::Flags, OF | CF | PF}},
       {{kCodeSegment, 0x80, 0x00}, {kCodeSegment, 0x81, 0x03}}},
      {"mov_al_di_disp8_keeps_ah",
       {0x8A, 0x45, 0x01},
       {{Reg::DI, 0x40}, {Reg::AX, 0xAB00}},
       {{Reg::AX, 0xAB41}},
       {}},
      {"mov_dl_di_negative_disp8",
       {0x8A, 0x55, 0xFF},
       {{Reg::DI, 0x50}, {Reg::DX, 0x1200}},
       {{Reg::DX, 0x124F}},
       {}},
      {"mov_dl_di_plus_72", {0x8A, 0x55, 0x48}, {{Reg::DI, 0x40}}, {{Reg::DX, 0x0088}}, {}},
      {"mov_dl_di_minus_72", {0x8A, 0x55, 0xB8}, {{Reg::DI, 0x90}}, {{Reg::DX, 0x0048}}, {}},
      {"mov_ah_bl", {0x8A, 0xE3}, {{Reg::BX, 0x1234}}, {{Reg::AX, 0x3400}}, {}},
      {"mov_bh_ch", {0x8A, 0xFD}, {{Reg::CX, 0x9900}, {Reg::BX, 0x0011}}, {{Reg::BX, 0x9911}}, {}},
      {"mov_r16_bx_si", {0x8B, 0x00}, {{Reg::BX, 0x40}, {Reg::SI, 0x10}}, {{Reg::AX, 0x5150}}, {}},
      {"mov_r16_bx_si_wraps",
       {0x8B, 0x00},
       {{Reg::BX, 0xFFF0}, {Reg::SI, 0x70}},
       {{Reg::AX, 0x6160}},
       {}},
      {"mov_r16_bx_di", {0x8B, 0x01}, {{Reg::BX, 0x40}, {Reg::DI, 0x20}}, {{Reg::AX, 0x6160}}, {}},
      // BP-based addresses default to the stack segment: here the caller's return offset.
      {"mov_r16_bp_si_reads_the_stack",
       {0x8B, 0x02},
       {{Reg::BP, 0xF0}, {Reg::SI, 0x0C}},
       {{Reg::AX, kSentinel}},
       {}},
      {"mov_r16_bp_di_reads_the_stack",
       {0x8B, 0x03},
       {{Reg::BP, 0x80}, {Reg::DI, 0x7C}},
       {{Reg::AX, kSentinel}},
       {}},
      {"mov_r16_si", {0x8B, 0x04}, {{Reg::SI, 0x44}}, {{Reg::AX, 0x4544}}, {}},
      {"mov_r16_di", {0x8B, 0x05}, {{Reg::DI, 0x46}}, {{Reg::AX, 0x4746}}, {}},
      {"mov_r16_direct_address_not_bp",
       {0x8B, 0x06, 0x48, 0x00},
       {{Reg::BP, 0x10}},
       {{Reg::AX, 0x4948}},
       {}},
      {"mov_r16_bx", {0x8B, 0x07}, {{Reg::BX, 0x4A}}, {{Reg::AX, 0x4B4A}}, {}},
      {"mov_r16_bp_negative_disp8",
       {0x8B, 0x46, 0xFC},
       {{Reg::BP, 0x100}},
       {{Reg::AX, kSentinel}},
       {}},
      {"mov_r16_bp_si_disp8",
       {0x8B, 0x42, 0x0C},
       {{Reg::BP, 0xE0}, {Reg::SI, 0x10}},
       {{Reg::AX, kSentinel}},
       {}},
      {"mov_r16_bx_disp16_wraps",
       {0x8B, 0x87, 0x00, 0x01},
       {{Reg::BX, 0xFF50}},
       {{Reg::AX, 0x5150}},
       {}},
      {"mov_cx_si_negative_disp16",
       {0x8B, 0x8C, 0xF8, 0xFF},
       {{Reg::SI, 0x68}},
       {{Reg::CX, 0x6160}},
       {}},
      {"mov_r16_register", {0x8B, 0xC3}, {{Reg::BX, 0x2468}}, {{Reg::AX, 0x2468}}, {}},
      {"mov_ds_then_read_the_data_segment",
       {0xB8, 0x00, 0x10, 0x8E, 0xD8, 0x8B, 0x0F},
       {{Reg::BX, 0x02}},
       {{Reg::AX, 0x1000}, {Reg::DS, kDataSegment}, {Reg::CX, 0x4342}},
       {}},
      {"cs_override_reads_the_code_segment",
       {0xB8, 0x00, 0x10, 0x8E, 0xD8, 0x2E, 0x8B, 0x0F},
       {{Reg::BX, 0x50}},
       {{Reg::AX, 0x1000}, {Reg::DS, kDataSegment}, {Reg::CX, 0x5150}},
       {}},
      {"es_override",
       {0x26, 0x8B, 0x07},
       {{Reg::ES, kExtraSegment}, {Reg::BX, 0x04}},
       {{Reg::AX, 0xC5C4}},
       {}},
      {"es_override_byte_read",
       {0x26, 0x8A, 0x45, 0x01},
       {{Reg::ES, kDataSegment}, {Reg::DI, 0x05}},
       {{Reg::AX, 0x0046}},
       {}},
      {"ds_override_of_a_bp_address",
       {0x3E, 0x8B, 0x46, 0x00},
       {{Reg::BP, 0x80}},
       {{Reg::AX, 0x8180}},
       {}},
      {"ss_override", {0x36, 0x8B, 0x07}, {{Reg::BX, 0xFC}}, {{Reg::AX, kSentinel}}, {}},
      {"last_of_several_overrides_wins",
       {0x2E, 0x36, 0x26, 0x8B, 0x07},
       {{Reg::ES, kExtraSegment}, {Reg::BX, 0x04}},
       {{Reg::AX, 0xC5C4}},
       {}},
      {"override_on_a_write",
       {0x26, 0x89, 0x47, 0x01},
       {{Reg::ES, kDataSegment}, {Reg::BX, 0x01}, {Reg::AX, 0x7788}},
       {},
       {{kDataSegment, 0x02, 0x88}, {kDataSegment, 0x03, 0x77}}},
      {"fifteen_byte_instruction",
       {0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x8B, 0x07},
       {{Reg::ES, kExtraSegment}, {Reg::BX, 0x04}},
       {{Reg::AX, 0xC5C4}},
       {},
       2},
      {"mov_es_ax", {0x8E, 0xC0}, {{Reg::AX, 0x2000}}, {{Reg::ES, 0x2000}}, {}},
      // A selector nobody maps may sit in a segment register as long as nothing is read.
      {"mov_ds_from_memory",
       {0x26, 0x8E, 0x1F},
       {{Reg::ES, kDataSegment}, {Reg::BX, 0x02}},
       {{Reg::DS, 0x4342}},
       {}},
      {"mov_ss_ax", {0x8E, 0xD0}, {{Reg::AX, RealModeInterpreter::kStackSegment}}, {}, {}},
      {"push_and_pop_ds_round_trip",
       {0x1E, 0xB8, 0x00, 0x10, 0x8E, 0xD8, 0x8B, 0x07, 0x1F},
       {{Reg::BX, 0x02}},
       {{Reg::AX, 0x4342}},
       {{ST, kSpAfterCall - 2, 0x00}, {ST, kSpAfterCall - 1, 0x30}},
       6},
      {"pop_into_each_register",
       {0x1E, 0x58, 0x1E, 0x59, 0x1E, 0x5A, 0x1E, 0x5B, 0x1E, 0x5D, 0x1E, 0x5E, 0x1E, 0x5F},
       {},
       {{Reg::AX, 0x3000},
        {Reg::CX, 0x3000},
        {Reg::DX, 0x3000},
        {Reg::BX, 0x3000},
        {Reg::BP, 0x3000},
        {Reg::SI, 0x3000},
        {Reg::DI, 0x3000}},
       {{ST, kSpAfterCall - 2, 0x00}, {ST, kSpAfterCall - 1, 0x30}}},
      {"near_call_pushes_the_next_offset",
       {0xE8, 0x00, 0x00, 0x5B},
       {},
       {{Reg::BX, 0x0013}},
       {{ST, kSpAfterCall - 2, 0x13}, {ST, kSpAfterCall - 1, 0x00}},
       3},
      {"near_call_forward",
       {0xE8, 0x02, 0x00, kHalt, kHalt, 0x5B},
       {},
       {{Reg::BX, 0x0013}},
       {{ST, kSpAfterCall - 2, 0x13}, {ST, kSpAfterCall - 1, 0x00}},
       3},
      // call +3 to 0016, whose call -6 comes back to 0013: pop CX = 0019, pop BX = 0013.
      {"near_call_backward",
       {0xE8, 0x03, 0x00, 0x59, 0x5B, kFarReturn, 0xE8, 0xFA, 0xFF},
       {},
       {{Reg::CX, 0x0019}, {Reg::BX, 0x0013}},
       {{ST, kSpAfterCall - 2, 0x13},
        {ST, kSpAfterCall - 1, 0x00},
        {ST, kSpAfterCall - 4, 0x19},
        {ST, kSpAfterCall - 3, 0x00}},
       5},
      {"stosb_stores_al_and_advances",
       {0xAA},
       {{Reg::ES, kDataSegment}, {Reg::DI, 0x10}, {Reg::AX, 0x12AB}},
       {{Reg::DI, 0x11}},
       {{kDataSegment, 0x10, 0xAB}}},
      {"stosb_moves_down_with_the_direction_flag",
       {0xAA},
       {{Reg::ES, kDataSegment}, {Reg::DI, 0x10}, {Reg::AX, 0x0055}, {Reg::Flags, DF}},
       {{Reg::DI, 0x0F}},
       {{kDataSegment, 0x10, 0x55}}},
      {"stosb_down_from_zero_wraps",
       {0xAA},
       {{Reg::ES, kDataSegment}, {Reg::DI, 0x00}, {Reg::AX, 0x0055}, {Reg::Flags, DF}},
       {{Reg::DI, 0xFFFF}},
       {{kDataSegment, 0x00, 0x55}}},
      {"cld_then_stosb_advances",
       {0xFC, 0xAA},
       {{Reg::ES, kDataSegment}, {Reg::DI, 0x10}, {Reg::AX, 0x0055}, {Reg::Flags, DF | CF}},
       {{Reg::DI, 0x11}, {Reg::Flags, CF}},
       {{kDataSegment, 0x10, 0x55}}},
      {"stosb_ignores_a_segment_override",
       {0x2E, 0xAA},
       {{Reg::ES, kDataSegment}, {Reg::DI, 0x20}, {Reg::AX, 0x0099}},
       {{Reg::DI, 0x21}},
       {{kDataSegment, 0x20, 0x99}}},
      {"loop_runs_the_body_cx_times",
       {0xB9, 0x05, 0x00, 0x01, 0xD8, 0xE2, 0xFC},
       {{Reg::BX, 3}},
       {{Reg::AX, 15}, {Reg::CX, 0}, {Reg::Flags, PF}},
       {},
       12},
      {"loop_leaves_the_flags",
       {0xB9, 0x02, 0x00, 0xE2, 0xFE},
       {{Reg::Flags, CF | ZF | SF}},
       {{Reg::CX, 0}},
       {},
       4},
      {"loop_falls_through_when_cx_reaches_zero",
       {0xE2, 0xFE},
       {{Reg::CX, 1}},
       {{Reg::CX, 0}},
       {},
       2},
      {"loop_from_cx_zero_runs_65536_times",
       {0xE2, 0xFE},
       {{Reg::CX, 0}},
       {{Reg::CX, 0}},
       {},
       65537},
      // The first bytes of the kernel: BX finds the start of the image from the call's return
      // offset.
      {"kernel_locates_itself",
       {0xE8, 0x00, 0x00, 0x5B, 0x83, 0xEB, 0x13},
       {},
       {{Reg::BX, 0x0000}, {Reg::Flags, ZF | PF}},
       {{ST, kSpAfterCall - 2, 0x13}, {ST, kSpAfterCall - 1, 0x00}}},
  };
  return cases;
}

// GoogleTest finds this overload by argument type and prints the name in place of a raw dump of
// the object's bytes.
void PrintTo(const DecoderCase& c, std::ostream* os) {
  *os << c.name;
}

class DecoderTest : public ::testing::TestWithParam<DecoderCase> {};

// Compares the whole machine after the run, fourteen registers and the bytes of four segments,
// against the entry state with the case's listed changes laid over it.
TEST_P(DecoderTest, ExecutesTheBytes) {
  const DecoderCase& c = GetParam();
  TinyMachine machine(c.code);
  // Taken after the program is in place and before it runs; this copy is the source of the
  // expected value for bytes the case does not name.
  const TinyMachine before = machine;
  machine.Run(c.entry);

  // Built in three layers, and the order counts: entry values, then what the call and its return
  // leave behind, then the case's own expectations. With the last layer on top, a case that loads
  // DS can expect 0x4342 although the call had set 0x3000.
  R expected;
  for (const RegValue& v : c.entry) Field(expected, v.reg) = v.value;
  expected.segment[R::kDS] = kCodeSegment;
  expected.segment[R::kSS] = RealModeInterpreter::kStackSegment;
  // The far return takes four bytes, which brings SP from 0xFC back to 0x100.
  expected.general[R::kSP] = kEntrySp;
  expected.segment[R::kCS] = kSentinel;
  expected.ip = kSentinel;
  for (const RegValue& v : c.expected) Field(expected, v.reg) = v.value;
  const R& actual = machine.interpreter.Registers();
  for (Reg reg : {Reg::AX, Reg::CX, Reg::DX, Reg::BX, Reg::SP, Reg::BP, Reg::SI, Reg::DI, Reg::ES,
                  Reg::CS, Reg::SS, Reg::DS, Reg::IP, Reg::Flags}) {
    // The number in a failure message is the position in Reg, from 0 for AX to 13 for Flags.
    EXPECT_EQ(Get(actual, reg), Get(expected, reg)) << "register " << static_cast<int>(reg);
  }

  // Looks for an entry in the case first and falls back to the earlier contents.
  auto expectedByte = [&](uint16_t segment, uint16_t offset) {
    for (const ByteValue& b : c.expectedBytes) {
      if (b.segment == segment && b.offset == offset) return b.value;
    }
    // Offsets 0xFC to 0xFF hold the return address the call pushed, FFFF:FFFF, hence four bytes of
    // 0xFF that were not there before the run. The explicit uint8_t keeps both return statements
    // at the same type, which the lambda's deduced return type needs.
    return segment == ST && offset >= kSpAfterCall ? uint8_t{0xFF} : before.ByteIn(segment, offset);
  };
  for (uint16_t segment : {kCodeSegment, kDataSegment, kExtraSegment, ST}) {
    // Must match the array sizes in TinyMachine, since ByteIn throws beyond them.
    uint16_t size = segment == kCodeSegment || segment == ST ? 256 : 64;
    for (uint16_t offset = 0; offset < size; ++offset) {
      EXPECT_EQ(machine.ByteIn(segment, offset), expectedByte(segment, offset))
          << "byte " << std::hex << segment << ":" << offset;
    }
  }
  // Most instructions cost one step whatever they do, so a count is given just where it tells
  // something, such as how often a loop ran.
  if (c.steps != 0) {
    EXPECT_EQ(machine.interpreter.Steps(), c.steps);
  }
}

INSTANTIATE_TEST_SUITE_P(Instructions, DecoderTest, ::testing::ValuesIn(DecoderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Faults: the run stops with a message naming what went wrong and where.

struct FaultCase {
  // Doubles as the test name, with the same limits as in DecoderCase.
  const char* name;
  std::vector<uint8_t> code;
  std::vector<RegValue> entry;
  // The complete text of the exception. The address after the last "at" is where the faulting
  // instruction starts, prefixes included, not the byte that could not be decoded.
  const char* message;
};

// Two addresses appear in an access fault: the byte that was out of reach and the instruction that
// asked for it. They coincide when the fetch itself fails: the call with displacement 0xF0 goes to
// 0x13 + 0xF0 = 0x103, past the 256-byte block. A word access names the byte that failed, so a
// write at 0x3F of a 64-byte block reports 0040. In the runaway case 126 calls take SP from 0xFC
// to 0, and the next push wraps to FFFE.
const std::vector<FaultCase>& FaultCases() {
  static const std::vector<FaultCase> cases = {
      {"halt", {kHalt}, {}, "machine code: unsupported instruction 0xF4 at 3000:0010"},
      {"unsupported_after_a_supported_one",
       {0xB8, 0x00, 0x00, 0x90},
       {},
       "machine code: unsupported instruction 0x90 at 3000:0013"},
      {"unsupported_after_a_prefix_is_placed_at_the_prefix",
       {0x2E, kHalt},
       {},
       "machine code: unsupported instruction 0xF4 at 3000:0010"},
      {"rep_prefix",
       {0xF3, 0xAA},
       {{Reg::ES, kDataSegment}},
       "machine code: unsupported instruction 0xF3 at 3000:0010"},
      {"add_imm8_is_not_sub",
       {0x83, 0xC3, 0x01},
       {},
       "machine code: unsupported instruction 0x83 /0 at 3000:0010"},
      {"shr_is_not_shl",
       {0xD1, 0xE8},
       {},
       "machine code: unsupported instruction 0xD1 /5 at 3000:0010"},
      {"mov_cs", {0x8E, 0xC8}, {}, "machine code: unsupported instruction 0x8E /1 at 3000:0010"},
      {"mov_to_a_segment_register_beyond_ds",
       {0x8E, 0xE0},
       {},
       "machine code: unsupported instruction 0x8E /4 at 3000:0010"},
      {"read_past_the_block",
       {0x8B, 0x07},
       {{Reg::BX, 0x100}},
       "machine code: access to 3000:0100 outside its 256-byte block at 3000:0010"},
      {"word_read_straddling_the_end",
       {0x8B, 0x07},
       {{Reg::BX, 0xFF}},
       "machine code: access to 3000:0100 outside its 256-byte block at 3000:0010"},
      {"byte_read_below_the_start_through_a_negative_disp8",
       {0x26, 0x8A, 0x55, 0xFF},
       {{Reg::ES, kDataSegment}, {Reg::DI, 0}},
       "machine code: access to 1000:FFFF outside its 64-byte block at 3000:0010"},
      {"stosb_past_the_block",
       {0xAA},
       {{Reg::ES, kDataSegment}, {Reg::DI, 0x40}},
       "machine code: access to 1000:0040 outside its 64-byte block at 3000:0010"},
      {"write_past_the_block",
       {0x26, 0x89, 0x07},
       {{Reg::ES, kExtraSegment}, {Reg::BX, 0x3F}},
       "machine code: access to 2000:0040 outside its 64-byte block at 3000:0010"},
      {"unknown_selector",
       {0x26, 0x8B, 0x07},
       {{Reg::ES, 0x4000}},
       "machine code: unknown segment 4000 at 3000:0010"},
      {"unknown_selector_after_pop_ds",
       {0xE8, 0x00, 0x00, 0x1F, 0x8B, 0x07},
       {},
       "machine code: unknown segment 0013 at 3000:0014"},
      {"call_beyond_the_code",
       {0xE8, 0xF0, 0x00},
       {},
       "machine code: access to 3000:0103 outside its 256-byte block at 3000:0103"},
      // Two pushes of DS put 3000:3000 where the far return looks for the caller.
      {"far_return_to_somewhere_else",
       {0x1E, 0x1E, kFarReturn},
       {},
       "machine code: access to 3000:3000 outside its 256-byte block at 3000:3000"},
      // The run ends only at the caller's return address itself, both halves of it.
      {"far_return_to_the_callers_offset_in_another_segment",
       {0x5B, 0x59, 0x1E, 0xB8, 0xFF, 0xFF, 0x8E, 0xD8, 0x1E, kFarReturn},
       {},
       "machine code: access to 3000:FFFF outside its 256-byte block at 3000:FFFF"},
      {"far_return_to_the_callers_segment_at_another_offset",
       {0x5B, 0x59, 0xB8, 0xFF, 0xFF, 0x8E, 0xD8, 0x1E, 0xB8, 0x10, 0x00, 0x8E, 0xD8, 0x1E,
        kFarReturn},
       {},
       "machine code: unknown segment FFFF at FFFF:0010"},
      {"runaway_calls_overflow_the_stack",
       {0xE8, 0xFD, 0xFF},
       {},
       "machine code: access to F000:FFFE outside its 256-byte block at 3000:0010"},
      {"sixteen_byte_instruction",
       {0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x8B,
        0x07},
       {{Reg::ES, kExtraSegment}},
       "machine code: instruction longer than 15 bytes at 3000:0010"},
  };
  return cases;
}

// Turns the outcome of a run into a string that can be compared. The machine is passed by
// reference so that a test can look at its registers, bytes and step count after the fault.
// Exceptions of other types are not caught and fail the test.
std::string FaultMessage(TinyMachine& machine, const std::vector<RegValue>& entry,
                         uint16_t codeSegment = kCodeSegment) {
  try {
    machine.Run(entry, codeSegment);
  } catch (const MachineCodeFault& fault) {
    return fault.what();
  }
  // Differs from the expected messages, so a run that ends normally shows up as a mismatch.
  return "no fault";
}

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

// The exact text is compared, so rewording a message in the interpreter requires changing the
// table as well.
TEST_P(FaultTest, StopsWithAClearMessage) {
  TinyMachine machine(GetParam().code);
  EXPECT_EQ(FaultMessage(machine, GetParam().entry), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// pop BX; call back to the pop: an endless loop that keeps the stack balanced.
const std::vector<uint8_t> kEndlessLoop = {0xE8, 0x00, 0x00, 0x5B, 0xE8, 0xFC, 0xFF};

// The first call is step 1; after it pops at 0013 fall on even steps and calls at 0014 on odd
// ones. Step 1000 is therefore a pop, and the fault names 0014, the instruction that would have
// been step 1001.
TEST(MachineCodeBudget, StopsAnEndlessLoopAtTheBudget) {
  TinyMachine machine(kEndlessLoop, true, 1000);
  EXPECT_EQ(FaultMessage(machine, {}),
            "machine code: step budget of 1000 instructions exhausted at 3000:0014");
  EXPECT_EQ(machine.interpreter.Steps(), 1000u);
}

// Uses the constructor's default budget. Ten million is even too, so the run stops at the same
// call as with 1000.
TEST(MachineCodeBudget, DefaultBudgetIsTenMillionInstructions) {
  TinyMachine machine(kEndlessLoop);
  EXPECT_EQ(FaultMessage(machine, {}),
            "machine code: step budget of 10000000 instructions exhausted at 3000:0014");
  EXPECT_EQ(machine.interpreter.Steps(), 10'000'000u);
}

// The limit strikes when a further instruction would start, not when the count reaches it, so a
// far return that is the last step allowed still completes the run.
TEST(MachineCodeBudget, RunEndingExactlyAtTheBudgetSucceeds) {
  TinyMachine machine({0xB9, 0x03, 0x00, 0xE2, 0xFE}, true, 5);  // mov, 3 loops, retf
  machine.Run({});
  EXPECT_EQ(machine.interpreter.Steps(), 5u);
}

// There is no rollback. DI starts at 0x3E, so two stores fit into the 64-byte block and the third,
// at 0x40, faults.
TEST(MachineCodeFaults, WritesBeforeTheFaultStay) {
  TinyMachine machine({0xAA, 0xAA, 0xAA});
  EXPECT_EQ(FaultMessage(machine, {{Reg::ES, kDataSegment}, {Reg::DI, 0x3E}, {Reg::AX, 0x77}}),
            "machine code: access to 1000:0040 outside its 64-byte block at 3000:0012");
  EXPECT_EQ(machine.data[0x3E], 0x77);
  EXPECT_EQ(machine.data[0x3F], 0x77);
  // IP stays on the faulting instruction, the third byte of the program, and is not moved past it.
  EXPECT_EQ(machine.interpreter.Registers().ip, 0x12);
  // Advanced by the two stores that succeeded; the one that faulted leaves DI alone.
  EXPECT_EQ(machine.interpreter.Registers().general[R::kDI], 0x40);
}

// The push that finds no room leaves SP where it was, on the bottom of the stack.
TEST(MachineCodeFaults, FaultingPushLeavesTheStackPointer) {
  // A call with displacement -3 lands on itself, 0x13 - 3 = 0x10, and pushes two bytes every time
  // round.
  TinyMachine machine({0xE8, 0xFD, 0xFF});
  // The text is ignored here because the fault table already checks it for this program; the call
  // is made for the state it leaves.
  FaultMessage(machine, {});
  EXPECT_EQ(machine.interpreter.Registers().general[R::kSP], 0);
  EXPECT_EQ(machine.interpreter.Registers().ip, kEntry);
}

// Half the caller's return address is not enough for a far return.
TEST(MachineCodeFaults, FarReturnFromAnEmptiedStack) {
  // The first two pops take the caller's offset and segment and move SP from 0xFC to 0x100. The
  // third, at 0012, finds no byte at F000:0100 and faults there, so the far return is not reached.
  TinyMachine machine({0x5B, 0x5B, 0x5B, kFarReturn});  // pop bx three times
  EXPECT_EQ(FaultMessage(machine, {}),
            "machine code: access to F000:0100 outside its 256-byte block at 3000:0012");
  // The pop that faulted did not add its two bytes.
  EXPECT_EQ(machine.interpreter.Registers().general[R::kSP], 0x100);
}

// The stack answers to selector F000, so code under the same selector would give one address two
// meanings. The call is refused with a message of its own, which names the segment and no
// instruction.
TEST(MachineCodeFaults, CodeSegmentMayNotBeTheInterpretersStack) {
  TinyMachine machine({});
  EXPECT_EQ(FaultMessage(machine, {}, RealModeInterpreter::kStackSegment),
            "machine code: code segment F000 is the interpreter's own stack");
}

// A word at offset FFFF takes its high byte from offset 0 of the same segment.
TEST(MachineCodeSegments, WordAtFFFFWrapsWithinItsSegment) {
  // mov ax, es:[FFFF]; mov es:[FFFF], bx
  TinyMachine machine({0x26, 0x8B, 0x06, 0xFF, 0xFF, 0x26, 0x89, 0x1E, 0xFF, 0xFF});
  // A full 64 KiB block, so that offsets FFFF and 0 are both mapped; with a smaller one the access
  // would fault instead of wrapping. The vector has to outlive the run because the map refers to
  // its storage.
  std::vector<uint8_t> whole(65536);
  whole[0xFFFF] = 0x34;
  whole[0x0000] = 0x12;
  MapSegment(machine.map, 0x5000, {whole.data(), 65536});
  // The read puts 0x34 from FFFF in the low half and 0x12 from 0000 in the high half, giving
  // 0x1234. The write then splits BEEF the same way, EF at FFFF and BE at 0000.
  machine.Run({{Reg::ES, 0x5000}, {Reg::BX, 0xBEEF}});
  EXPECT_EQ(machine.interpreter.Registers().general[R::kAX], 0x1234);
  EXPECT_EQ(whole[0xFFFF], 0xEF);
  EXPECT_EQ(whole[0x0000], 0xBE);
}

// The block passed to the call is the code segment, whatever the map says of its selector.
TEST(MachineCodeSegments, CallersBlockStandsForTheCodeSegment) {
  // The program reads a word at offset 0x80 through DS, which holds the code segment's selector.
  // The map is about to describe that selector as four bytes, where 0x80 does not exist, so the
  // result 0x8180 can come just from the block given to the call.
  TinyMachine machine({0x8B, 0x07});
  std::array<uint8_t, 4> other = {0x11, 0x22, 0x33, 0x44};
  MapSegment(machine.map, kCodeSegment, {other.data(), 4});
  machine.Run({{Reg::BX, 0x80}});
  EXPECT_EQ(machine.interpreter.Registers().general[R::kAX], 0x8180);
}

// Runs the same addition twice on one interpreter. Had the second run gone on from the first one's
// AX of 3, it would end at 5.
TEST(MachineCodeSegments, EachCallStartsFromTheCallersRegisters) {
  TinyMachine machine({0x01, 0xD8});  // add ax, bx
  machine.Run({{Reg::AX, 1}, {Reg::BX, 2}});
  machine.Run({{Reg::AX, 1}, {Reg::BX, 2}});
  EXPECT_EQ(machine.interpreter.Registers().general[R::kAX], 3);
}

// ---------------------------------------------------------------------------------------------
// The shipped kernels, through the interpreter, against the native passes.

enum class TableKind { kEdition, kScrambled };

// Picks an edition, which decides the kernel image and the shape of its pass, and the decay table
// it runs with.
struct KernelCase {
  const char* name;
  const EditionProfile* profile;
  TableKind table;
};

// Every entry with a random high byte, so a wrong table address or a store of the wrong half
// shows at once.
void ScrambleDecayTable(LookupTables& tables, uint32_t seed) {
  // The seed is fixed and the generator's sequence is laid down by the C++ standard, so a failure
  // can be repeated on another platform.
  std::mt19937 random(seed);
  for (auto& entry : tables.decay) entry = static_cast<int16_t>(random() & 0xFFFF);
}

// Everything a kernel run needs, set up for one edition. The platform keeps the address of the
// interpreter member, so a rig must stay where it was built; moving it would leave that address
// pointing at the old object.
struct KernelRig {
  std::unique_ptr<Platform> platform = std::make_unique<Platform>();
  std::unique_ptr<FlowBuffer> flow = std::make_unique<FlowBuffer>();
  std::unique_ptr<LookupTables> tables = std::make_unique<LookupTables>();
  KernelImage image;
  RealModeInterpreter interpreter;

  explicit KernelRig(const KernelCase& c) {
    RandomSource random;
    BuildLookupTables(*tables, random, *c.profile);
    // Placed after the build, which fills in the edition's own values, and before the kernel is
    // loaded.
    if (c.table == TableKind::kScrambled) ScrambleDecayTable(*tables, 1234);
    InitFlowBuffer(*flow, platform->bytes);
    LoadKernel(image, *platform, *flow, *tables, *c.profile);
    // Routes RunKernel through the interpreter. Tests that want another runner overwrite this
    // pointer afterwards.
    platform->machineCode = &interpreter;
  }

  // Treats whatever is not the four-neighbour mode as five taps, so a further blur mode would need
  // a decision here.
  bool FiveTap(const KernelCase& c) const {
    return c.profile->blurMode != BlurMode::kFourNeighbourKernel;
  }
};

using Pixels = std::array<uint8_t, kFlowBufferBytes>;

// Writes the two little-endian header words over the first four bytes, whatever the pattern put
// there: 0x0240 is 576, eight bits for each of 72 columns, and 152 is the number of rows.
Pixels WithHeader(Pixels bytes) {
  bytes[0] = 0x40;  // 576 bits
  bytes[1] = 0x02;
  bytes[2] = 152;
  bytes[3] = 0;
  return bytes;
}
// The fill covers the header as well, which is why it is put back afterwards.
Pixels Filled(uint8_t colour) {
  Pixels bytes;
  bytes.fill(colour);
  return WithHeader(bytes);
}
// Expects a column from 0 to 71 and a row from 0 to 151; neither is checked. Column 30 of row 70
// lands on byte 4 + 70 * 72 + 30 = 5074.
Pixels SinglePixel(int column, int row, uint8_t colour) {
  Pixels bytes = Filled(0);
  bytes[kFlowHeaderBytes + row * kFlowColumns + column] = colour;
  return bytes;
}
// The same seed gives the same pixels, so the number in a fixture's name is enough to rebuild it.
// Border rows are random too.
Pixels RandomPixels(uint32_t seed) {
  std::mt19937 random(seed);
  Pixels bytes;
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return WithHeader(bytes);
}
// At most 24 bright pixels on black, fewer when two draws hit the same place, and border rows are
// not excluded.
Pixels SparsePixels(uint32_t seed) {
  std::mt19937 random(seed);
  Pixels bytes = Filled(0);
  for (int i = 0; i < 24; ++i) {
    // Colours run from 200 to 255. The assignment evaluates its right side first, so the colour is
    // drawn before the position; splitting the statement the other way round would change the
    // fixtures.
    bytes[kFlowHeaderBytes + random() % (kFlowColumns * kFlowRows)] =
        static_cast<uint8_t>(200 + random() % 56);
  }
  return bytes;
}

// A starting picture and the number of passes to run over it in a row, each pass working on the
// result of the one before.
struct NamedPixels {
  std::string name;
  Pixels bytes;
  int passes = 1;
};

// Eight hand-made pictures, 300 random and 60 sparse ones, 368 altogether. The hand-made ones aim
// at the edges: neighbours are taken by byte address, so the pixel right of column 71 is column 0
// of the next row, and pixels (0, 1) and (71, 150) are the first and last the pass writes.
std::vector<NamedPixels> KernelFixtures() {
  std::vector<NamedPixels> fixtures;
  fixtures.push_back({"all colour 4", Filled(kFlowStartColour), 3});
  fixtures.push_back({"all 255", Filled(255), 2});
  fixtures.push_back({"single 255 inside", SinglePixel(30, 70, 255)});
  fixtures.push_back({"bright in column 71", SinglePixel(71, 40, 255)});
  fixtures.push_back({"bright in column 0", SinglePixel(0, 41, 255)});
  fixtures.push_back({"bright first pixel", SinglePixel(0, 1, 255)});
  fixtures.push_back({"bright last pixel", SinglePixel(71, 150, 255)});
  Pixels borders = Filled(0);
  // Rows 0 and 151 are read as neighbours but not written, so with the rest black the brightness
  // has to come from them, in both passes.
  for (int column = 0; column < kFlowColumns; ++column) {
    borders[kFlowHeaderBytes + column] = 255;
    borders[kFlowHeaderBytes + 151 * kFlowColumns + column] = 255;
  }
  fixtures.push_back({"bright border rows", borders, 2});
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    fixtures.push_back({"random " + std::to_string(seed), RandomPixels(seed)});
  }
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    fixtures.push_back({"sparse " + std::to_string(seed), SparsePixels(seed), 4});
  }
  return fixtures;
}

// Built once and shared by the tests, since the set takes about 4 MB. It is const, so tests copy
// the bytes before they run a pass on them.
const std::vector<NamedPixels>& Fixtures() {
  static const std::vector<NamedPixels> fixtures = KernelFixtures();
  return fixtures;
}

// The first byte where two buffers differ, or -1.
int FirstDifference(const Pixels& a, const Pixels& b) {
  // The offset counts the header, so a reported difference at 5074 is pixel 5070: row 70, column
  // 30.
  for (int at = 0; at < kFlowBufferBytes; ++at) {
    if (a[at] != b[at]) return at;
  }
  return -1;
}

// Takes the buffer from just before the pass. The ASSERTs leave this helper at the first wrong
// byte but do not stop the calling test.
void ExpectBordersKept(const Pixels& before, const FlowBuffer& after) {
  constexpr int kLastRow = kFlowHeaderBytes + 151 * kFlowColumns;
  for (int at = 0; at < kFirstKernelPixel; ++at) {
    ASSERT_EQ(after.bytes[at], before[at]) << "header or row 0, byte " << at;
  }
  for (int at = kLastRow; at < kFlowBufferBytes; ++at) {
    ASSERT_EQ(after.bytes[at], before[at]) << "row 151, byte " << at;
  }
}

// How the code leaves the machine: DS and the stack balanced, the loop run out, DI past the last
// pixel, ES on the flow buffer, BX on the start of the image and the direction flag clear.
void ExpectKernelExit(const RealModeInterpreter& interpreter) {
  // Reads the registers of the last run, so it has to be called before the interpreter is used
  // again.
  const R& r = interpreter.Registers();
  EXPECT_EQ(r.segment[R::kDS], kKernelDataSegment);
  EXPECT_EQ(r.segment[R::kSS], RealModeInterpreter::kStackSegment);
  EXPECT_EQ(r.general[R::kSP], RealModeInterpreter::kStackBytes);
  EXPECT_EQ(r.segment[R::kCS], RealModeInterpreter::kReturnSegment);
  EXPECT_EQ(r.ip, RealModeInterpreter::kReturnOffset);
  EXPECT_EQ(r.segment[R::kES], kFlowBufferSegment);
  EXPECT_EQ(r.general[R::kCX], 0);
  // That is 76 + 10800 = 10876, the first byte of row 151.
  EXPECT_EQ(r.general[R::kDI], kFirstKernelPixel + kKernelPixels);
  EXPECT_EQ(r.general[R::kBX], 0);
  EXPECT_EQ(r.flags & R::kDirectionFlag, 0);
}

void PrintTo(const KernelCase& c, std::ostream* os) {
  *os << c.name;
}

class ShippedKernelTest : public ::testing::TestWithParam<KernelCase> {};

// Carries out one pass in four ways on four separate buffers: the interpreted image, the plain
// reference pass, the fast pass, and the native runner called with the image. The first, third and
// fourth are compared with the reference after each pass, so a mismatch shows which of them went
// astray.
TEST_P(ShippedKernelTest, MatchesTheNativePasses) {
  const KernelCase& c = GetParam();
  KernelRig rig(c);
  // Fatal, because the comparisons mean nothing if the loaded image is not the size the edition
  // states.
  ASSERT_EQ(rig.image.length, c.profile->kernelWords);
  const int16_t* decay = rig.tables->decay.data();
  NativeKernel native;
  for (const NamedPixels& fixture : Fixtures()) {
    SCOPED_TRACE(fixture.name);
    Pixels reference = fixture.bytes;
    Pixels fast = fixture.bytes;
    auto nativeFlow = std::make_unique<FlowBuffer>();
    nativeFlow->bytes = fixture.bytes;
    // A copy of the rig's map in which just the flow buffer is replaced. The native runner thus
    // sees the same decay table as the interpreter but writes to its own pixels.
    SegmentMap nativeMap = rig.platform->segments;
    MapSegment(nativeMap, kFlowBufferSegment, AsByteBlock(*nativeFlow));
    // Copies into the existing buffer rather than replacing it, since the rig's segment map refers
    // to this object.
    rig.flow->bytes = fixture.bytes;
    for (int pass = 0; pass < fixture.passes; ++pass) {
      SCOPED_TRACE("pass " + std::to_string(pass + 1));
      // Refreshed for each pass, because the border check is about what this one pass changed.
      Pixels before = rig.flow->bytes;
      RunKernel(*rig.platform, rig.image);
      if (rig.FiveTap(c)) {
        FiveTapPassReference(reference.data(), decay);
        FiveTapPass(fast.data(), decay);
      } else {
        FourNeighbourPassReference(reference.data(), decay);
        FourNeighbourPass(fast.data(), decay);
      }
      // Called directly and not through RunKernel, which would use the rig's own map and so the
      // interpreter's buffer.
      native.FarCall(AsByteBlock(rig.image), kKernelDataSegment, kKernelEntryOffset, nativeMap);
      ASSERT_EQ(FirstDifference(rig.flow->bytes, reference), -1);
      ASSERT_EQ(FirstDifference(fast, reference), -1);
      ASSERT_EQ(FirstDifference(nativeFlow->bytes, reference), -1);
      ExpectBordersKept(before, *rig.flow);
      ExpectKernelExit(rig.interpreter);
      // The platform's selected block must be the flow buffer again once the kernel has run.
      EXPECT_EQ(rig.platform->bytes.selected.data, rig.flow->bytes.data());
    }
  }
}

// Each pass shape runs with an edition's own table and with a scrambled one, where a mistake in
// addressing the table cannot hide behind neighbouring entries of similar value.
INSTANTIATE_TEST_SUITE_P(
    Images, ShippedKernelTest,
    ::testing::Values(KernelCase{"four_neighbour_1_4", &kEdition14, TableKind::kEdition},
                      KernelCase{"four_neighbour_1_3", &kEdition13, TableKind::kEdition},
                      KernelCase{"four_neighbour_scrambled", &kEdition14, TableKind::kScrambled},
                      KernelCase{"five_tap_1_2", &kEdition12, TableKind::kEdition},
                      KernelCase{"five_tap_scrambled", &kEdition12, TableKind::kScrambled}),
    [](const auto& info) { return std::string(info.param.name); });

// The native runner knows the shipped images by their bytes, not by their length: an image of
// the 1.4 kernel's length whose right neighbour lies two pixels over is carried out as written,
// by the interpreter, and not taken for the four-neighbour pass.
TEST(NativeKernel, HandsCodeItDoesNotKnowToTheInterpreter) {
  const KernelCase c{"four_neighbour_1_4", &kEdition14, TableKind::kEdition};
  KernelRig interpreted(c);
  KernelRig native(c);
  NativeKernel runner;
  // Replaces the rig's interpreter, so the two rigs differ in nothing but the runner.
  native.platform->machineCode = &runner;
  for (KernelRig* rig : {&interpreted, &native}) {
    // Word 25 holds bytes 50 and 51 of the image, 45 then 01, and the displacement is its high
    // byte. The check makes sure that the patch hits this instruction and not another one.
    ASSERT_EQ(rig->image.words[25], 0x0145);  // 26 8A 45 01: mov al, es:[di+1]
    rig->image.words[25] = 0x0245;            // mov al, es:[di+2]
  }
  int unlikeTheShippedPass = 0;
  for (const NamedPixels& fixture : Fixtures()) {
    SCOPED_TRACE(fixture.name);
    interpreted.flow->bytes = fixture.bytes;
    native.flow->bytes = fixture.bytes;
    // What the unchanged four-neighbour pass makes of the same picture, for the count below.
    Pixels shipped = fixture.bytes;
    RunKernel(*interpreted.platform, interpreted.image);
    RunKernel(*native.platform, native.image);
    FourNeighbourPass(shipped.data(), native.tables->decay.data());
    ASSERT_EQ(FirstDifference(native.flow->bytes, interpreted.flow->bytes), -1);
    // Adds one for a picture on which the patched kernel and the shipped pass disagree.
    unlikeTheShippedPass += FirstDifference(native.flow->bytes, shipped) != -1;
  }
  // Without this, agreement between the rigs would prove little, as pictures where both passes
  // give the same result would let a wrong choice go unnoticed. A uniform picture such as all 255
  // cannot tell them apart, so the bound lies below the full 368.
  EXPECT_GT(unlikeTheShippedPass, 300) << "the changed image does not tell the passes apart";
}

// The fade of the start colour, pass by pass, read off the interpreted 1.4 kernel itself.
TEST(ShippedKernel, StartColourFadesOutInThreePasses) {
  // No fixture is copied in: the buffer starts as InitFlowBuffer left it, at the start colour of
  // 4.
  KernelRig rig({"four_neighbour_1_4", &kEdition14, TableKind::kEdition});
  // Takes the row first, while FlowPixel takes the column first.
  auto row = [&](int r, int column) { return FlowPixel(*rig.flow, column, r); };
  RunKernel(*rig.platform, rig.image);
  for (int r = 1; r <= 150; ++r) {
    for (int column = 0; column < kFlowColumns; ++column) ASSERT_EQ(row(r, column), 2);
  }
  RunKernel(*rig.platform, rig.image);
  for (int r = 1; r <= 150; ++r) {
    for (int column = 0; column < kFlowColumns; ++column) {
      // The pass works in place, so the left and upper neighbours are already new values. Column 0
      // of row 1 sums 4 + 4 + 2 + 2 = 12 and gets 2; column 1 sums 2 + 4 + 2 + 2 = 10 and gets 1;
      // column 2 sums 1 + 4 + 2 + 2 = 9 and gets 0, and from there on the sums stay too small.
      int expected = r == 1 && column == 0 ? 2 : r == 1 && column == 1 ? 1 : 0;
      ASSERT_EQ(row(r, column), expected) << r << "," << column;
    }
  }
  RunKernel(*rig.platform, rig.image);
  for (int r = 1; r <= 150; ++r) {
    for (int column = 0; column < kFlowColumns; ++column) ASSERT_EQ(row(r, column), 0);
  }
  // The border rows keep the start colour although the pixels beside them have faded, since the
  // kernel does not write them.
  for (int column = 0; column < kFlowColumns; ++column) {
    EXPECT_EQ(row(0, column), 4);
    EXPECT_EQ(row(151, column), 4);
  }
}

// The kernel reads exactly the flow buffer's 10948 bytes and the decay table up to its largest
// sum: a block one byte short faults on the lower neighbour of the last pixel, a table one entry
// short on the first pixel of a buffer all at 255. The native runner, which would read past
// such a block, leaves the call to the interpreter.
struct ShortBlock {
  const char* name;
  const EditionProfile* profile;
  // Selector of the block to be cut short; the other segments stay as the rig mapped them.
  uint16_t segment;
  uint32_t size;                  // the bytes left mapped at the segment
  std::optional<uint8_t> colour;  // every buffer byte, or the start colour when unset
  // A part of the message. The address of the faulting instruction that follows it is not
  // compared, so it may differ between the two images.
  const char* fault;
};
void PrintTo(const ShortBlock& c, std::ostream* os) { *os << c.name; }

class ShippedImage : public ::testing::TestWithParam<ShortBlock> {};
TEST_P(ShippedImage, ReadsNothingBeyondItsBlocks) {
  const ShortBlock& c = GetParam();
  KernelRig rig({c.name, c.profile, TableKind::kEdition});
  // The decay cases need 255 throughout so that the very first pixel reaches the largest sum. The
  // flow cases fault on an address and do not depend on the colours.
  if (c.colour) rig.flow->bytes = Filled(*c.colour);
  NativeKernel native;
  // Fetched before the segment is mapped again, because the shortened block reuses its data
  // pointer.
  const ByteBlock whole = FindSegment(rig.platform->segments, c.segment);
  // Guards against a size that would not shorten anything and so could not cause a fault.
  ASSERT_GT(whole.size, c.size);
  MapSegment(rig.platform->segments, c.segment, {whole.data, c.size});
  // The second runner starts from what the first left behind. That does no harm: a decay case
  // faults before its first pixel is stored, and a flow case gets to the last pixel whatever the
  // colours. The casts give the list a single element type.
  for (MachineCodeRunner* runner : {static_cast<MachineCodeRunner*>(&rig.interpreter),
                                    static_cast<MachineCodeRunner*>(&native)}) {
    rig.platform->machineCode = runner;
    try {
      RunKernel(*rig.platform, rig.image);
      // Not fatal, so the other runner still gets its turn.
      ADD_FAILURE() << "no fault";
    } catch (const MachineCodeFault& fault) {
      EXPECT_NE(std::string(fault.what()).find(c.fault), std::string::npos) << fault.what();
    }
  }
}
// Each size is the offset of the first byte that is missing, and the message repeats it in hex.
// The last pixel is byte 10875, its lower neighbour 10875 + 72 = 10947 = 2AC3. Decay entries take
// two bytes, so entry 1020 starts at 2040 = 07F8 and entry 1275 at 2550 = 09F6.
INSTANTIATE_TEST_SUITE_P(
    FourNeighbourAndFiveTap, ShippedImage,
    ::testing::Values(
        ShortBlock{"FlowOneByteShort14", &kEdition14, kFlowBufferSegment, kFlowBufferBytes - 1,
                   std::nullopt, "access to 1000:2AC3 outside its 10947-byte block"},
        ShortBlock{"FlowOneByteShort12", &kEdition12, kFlowBufferSegment, kFlowBufferBytes - 1,
                   std::nullopt, "access to 1000:2AC3 outside its 10947-byte block"},
        // Four neighbours of 255 look up entry 1020, five taps entry 1275.
        ShortBlock{"DecayOneEntryShort14", &kEdition14, kDecayTableSegment, 1020 * 2, 255,
                   "access to 2000:07F8 outside its 2040-byte block"},
        ShortBlock{"DecayOneEntryShort12", &kEdition12, kDecayTableSegment, 1275 * 2, 255,
                   "access to 2000:09F6 outside its 2550-byte block"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cascadium
