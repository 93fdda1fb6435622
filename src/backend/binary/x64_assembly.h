// Reader for x86-64 assembly text in a small Intel-order dialect: one
// instruction per line, destination first, ";" comments, "name:" labels,
// bracketed memory operands "[base]" / "[base+disp]" / "[base-disp]",
// "rel" labels, the size words qword/dword/word/byte, and the directives
// bits/default/section/global (skipped). Mnemonics are not checked here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "backend/binary/x64.h"
#include "support/result.h"

namespace qm {

// Longest line (without its line feed) the reader takes.
inline constexpr std::size_t kMaxAsmLine = 65535;

// One token of a line, bytes as written.
struct asmTok {
  std::string text;
};

// Splits one line: space, tab and comma separate; "+", "-", ":", "[" and "]"
// are tokens of their own; any other run of bytes is a word.
std::vector<asmTok> asmLex(std::string_view line);

// One parsed operand with the number of tokens it used. `XMM` is set for an
// xmm register (whose number shares the general registers' field).
struct asmOperand {
  x64Operand operand;
  std::size_t used = 0;
  bool XMM = false;
};

// Parses one operand from the front of `tokens`.
Result<asmOperand> parseAsmOperand(const std::vector<asmTok>& tokens, std::size_t first);

// Reads the text into a program that has only `Instructions`.
Result<x64Program> parseX64Assembly(std::string_view text);

// Reads an integer the way the reader does: an optional base prefix
// (0x, 0b, 0o, or a leading 0 for octal), digits, underscores between digits
// and after a prefix, no sign; the value must fit in int64. False otherwise.
bool parseAsmInteger(std::string_view text, int64_t* value);

}  // namespace qm
