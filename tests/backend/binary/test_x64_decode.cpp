/*
 * Runs decodeX64 over hand-written machine code and compares the outcome as text: Hex turns the
 * digits into bytes, the decoder yields instructions with parallel offsets and classifications,
 * and InstructionText or ProgramText prints them. Three tables of single instructions feed both
 * the plain decoding tests and the truncation test, so a new row is also cut at its inner byte
 * boundaries. The other tests cover refused encodings, labels and reachability of whole programs,
 * the classification names, and the limit on the number of instructions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/binary/x64.h"
#include "backend/binary/x64_decode.h"
#include "x64_text.h"

namespace qm {
namespace {

using testutil::Hex;
using testutil::InstructionText;
using testutil::ProgramText;

// Each case is one instruction; blanks in `code` separate its fields
// (prefix, REX, opcode, ModRM, SIB, displacement, immediate), which the
// truncation test cuts at.
struct DecodeCase {
  // A blank inside a field would shift the expected error offsets. "48 b8 0100000000000000" has
  // fields starting at bytes 0, 1 and 2, so its eight-byte immediate must stay one group.
  const char* code;
  // Must match in full, with registers by number (r4 is rsp, r5 is rbp), immediates as i,
  // displacements as d, and branch targets as lL_ plus the hex address.
  const char* want;  // the instruction as InstructionText
};

// Branch targets count from the end of the instruction: "7d 7f" is two bytes long, so its target
// is 2 + 0x7f = 0x81, printed as lL_81. Immediates and displacements are sign-extended, so "80 f0
// 80" carries i-128. Only add and sub with rsp itself as the register operand become add_sp and
// sub_sp: "49 83 ec 08" names r12 through its REX prefix, "48 83 cc 01" is an or, and "48 83 2c 24
// 08" changes memory at rsp, so these three keep their ordinary names.
const DecodeCase kOneByte[] = {
    {"90", "nop"},
    {"cc", "int3"},
    {"c3", "ret"},
    {"48 c3", "ret"},
    {"66 90", "nop"},
    {"f2 cc", "int3"},
    {"66 41 c3", "ret"},
    {"48 b8 0100000000000000", "mov r0, i1"},
    {"49 bf ffffffffffffffff", "mov r15, i-1"},
    {"48 be 0000000000000080", "mov r6, i-9223372036854775808"},
    {"48 99", "cqo"},
    {"48 89 e5", "mov r5, r4"},
    {"4c 89 c1", "mov r1, r8"},
    {"49 89 c1", "mov r9, r0"},
    {"48 8b 45 f8", "mov r0, [b5 d-8]"},
    {"48 01 c8", "add r0, r1"},
    {"48 03 c1", "add r0, r1"},
    {"48 29 c8", "sub r0, r1"},
    {"48 2b c1", "sub r0, r1"},
    {"31 c8", "xor r0, r1"},
    {"33 c1", "xor r0, r1"},
    {"48 21 d0", "and r0, r2"},
    {"48 23 c2", "and r0, r2"},
    {"48 09 d8", "or r0, r3"},
    {"48 0b c3", "or r0, r3"},
    {"48 39 c8", "cmp r0, r1"},
    {"48 3b c1", "cmp r0, r1"},
    {"48 85 c8", "test r1, r0"},
    {"48 8d 44 24 08", "lea r0, [b4 s1 d8]"},
    {"48 f7 d0", "not r0"},
    {"48 f7 d8", "neg r0"},
    {"48 f7 f1", "div r1"},
    {"48 f7 f9", "idiv r1"},
    {"48 f7 5d f0", "neg [b5 d-16]"},
    {"ff d0", "call_indirect r0"},
    {"41 ff d3", "call_indirect r11"},
    {"ff 15 00000000", "call_indirect [rip d0]"},
    {"48 d3 e0", "shl r0"},
    {"48 d3 e8", "shr r0"},
    {"49 d3 f8", "sar r8"},
    {"48 83 c0 05", "add r0, i5"},
    {"48 83 c8 ff", "or r0, i-1"},
    {"48 81 e1 ffffff7f", "and r1, i2147483647"},
    {"81 e8 00000080", "sub r0, i-2147483648"},
    {"80 f0 80", "xor r0, i-128"},
    {"48 83 f8 01", "cmp r0, i1"},
    {"48 83 45 f8 01", "add [b5 d-8], i1"},
    {"48 83 c4 10", "add_sp i16"},
    {"48 83 ec 10", "sub_sp i16"},
    {"48 81 ec 00010000", "sub_sp i256"},
    {"48 81 c4 f0ffffff", "add_sp i-16"},
    {"49 83 ec 08", "sub r12, i8"},
    {"48 83 cc 01", "or r4, i1"},
    {"48 83 2c 24 08", "sub [b4 s1 d0], i8"},
    {"55", "push r5"},
    {"41 57", "push r15"},
    {"5d", "pop r5"},
    {"41 5c", "pop r12"},
    {"e8 00000000", "call lL_5"},
    {"e9 10000000", "jmp lL_15"},
    {"eb 02", "jmp lL_4"},
    {"70 00", "jo lL_2"},
    {"71 00", "jno lL_2"},
    {"72 00", "jb lL_2"},
    {"73 00", "jae lL_2"},
    {"74 00", "je lL_2"},
    {"75 00", "jne lL_2"},
    {"76 00", "jbe lL_2"},
    {"77 00", "ja lL_2"},
    {"78 00", "js lL_2"},
    {"79 00", "jns lL_2"},
    {"7a 00", "jp lL_2"},
    {"7b 00", "jnp lL_2"},
    {"7c 00", "jl lL_2"},
    {"7d 7f", "jge lL_81"},
    {"7e 10", "jle lL_12"},
    {"7f 00", "jg lL_2"},
    {"66 eb 00", "jmp lL_3"},
};

// ModRM, SIB and displacement forms, through 8B (reg in A, r/m in B).
const DecodeCase kModRM[] = {
    {"48 8b 00", "mov r0, [b0 d0]"},
    {"48 8b 05 10000000", "mov r0, [rip d16]"},
    {"41 8b 05 f0ffffff", "mov r0, [rip d-16]"},
    {"8b 40 7f", "mov r0, [b0 d127]"},
    {"8b 40 80", "mov r0, [b0 d-128]"},
    {"8b 80 00010000", "mov r0, [b0 d256]"},
    {"8b 80 ffffffff", "mov r0, [b0 d-1]"},
    {"8b 45 00", "mov r0, [b5 d0]"},
    {"48 8b 04 cd 10000000", "mov r0, [x1 s8 abs d16]"},
    {"4a 8b 04 cd 10000000", "mov r0, [x9 s8 abs d16]"},
    {"8b 04 25 44332211", "mov r0, [s1 abs d287454020]"},
    {"8b 04 24", "mov r0, [b4 s1 d0]"},
    {"42 8b 04 24", "mov r0, [b4 s1 d0]"},
    {"41 8b 04 24", "mov r0, [b12 s1 d0]"},
    {"8b 44 25 08", "mov r0, [b5 s1 d8]"},
    {"8b 84 25 00010000", "mov r0, [b5 s1 d256]"},
    {"8b 04 48", "mov r0, [b0 x1 s2 d0]"},
    {"8b 04 88", "mov r0, [b0 x1 s4 d0]"},
    {"4b 8b 44 c8 f8", "mov r0, [b8 x9 s8 d-8]"},
    {"49 8b 00", "mov r0, [b8 d0]"},
    {"4c 8b 00", "mov r8, [b0 d0]"},
    {"4d 8b 7d 00", "mov r15, [b13 d0]"},
};

// The near conditional jumps are six bytes long, so "0f 8f 10000000" goes to 6 + 16 = 22, printed
// as lL_16. The two xmm moves read ModRM in opposite directions: with c8 (reg 1, r/m 0), 7e writes
// r/m and gives "r0, r1", while 6e writes reg and gives "r1, r0". General and xmm registers print
// alike, so the operation name alone tells which side is the xmm register.
const DecodeCase kTwoByte[] = {
    {"0f 82 00000000", "jb lL_6"},
    {"0f 83 00000000", "jae lL_6"},
    {"0f 84 00000000", "je lL_6"},
    {"0f 85 00000000", "jne lL_6"},
    {"0f 86 00000000", "jbe lL_6"},
    {"0f 87 00000000", "ja lL_6"},
    {"0f 8a 00000000", "jp lL_6"},
    {"0f 8c 00000000", "jl lL_6"},
    {"0f 8d 00000000", "jge lL_6"},
    {"0f 8e 00000000", "jle lL_6"},
    {"0f 8f 10000000", "jg lL_16"},
    {"0f 0b", "ud2"},
    {"48 0f af c1", "imul r0, r1"},
    {"4c 0f af 45 f8", "imul r8, [b5 d-8]"},
    {"66 48 0f 7e c8", "mov_from_xmm r0, r1"},
    {"66 44 0f 7e c0", "mov_from_xmm r0, r8"},
    {"66 0f 7e 45 f8", "mov_from_xmm [b5 d-8], r0"},
    {"66 48 0f 6e c8", "mov_to_xmm r1, r0"},
    {"f2 48 0f 2a c1", "cvtsi2sd r0, r1"},
    {"f2 0f 58 c1", "addsd r0, r1"},
    {"f2 0f 59 c1", "mulsd r0, r1"},
    {"f2 0f 5c c1", "subsd r0, r1"},
    {"f2 0f 5e c1", "divsd r0, r1"},
    {"0f 58 c1", "addsd r0, r1"},
    {"66 0f 2e c1", "ucomisd r0, r1"},
};

// Decodes each case as a complete program at base address 0. Rows with branches must aim outside
// their own bytes or exactly at their end, as "70 00" does with target 2; a target on the
// instruction itself would add a label and break the count of one.
void CheckCases(const DecodeCase* cases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const DecodeCase& c = cases[i];
    auto got = decodeX64(Hex(c.code), 0);
    // A fatal assertion leaves this function, so the first row that fails to decode ends the check
    // of its table. It also has to precede the uses of got-> below.
    ASSERT_TRUE(got.ok()) << c.code << ": " << got.error().Text();
    // Guards the [0] access on the next line and shows that the bytes were consumed as one
    // instruction, with no label in front.
    ASSERT_EQ(got->Instructions.size(), 1u) << c.code;
    EXPECT_EQ(InstructionText(got->Instructions[0]), c.want) << c.code;
    // Offsets runs parallel to Instructions and counts from the start of the code, so a lone
    // instruction, prefixes included, sits at 0.
    EXPECT_EQ(got->Offsets, std::vector<int64_t>{0}) << c.code;
  }
}

TEST(X64Decode, OneByteTable) { CheckCases(kOneByte, std::size(kOneByte)); }
TEST(X64Decode, ModRMAndSIBForms) { CheckCases(kModRM, std::size(kModRM)); }
TEST(X64Decode, TwoByteTable) { CheckCases(kTwoByte, std::size(kTwoByte)); }

// Every supported instruction cut after each of its bytes reports the offset
// at which the missing field starts.
TEST(X64Decode, EveryTruncationReportsTheMissingField) {
  std::vector<DecodeCase> all;
  all.insert(all.end(), std::begin(kOneByte), std::end(kOneByte));
  all.insert(all.end(), std::begin(kModRM), std::end(kModRM));
  all.insert(all.end(), std::begin(kTwoByte), std::end(kTwoByte));
  for (const DecodeCase& c : all) {
    const std::string text = c.code;
    // Filled in ascending order, which the search for the missing field relies on.
    std::vector<std::size_t> fieldStart;  // byte offset of each field
    // Counts hex digits without the blanks, so half of it is the number of whole bytes passed so
    // far.
    std::size_t digits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == ' ') continue;
      // A field starts at the first character or just after a blank; testing i == 0 first keeps
      // text[i - 1] in range. "48 83 c0 05" gives the starts 0, 1, 2 and 3.
      if (i == 0 || text[i - 1] == ' ') fieldStart.push_back(digits / 2);
      ++digits;
    }
    const std::string code = Hex(c.code);
    // Confirms that Hex made one byte from every two digits. Otherwise the field starts computed
    // from the text would not index into code.
    ASSERT_EQ(code.size() * 2, digits) << c.code;
    // Starts at 1 because empty code decodes successfully to an empty program, and stops before
    // the full size because the whole instruction is valid.
    for (std::size_t cut = 1; cut < code.size(); ++cut) {
      std::size_t missing = 0;
      for (std::size_t s : fieldStart) {
        // The last start not beyond the cut wins. For "48 b8 0100000000000000", cut 1 gives 1, the
        // absent opcode, while cuts 2 to 9 all give 2, since a partly present immediate is
        // reported from its start. The comparison includes equality because a cut on a boundary
        // removes the whole next field.
        if (s <= cut) missing = s;
      }
      // The view points into code, which outlives the call, so no bytes are copied for the cut.
      auto got = decodeX64(std::string_view(code).substr(0, cut), 0);
      ASSERT_FALSE(got.ok()) << c.code << " cut at " << cut;
      EXPECT_EQ(got.error().Text(), "x64: truncated instruction at " + std::to_string(missing))
          << c.code << " cut at " << cut;
      // After a complete instruction the offsets count from the first byte.
      auto shifted = decodeX64("\x90" + code.substr(0, cut), 0);
      // The leading 90 is a complete one-byte nop, hence the 1 added to the expected offset. The
      // decoder must fail as a whole here and not hand back the nop it has already decoded.
      ASSERT_FALSE(shifted.ok());
      EXPECT_EQ(shifted.error().Text(), "x64: truncated instruction at " + std::to_string(missing + 1))
          << c.code << " cut at " << cut;
    }
  }
}

// An encoding the decoder must refuse, with the complete error text; the comparison is for
// equality, so rewording a message in the decoder means changing these rows.
struct ErrorCase {
  const char* code;
  const char* error;
};

// Unlike truncation errors, the offset in an unsupported opcode message is where the instruction
// starts, prefixes included: "48 48 90" reports 0 although the second 48 is the byte refused. In
// "c3 66 cc 0f 1f 00" the 66 belongs to the int3 at 1, so the failing instruction starts at 3.
TEST(X64Decode, RefusedForms) {
  // Group numbers come from bits 3 to 5 of ModRM: d0 is 11 010 000, hence /2. Truncation takes
  // precedence over some refusals, because the operands are read first: "80 d0" lacks its
  // immediate and "0f 80 0000" half its displacement, so both report offset 2, while the complete
  // forms name the unsupported operation or condition.
  const ErrorCase cases[] = {
      {"48 c7 c0 05000000", "x64: unsupported opcode 0xc7 at 0"},
      {"66 66 90", "x64: unsupported opcode 0x66 at 0"},
      {"f2 66 90", "x64: unsupported opcode 0x66 at 0"},
      {"f3 90", "x64: unsupported opcode 0xf3 at 0"},
      {"48 48 90", "x64: unsupported opcode 0x48 at 0"},
      {"f0 90", "x64: unsupported opcode 0xf0 at 0"},
      {"2e 90", "x64: unsupported opcode 0x2e at 0"},
      {"90 67 90", "x64: unsupported opcode 0x67 at 1"},
      {"b8 01000000", "x64: unsupported opcode 0xb8 at 0"},
      {"99", "x64: unsupported opcode 0x99 at 0"},
      {"c3 00 00", "x64: unsupported opcode 0x00 at 1"},
      {"c3 66 cc 0f 1f 00", "x64: unsupported 0f opcode 0x1f at 3"},
      {"0f 1f 00", "x64: unsupported 0f opcode 0x1f at 0"},
      {"0f 1f", "x64: truncated instruction at 2"},
      {"0f 80 00000000", "x64: unsupported condition 0x80"},
      {"0f 81 00000000", "x64: unsupported condition 0x81"},
      {"0f 88 00000000", "x64: unsupported condition 0x88"},
      {"0f 89 00000000", "x64: unsupported condition 0x89"},
      {"0f 8b 00000000", "x64: unsupported condition 0x8b"},
      {"0f 80 0000", "x64: truncated instruction at 2"},
      {"80 d0 01", "x64: unsupported group1 operation /2"},
      {"83 d8 01", "x64: unsupported group1 operation /3"},
      {"81 d0 01000000", "x64: unsupported group1 operation /2"},
      {"80 d0", "x64: truncated instruction at 2"},
      {"f7 c0", "x64: unsupported f7 group 0"},
      {"f7 c8", "x64: unsupported f7 group 1"},
      {"f7 e0", "x64: unsupported f7 group 4"},
      {"f7 e8", "x64: unsupported f7 group 5"},
      {"ff c0", "x64: unsupported ff group /0 at 0"},
      {"90 ff e0", "x64: unsupported ff group /4 at 1"},
      {"ff 30", "x64: unsupported ff group /6 at 0"},
      {"d3 c0", "x64: unsupported d3 group 0"},
      {"d3 c8", "x64: unsupported d3 group 1"},
      {"d3 d0", "x64: unsupported d3 group 2"},
      {"d3 d8", "x64: unsupported d3 group 3"},
      {"d3 f0", "x64: unsupported d3 group 6"},
      {"48 0f 7e c0", "x64: mov_from_xmm missing 66 prefix"},
      {"f2 0f 7e c0", "x64: mov_from_xmm missing 66 prefix"},
      {"0f 6e c0", "x64: mov_to_xmm missing 66 prefix"},
      {"66 0f 2a c0", "x64: cvtsi2sd missing f2 prefix"},
      {"0f 2a c0", "x64: cvtsi2sd missing f2 prefix"},
      {"48", "x64: truncated instruction at 1"},
      {"66", "x64: truncated instruction at 1"},
      {"66 48", "x64: truncated instruction at 2"},
      {"e8 0000", "x64: truncated instruction at 1"},
  };
  for (const ErrorCase& c : cases) {
    auto got = decodeX64(Hex(c.code), 0);
    // The error may be read only from a failed result, so an unexpected success stops the test
    // here.
    ASSERT_FALSE(got.ok()) << c.code;
    EXPECT_EQ(got.error().Text(), c.error) << c.code;
  }
}

// A whole program with its expected decoding. The three vectors are parallel, with one entry for
// each instruction or inserted label.
struct ProgramCase {
  const char* code;
  // Address of the first code byte. It goes into label names only; offsets stay relative to the
  // code.
  uint64_t base;
  std::vector<std::string> instructions;
  // A label occupies no bytes and has the offset -1.
  std::vector<int64_t> offsets;
  std::vector<std::string> classes;
};

// An int3 is a trap if control can reach it from the first instruction, and padding otherwise.
// Control runs on past calls, indirect calls and conditional jumps, but not past ret, ud2 or jmp.
// A nop is padding_nop even when it is reached.
TEST(X64Decode, LabelsOffsetsAndReachability) {
  // A label is inserted only where a target meets the start of a decoded instruction. Target
  // arithmetic wraps in 64 bits: "eb 80" gives 2 - 128 = -126, printed as ffffffffffffff82, and
  // "eb 00" at base 0xfffffffffffffffe ends at address 0, hence lL_0 for the ret at offset 2.
  const ProgramCase cases[] = {
      {"", 0, {}, {}, {}},
      {"55 48 89 e5 48 83 ec 10",
       0,
       {"push r5", "mov r5, r4", "sub_sp i16"},
       {0, 1, 4},
       {"instruction", "instruction", "instruction"}},
      // A jump to itself gets a label in front.
      {"eb fe", 0, {"label lL_0", "jmp lL_0"}, {-1, 0}, {"label", "unconditional_branch"}},
      // Backwards out of the code: the offset wraps in 64 bits, no pseudo-instruction.
      {"eb 80", 0, {"jmp lL_ffffffffffffff82"}, {0}, {"unconditional_branch"}},
      // Named from the base address.
      {"eb 00 c3",
       0x140001000,
       {"jmp lL_140001002", "label lL_140001002", "ret"},
       {0, -1, 2},
       {"unconditional_branch", "label", "return"}},
      {"eb 00 c3",
       0xfffffffffffffffe,
       {"jmp lL_0", "label lL_0", "ret"},
       {0, -1, 2},
       {"unconditional_branch", "label", "return"}},
      // Two branches to one target share a name and one label.
      {"74 02 75 00 c3",
       0,
       {"je lL_4", "jne lL_4", "label lL_4", "ret"},
       {0, 2, -1, 4},
       {"conditional_branch", "conditional_branch", "label", "return"}},
      {"e9 fbffffff", 0, {"label lL_0", "jmp lL_0"}, {-1, 0}, {"label", "unconditional_branch"}},
      // Padding after the return and traps on the way.
      {"c3 cc cc", 0, {"ret", "int3", "int3"}, {0, 1, 2}, {"return", "padding_int3", "padding_int3"}},
      {"cc c3", 0, {"int3", "ret"}, {0, 1}, {"trap_int3", "return"}},
      {"eb 01 cc c3",
       0,
       {"jmp lL_3", "int3", "label lL_3", "ret"},
       {0, 2, -1, 3},
       {"unconditional_branch", "padding_int3", "label", "return"}},
      {"74 01 cc c3",
       0,
       {"je lL_3", "int3", "label lL_3", "ret"},
       {0, 2, -1, 3},
       {"conditional_branch", "trap_int3", "label", "return"}},
      {"e8 00000000 cc", 0, {"call lL_5", "label lL_5", "int3"}, {0, -1, 5}, {"call", "label", "trap_int3"}},
      {"ff d0 cc", 0, {"call_indirect r0", "int3"}, {0, 2}, {"instruction", "trap_int3"}},
      {"0f 0b cc", 0, {"ud2", "int3"}, {0, 2}, {"instruction", "padding_int3"}},
      {"eb fe cc",
       0,
       {"label lL_0", "jmp lL_0", "int3"},
       {-1, 0, 2},
       {"label", "unconditional_branch", "padding_int3"}},
      {"90 cc", 0, {"nop", "int3"}, {0, 1}, {"padding_nop", "trap_int3"}},
      // A jump into the middle of an instruction has no successor.
      {"eb 01 48 99 cc",
       0,
       {"jmp lL_3", "cqo", "int3"},
       {0, 2, 4},
       {"unconditional_branch", "instruction", "padding_int3"}},
      // A conditional jump out of the code still falls through.
      {"74 10 cc", 0, {"je lL_12", "int3"}, {0, 2}, {"conditional_branch", "trap_int3"}},
  };
  for (const ProgramCase& c : cases) {
    auto got = decodeX64(Hex(c.code), c.base);
    ASSERT_TRUE(got.ok()) << c.code << ": " << got.error().Text();
    // The three comparisons are separate and not fatal, so one run shows whether the text, the
    // offsets or the classes went wrong.
    EXPECT_EQ(ProgramText(*got), c.instructions) << c.code;
    EXPECT_EQ(got->Offsets, c.offsets) << c.code;
    EXPECT_EQ(got->Classifications, c.classes) << c.code;
  }
}

// Classification by operation name alone. An int3 gets the provisional padding_or_trap here, since
// its final class depends on reachability; names without an entry of their own, such as jcxz,
// count as a plain instruction.
TEST(X64Decode, ClassificationTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"label", "label"},          {"call", "call"},          {"int3", "padding_or_trap"},
      {"jmp", "unconditional_branch"}, {"ret", "return"},     {"nop", "padding_nop"},
      {"call_indirect", "instruction"}, {"ud2", "instruction"}, {"mov", "instruction"},
      {"jo", "conditional_branch"}, {"jno", "conditional_branch"}, {"jb", "conditional_branch"},
      {"jae", "conditional_branch"}, {"je", "conditional_branch"}, {"jne", "conditional_branch"},
      {"jbe", "conditional_branch"}, {"ja", "conditional_branch"}, {"js", "conditional_branch"},
      {"jns", "conditional_branch"}, {"jp", "conditional_branch"}, {"jnp", "conditional_branch"},
      {"jl", "conditional_branch"}, {"jge", "conditional_branch"}, {"jle", "conditional_branch"},
      {"jg", "conditional_branch"}, {"jcxz", "instruction"},   {"", "instruction"},
  };
  for (const auto& [op, want] : cases) EXPECT_EQ(x64MachineClassification(op), want) << op;
}

TEST(X64Reachability, FollowsLabelsOfAHandBuiltProgram) {
  // A null program must be tolerated, and an empty one must stay empty, so callers need no check
  // of their own.
  classifyX64Reachability(nullptr);
  x64Program empty;
  classifyX64Reachability(&empty);
  EXPECT_TRUE(empty.Classifications.empty());

  // A later label of the same name wins; a jump whose operand is no label
  // has no successor.
  x64Program p;
  // Keeps the two vectors parallel, as the reachability pass needs them. The classification is
  // taken first because in.Op is no longer usable once the instruction has been moved.
  auto add = [&](x64Instruction in) {
    p.Classifications.emplace_back(x64MachineClassification(in.Op));
    p.Instructions.push_back(std::move(in));
  };
  add({"jmp", xl("a"), {}});         // 0 -> 4
  add({"label", xl("a"), {}});       // 1 (replaced)
  add({"int3", {}, {}});             // 2 unreachable
  add({"jmp", xi(3), {}});           // 3 unreachable
  add({"label", xl("a"), {}});       // 4
  add({"int3", {}, {}});             // 5 reached
  add({"jmp", xi(2), {}});           // 6: no label operand, no successor
  add({"int3", {}, {}});             // 7 unreachable
  // The walk visits 0, 4, 5 and 6 and stops there. Had the first label named a been used, control
  // would have gone from 1 to the int3 at 2, and the one at 5 would have stayed padding.
  classifyX64Reachability(&p);
  EXPECT_EQ(p.Classifications[2], "padding_int3");
  EXPECT_EQ(p.Classifications[5], "trap_int3");
  EXPECT_EQ(p.Classifications[7], "padding_int3");
}

// The limit is inclusive: exactly kMaxX64Instructions decode, and one more is refused.
TEST(X64Decode, InstructionBound) {
  // Each nop is one byte and none is a branch target, so bytes, instructions and entries are equal
  // in number.
  std::string nops(kMaxX64Instructions, '\x90');
  auto at = decodeX64(nops, 0);
  ASSERT_TRUE(at.ok()) << at.error().Text();
  EXPECT_EQ(at->Instructions.size(), kMaxX64Instructions);
  // One further instruction; ret is valid by itself, so only the count can cause the failure.
  nops.push_back('\xc3');
  auto over = decodeX64(nops, 0);
  ASSERT_FALSE(over.ok());
  // The number is spelled out, so a change of kMaxX64Instructions must be repeated in this text.
  EXPECT_EQ(over.error().Text(), "x64: more than 1048576 instructions");
}

}  // namespace
}  // namespace qm
