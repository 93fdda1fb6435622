/*
 * Checks how parseX64Assembly turns assembly text into instructions, and how asmLex splits a line
 * into tokens. Accepted texts are compared through ProgramText, which prints one short string per
 * instruction, while refused ones are compared by their exact error. The remaining tests push the
 * limits on line length, instruction count and repeated keywords.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/binary/x64_assembly.h"
#include "x64_text.h"

namespace qm {
namespace {

using testutil::ProgramText;

// `want` has one entry per instruction, not per line, and stays empty when the text yields none.
// In an entry r is a register number, i an integer, l a label, and [b5 d-8] memory at base
// register 5 with displacement -8.
struct AsmCase {
  const char* text;
  std::vector<std::string> want;
};

TEST(X64Assembly, Lines) {
  // Integers follow their prefix: 017 is octal, 1 * 8 + 7 = 15, while 08 has no octal reading and
  // becomes a label. So does 9223372036854775808, one above the signed 64-bit maximum. A name such
  // as eax that is no known register is a label too, not an error. An immediate added to or taken
  // from rsp fills both operands of add_sp or sub_sp. Operands after the second are dropped, and
  // xmm numbers keep their low 8 bits: 257 gives 1.
  const AsmCase cases[] = {
      {"  mov rax, 5 ; five", {"mov r0, i5"}},
      {"MOV RAX, 0x1F", {"mov r0, i31"}},
      {"mov rax, #0b101", {"mov r0, i5"}},
      {"mov rax, -  7", {"mov r0, i-7"}},
      {"mov rax, +#7", {"mov r0, i7"}},
      {"mov rax, 0o17", {"mov r0, i15"}},
      {"mov rax, 017", {"mov r0, i15"}},
      {"mov rax, 0", {"mov r0, i0"}},
      {"mov rax, 1_000", {"mov r0, i1000"}},
      {"mov rax, 0x_ff", {"mov r0, i255"}},
      {"mov rax, 0_7", {"mov r0, i7"}},
      {"mov rax, 0XFF", {"mov r0, i255"}},
      {"mov rax, 9223372036854775807", {"mov r0, i9223372036854775807"}},
      {"mov rax, -9223372036854775807", {"mov r0, i-9223372036854775807"}},
      // Texts that do not read as integers are labels.
      {"mov rax, 9223372036854775808", {"mov r0, l9223372036854775808"}},
      {"mov rax, 08", {"mov r0, l08"}},
      {"mov rax, 0x", {"mov r0, l0x"}},
      {"mov rax, 1__0", {"mov r0, l1__0"}},
      {"mov rax, 1_", {"mov r0, l1_"}},
      {"mov rax, _1", {"mov r0, l_1"}},
      {"mov rax, 0b2", {"mov r0, l0b2"}},
      {"mov rax, 12a", {"mov r0, l12a"}},
      {"mov rax, - x", {"mov r0, l-"}},
      {"mov eax, 1", {"mov leax, i1"}},
      {"start: mov rax, 1", {"label lstart", "mov r0, i1"}},
      {"start:", {"label lstart"}},
      {"Loop :", {"label lLoop"}},
      {"section .text\nglobal main\nbits 64\ndefault rel\nSECTION .data", {}},
      {"extern printf", {"extern lprintf"}},
      {"ret", {"ret"}},
      {"RET", {"ret"}},
      {"cqo\nud2", {"cqo", "ud2"}},
      {"ret 8", {"ret i8"}},
      {"mov qword [rbp-8], 7", {"mov [b5 d-8], i7"}},
      {"mov rax, [qword rbp+16]", {"mov r0, [b5 d16]"}},
      {"mov rax, [ qword DWORD rbp + 0x10 ]", {"mov r0, [b5 d16]"}},
      {"mov rax, [rbp-#8]", {"mov r0, [b5 d-8]"}},
      {"mov rax, [R15]", {"mov r0, [b15 d0]"}},
      {"mov rax, qword ptr [rbp-8]", {"mov r0, lptr"}},
      {"mov rax, [rel counter]", {"mov r0, lcounter"}},
      {"mov rax, rel Counter", {"mov r0, lCounter"}},
      {"mov rax, [REL x] extra words", {"mov r0, lx"}},
      {"jmp short done", {"jmp ldone"}},
      {"call near strict qword target", {"call ltarget"}},
      {"sub rsp, 32", {"sub_sp i32, i32"}},
      {"sub rsp, rax", {"sub_sp r4, r0"}},
      {"add rsp, 8", {"add_sp i8, i8"}},
      {"sub r12, 8", {"sub r12, i8"}},
      {"mov rax, r8, r9, r10", {"mov r0, r8"}},
      {"push rbp", {"push r5"}},
      {"add\trax,rbx", {"add r0, r3"}},
      {"mov rax, 1\r\nret\r\n", {"mov r0, i1", "ret"}},
      {"\n\n   ; only a comment\n\t\nret", {"ret"}},
      {"ret\n", {"ret"}},
      // A move naming an xmm register keeps the name movq.
      {"movq rax, rbx", {"mov r0, r3"}},
      {"movq xmm0, rax", {"movq r0, r0"}},
      {"mov rax, xmm1", {"movq r0, r1"}},
      {"movq rax, XMM257", {"movq r0, r1"}},
      {"addsd xmm0, xmm1", {"addsd r0, r1"}},
      {"mov rax, xmm", {"mov r0, lxmm"}},
      {"mov rax, xmm1a", {"mov r0, lxmm1a"}},
  };
  for (const AsmCase& c : cases) {
    auto got = parseX64Assembly(c.text);
    // The rows share one loop, and a refused text has no program to print, so the test stops here
    // instead of reading a missing value.
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error().Text();
    EXPECT_EQ(ProgramText(*got), c.want) << c.text;
    // Text carries no code offsets, and classes are not assigned by this reader, so both lists
    // stay empty instead of running parallel to the instructions.
    EXPECT_TRUE(got->Offsets.empty());
    EXPECT_TRUE(got->Classifications.empty());
  }
}

struct AsmError {
  const char* text;
  const char* error;
};

TEST(X64Assembly, Errors) {
  // One displacement is the limit, so a second one in [rbp+8+4] reports an unterminated operand: a
  // closing bracket was due there. A refused base is quoted with its own quotes escaped. The row
  // with "ret" first shows that one bad line refuses the whole text, and that the mnemonic is
  // reported in lower case even after a label.
  const AsmError cases[] = {
      {"mov rax, qword", "assembly: missing operand"},
      {"jmp near", "assembly: missing operand"},
      {"mov rax, rel", "assembly: missing relative label"},
      {"mov rax, [rel counter", "assembly: malformed relative label"},
      {"mov rax, [rel]", "assembly: malformed relative label"},
      {"mov rax, [rel x y]", "assembly: malformed relative label"},
      {"mov rax, [", "assembly: unterminated memory operand"},
      {"mov rax, [qword", "assembly: unterminated memory operand"},
      {"mov rax, [rbp", "assembly: unterminated memory operand"},
      {"mov rax, [rbp+8", "assembly: unterminated memory operand"},
      {"mov rax, [rbp+8+4]", "assembly: unterminated memory operand"},
      {"mov rax, [rbp+", "assembly: missing memory displacement"},
      {"mov rax, [rbp-", "assembly: missing memory displacement"},
      {"mov rax, [rax+rcx*8]", "assembly: invalid memory displacement \"rcx*8\""},
      {"mov rax, [rbp+#x]", "assembly: invalid memory displacement \"#x\""},
      {"mov rax, [8]", "assembly: memory base \"8\" is not a register"},
      {"mov rax, [xmm0]", "assembly: memory base \"xmm0\" is not a register"},
      {"mov rax, [\"a\"]", "assembly: memory base \"\\\"a\\\"\" is not a register"},
      {"nop", "assembly: instruction nop needs operands"},
      {"INT3", "assembly: instruction int3 needs operands"},
      {"ret\nlab: Push", "assembly: instruction push needs operands"},
      {"mov qword [rbp-8], [rbp", "assembly: unterminated memory operand"},
  };
  for (const AsmError& c : cases) {
    auto got = parseX64Assembly(c.text);
    // A text accepted by mistake has no error to read, so the test must stop before the
    // comparison.
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.error().Text(), c.error) << c.text;
  }
}

TEST(X64Assembly, Lexer) {
  // Blanks and commas only separate and leave no token. Brackets, colon, plus and minus each stand
  // alone even without blanks around them, so "--" gives two tokens; characters such as # $ * .
  // and _ stay inside a word.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"", {}},
      {" ,\t, ", {}},
      {"mov rax,[rbp-8]", {"mov", "rax", "[", "rbp", "-", "8", "]"}},
      {"a:b+c", {"a", ":", "b", "+", "c"}},
      {"x.y_z#$*  w", {"x.y_z#$*", "w"}},
      {"--", {"-", "-"}},
  };
  for (const auto& [line, want] : cases) {
    std::vector<std::string> got;
    for (const asmTok& t : asmLex(line)) got.push_back(t.text);
    EXPECT_EQ(got, want) << line;
  }
}

TEST(X64Assembly, LineLength) {
  // 65535 bytes and a line feed fit; one byte more does not.
  std::string fits = "ret" + std::string(65535 - 3, ' ') + "\n";
  // The bound holds per line: the two lines together are 131072 bytes and still pass.
  auto ok = parseX64Assembly(fits + fits);
  ASSERT_TRUE(ok.ok()) << ok.error().Text();
  EXPECT_EQ(ok->Instructions.size(), 2u);
  std::string longer = "ret" + std::string(65536 - 3, ' ');
  auto bad = parseX64Assembly("ret\n" + longer + "\nret\n");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Text(), "assembly: line 2 longer than 65535 bytes");
  // A last line without a line feed is measured as well, and line numbers in the error count from
  // 1.
  auto last = parseX64Assembly("ret\nret\n" + longer);
  ASSERT_FALSE(last.ok());
  EXPECT_EQ(last.error().Text(), "assembly: line 3 longer than 65535 bytes");
}

TEST(X64Assembly, InstructionBound) {
  std::string text;
  // The `<=` makes one line more than the bound, 1048577 in all, so the last "ret" is the one
  // refused. The literal in the expected message also pins the value of the constant.
  for (std::size_t i = 0; i <= kMaxX64Instructions; ++i) text += "ret\n";
  auto got = parseX64Assembly(text);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Text(), "assembly: more than 1048576 instructions");
}

TEST(X64Assembly, LongKeywordRunsUseNoStack) {
  std::string text = "jmp";
  // Each round adds 5 bytes, so the line is 3 + 65000 + 7 = 65010 bytes, just under the 65535
  // limit. A reader that called itself for each keyword would go 13000 calls deep here; more
  // rounds would soon hit the line length error instead.
  for (int i = 0; i < 13000; ++i) text += " near";
  auto got = parseX64Assembly(text + " target");
  ASSERT_TRUE(got.ok()) << got.error().Text();
  EXPECT_EQ(ProgramText(*got), std::vector<std::string>{"jmp ltarget"});
}

}  // namespace
}  // namespace qm
