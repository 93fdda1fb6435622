// x86-64 instruction records shared by the decoder, the assembly reader and
// the straight-line lifter, with the instruction classes and the reachability
// pass that tells trap INT3s from padding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Register numbers are the hardware numbers (0 rax ... 15 r15). An XMM
// register keeps its own number in the same field: the mnemonic alone says
// which register file is meant.
inline constexpr uint8_t xRAX = 0;
inline constexpr uint8_t xRCX = 1;
inline constexpr uint8_t xRDX = 2;
inline constexpr uint8_t xRSP = 4;
inline constexpr uint8_t xRBP = 5;
inline constexpr uint8_t xR8 = 8;
inline constexpr uint8_t xR9 = 9;
inline constexpr uint8_t xR10 = 10;
inline constexpr uint8_t xR11 = 11;

// Most instructions one program may hold (decoded or parsed).
inline constexpr std::size_t kMaxX64Instructions = 1048576;

// One operand. `Kind` is 'r' register, 'i' immediate, 'm' memory, 'l' label,
// 0 for an absent operand.
struct x64Operand {
  uint8_t Kind = 0;
  uint8_t Reg = 0;     // register; base register of a memory operand
  int64_t Value = 0;   // immediate; displacement of a memory operand
  std::string Label;   // name of a label operand
  uint8_t Index = 0;   // index register of a memory operand
  uint8_t Scale = 0;   // 1, 2, 4 or 8 when a SIB byte was read, else 0
  bool HasIndex = false;
  bool HasBase = false;
  bool RIPRelative = false;  // relative to the next instruction, no base
  bool Absolute = false;     // neither base nor RIP: a 32-bit displacement only

  bool operator==(const x64Operand&) const = default;
};

x64Operand xr(uint8_t reg);
x64Operand xi(int64_t value);
x64Operand xl(std::string label);

// One instruction: the lower-case mnemonic and up to two operands, the
// destination first (Intel order).
struct x64Instruction {
  std::string Op;
  x64Operand A;
  x64Operand B;

  bool operator==(const x64Instruction&) const = default;
};

// Decoded or parsed code. The decoder fills all three lists with equal
// lengths; the assembly reader fills only `Instructions`.
struct x64Program {
  std::vector<x64Instruction> Instructions;
  // Byte offset of each instruction from the first decoded byte; -1 for a
  // label pseudo-instruction.
  std::vector<int64_t> Offsets;
  std::vector<std::string> Classifications;
};

// The class of a mnemonic: "label", "call", "padding_or_trap" (int3),
// "conditional_branch", "unconditional_branch", "return", "padding_nop" or
// "instruction".
std::string_view x64MachineClassification(std::string_view op);

// Follows control flow from the first instruction and reclassifies every
// INT3 as "trap_int3" (reachable) or "padding_int3". Does nothing for a null
// program or one without instructions.
void classifyX64Reachability(x64Program* program);

}  // namespace qm
