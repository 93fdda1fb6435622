/*
 * Checks how straight-line x64 code is turned back into a single return statement whose expression
 * is the value left in rax. Programs come from assembly text, from decoded bytes or from
 * hand-built operands; liftStraightLineX64Body processes them, and LiftText reduces either the
 * expression or the error to a string that the tables compare. The cases fix which values stay
 * symbolic, which are computed to a number, and which code is refused because its effect is not
 * proven. The last tests cover the limits on expression size and the program object built around
 * the body.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/binary/x64_assembly.h"
#include "backend/binary/x64_decode.h"
#include "backend/binary/x64_lift.h"
#include "x64_text.h"

namespace qm {
namespace {

using testutil::ExprText;
using testutil::Hex;

// What the body returns, or the error text.
std::string LiftText(const Result<std::unique_ptr<BlockStmt>>& body) {
  // The prefix keeps a refusal apart from a lifted expression, since both travel as plain strings
  // in the tables.
  if (!body.ok()) return "error: " + body.error().Text();
  const BlockStmt& block = **body;
  // The body must be exactly one return. The two fixed phrases below match no expected text, so
  // any other shape shows up as a mismatch instead of an invalid access.
  if (block.List.size() != 1) return "not one statement";
  const auto* ret = block.List[0]->As<ReturnStmt>();
  if (ret == nullptr) return "not a return";
  return ExprText(ret->X.get());
}

// Parser failures get a prefix of their own, so a row that expects "error: " also proves that the
// parser accepted the text and the lifter refused it.
std::string LiftAssembly(const std::string& text) {
  auto program = parseX64Assembly(text);
  if (!program.ok()) return "parse error: " + program.error().Text();
  return LiftText(liftStraightLineX64Body(*program));
}

// The same for machine code, decoded at base address 0. Blanks in the hex text only aid reading
// here.
std::string LiftCode(const std::string& hex) {
  auto program = decodeX64(Hex(hex), 0);
  if (!program.ok()) return "decode error: " + program.error().Text();
  return LiftText(liftStraightLineX64Body(*program));
}

// The text is assembly or hex, depending on which helper the table's loop calls.
struct LiftCase {
  const char* text;
  const char* want;
};

// Arithmetic on known values stays symbolic with the destination on the left, as in "(2 + 3)", and
// xor of a register with itself gives 0 even if its old value was unknown. An unknown source of
// mov or add is no error by itself: it makes the destination unknown, which is reported only when
// ret needs rax. Operations such as neg, div and the shifts fail at once. Pushes and pops must
// balance before ret, and whatever follows ret is ignored.
TEST(X64Lift, AssemblyTable) {
  // For div the operands are checked before rdx: with rcx unknown the error is the short one, and
  // only with rax and rcx known does it say that rdx is not known. That is why the working rows
  // set rdx first, by cqo or by xor.
  const LiftCase cases[] = {
      {"mov rax, 5\nret", "5"},
      {"mov rax, -3\nret", "-3"},
      // label, nop, cqo, add_sp, sub_sp do nothing
      {"start:\nmov rax, 1\nsub rsp, 16\nadd rsp, 16\ncqo\nret", "1"},
      // frame moves in either order are no stores
      {"push rbp\nmov rbp, rsp\nmov qword [rbp-8], 7\nmov rax, [rbp-8]\nmov rsp, rbp\npop rbp\nret", "7"},
      {"mov rbx, 4\nmov rax, rbx\nret", "4"},
      {"mov qword [rbp-8], 7\nmov qword [rbp-8], rdi\nmov rax, 1\nadd rax, [rbp-8]\nret",
       "error: binary frontend: return value recovery unavailable"},
      {"mov rax, 2\nadd rax, 3\nret", "(2 + 3)"},
      {"mov rax, 2\nsub rax, 3\nret", "(2 - 3)"},
      {"mov rax, 2\nimul rax, 3\nret", "(2 * 3)"},
      {"mov rax, 2\nand rax, 3\nret", "(2 & 3)"},
      {"mov rax, 2\nor rax, 3\nret", "(2 | 3)"},
      {"mov rax, 2\nxor rax, 3\nret", "(2 ^ 3)"},
      {"mov rax, 2\nxor rax, rax\nret", "0"},
      {"xor xmm300, xmm300\nmov rax, 1\nret", "1"},
      {"mov rax, 1\nadd rax, rdi\nret", "error: binary frontend: return value recovery unavailable"},
      {"mov rax, rdi\nret", "error: binary frontend: return value recovery unavailable"},
      {"mov rax, 7\ncqo\nmov rcx, 2\nidiv rcx\nret", "(7 / 2)"},
      {"mov rax, 7\nxor rdx, rdx\nmov rcx, 2\ndiv rcx\nret", "(7 / 2)"},
      {"mov rax, 7\nmov rcx, 2\ndiv rcx\nret", "error: binary frontend: unproven div recovery: rdx is not known"},
      {"mov rax, 7\ndiv rcx\nret", "error: binary frontend: unproven div recovery"},
      {"div rcx\nret", "error: binary frontend: unproven div recovery"},
      {"mov rax, 7\nneg rax\nret", "-(7)"},
      {"neg rax\nret", "error: binary frontend: unproven neg recovery"},
      {"mov rax, 8\nmov rcx, 2\nshl rax, cl\nret", "(8 << 2)"},
      {"mov rax, 8\nmov rcx, 2\nshr rax, cl\nret", "(8 >> 2)"},
      {"mov rax, 8\nmov rcx, 2\nsar rax, cl\nret", "(8 >> 2)"},
      {"mov rax, -8\nmov rcx, 2\nsar rax, cl\nret", "(-8 >> 2)"},
      {"mov rax, 8\nshl rax, cl\nret", "error: binary frontend: unproven shl recovery"},
      {"mov rcx, 2\nshr rax, cl\nret", "error: binary frontend: unproven shr recovery"},
      {"mov qword [rbp-8], 1\nmov rcx, 2\nsar qword [rbp-8], cl\nret", "error: binary frontend: unproven sar recovery"},
      {"push 4\npop rax\nret", "4"},
      {"mov rax, 1\npush rax\nmov rax, 2\npop rbx\nadd rax, rbx\nret", "(2 + 1)"},
      {"pop rax\nret", "error: binary frontend: unbalanced stack pop"},
      {"push 1\npop qword [rbp-8]\nret", "error: binary frontend: unbalanced stack pop"},
      {"push 1\npop xmm20\nret", "error: binary frontend: unproven pop recovery"},
      {"mov rax, 1\npush rax\nret", "error: binary frontend: unbalanced stack at return"},
      {"mov [rsp+8], rax\nret", "error: binary frontend: unproven mov recovery"},
      {"mov counter, 1\nret", "error: binary frontend: unproven mov recovery"},
      {"add qword [rsp+8], 1\nret", "error: binary frontend: unproven add recovery"},
      {"xor eax, eax\nret", "error: binary frontend: unproven xor recovery"},
      {"neg xmm16\nret", "error: binary frontend: unproven neg recovery"},
      {"mov rax, 5", "error: binary frontend: return recovery unavailable"},
      {"", "error: binary frontend: return recovery unavailable"},
      {"mov rax, 5\nint3 x\nret", "error: binary frontend: reachable INT3 trap has no proven source-semantic lift"},
      {"cmp rax, 1\nret", "error: binary frontend: semantic lifting unavailable for instruction \"cmp\""},
      {"jmp done\ndone:\nret", "error: binary frontend: semantic lifting unavailable for instruction \"jmp\""},
      {"extern printf\nret", "error: binary frontend: semantic lifting unavailable for instruction \"extern\""},
      {"mov rax, 1\nret\ncall anything", "1"},
      {"mov rax, [rel counter]\nret", "error: binary frontend: return value recovery unavailable"},
      // Shared values count as trees: both uses appear in the result.
      {"mov rax, 3\nmov rbx, rax\nadd rax, rbx\nret", "(3 + 3)"},
  };
  // The checks are not fatal, so one run reports every differing row along with its program text.
  for (const LiftCase& c : cases) EXPECT_EQ(LiftAssembly(c.text), c.want) << c.text;
}

// Faults of a plain reading, each lifted soundly.
TEST(X64Lift, SoundFormsOfPlainReadings) {
  // The count in the result is the reduced one: -1 has its low six bits all set, giving 63, and 66
  // - 64 gives 2. In the first shift row rcx holds 2 but the immediate 5 is used, so rcx must be
  // consulted only when the instruction names cl.
  const LiftCase cases[] = {
      // "not" complements bits.
      {"mov rax, 5\nnot rax\nret", "~(5)"},
      {"not rax\nret", "error: binary frontend: unproven not recovery"},
      // An immediate count is the count; rcx only otherwise.
      {"mov rax, 8\nmov rcx, 2\nshl rax, 5\nret", "(8 << 5)"},
      {"mov rax, 8\nshr rax, 1\nret", "(8 >> 1)"},
      // The count is taken modulo 64, as the processor takes it.
      {"mov rax, 8\nsar rax, -1\nret", "(8 >> 63)"},
      {"mov rax, 8\nmov rcx, 66\nshl rax, cl\nret", "(8 << 2)"},
      {"mov rax, 8\nmov rcx, 3\nshl rax, cl\nret", "(8 << 3)"},
      // A move with an xmm operand is no general-register move.
      {"mov rax, 1\nmovq xmm0, rax\nret",
       "error: binary frontend: semantic lifting unavailable for instruction \"movq\""},
      {"mov rbx, 1\nmovq rax, xmm3\nret",
       "error: binary frontend: semantic lifting unavailable for instruction \"movq\""},
  };
  for (const LiftCase& c : cases) EXPECT_EQ(LiftAssembly(c.text), c.want) << c.text;
}

// Logical and arithmetic right shifts part where the sign bit is set; div
// reads rdx:rax and idiv needs rdx to be rax's sign extension.
TEST(X64Lift, ShiftSignednessAndWideDivision) {
  // The printed >> is arithmetic, so shr of a negative value must become a finished number: -8
  // shifted by 60 leaves the top four bits, 15. A shift by 0 moves no bits and may stay symbolic.
  // For div, rdx = 1 and rax = 0 mean 2^64, and half of that is 2^63, printed as the signed
  // -9223372036854775808; with rdx = 2 the quotient would be 2^64, which needs 65 bits. idiv
  // rounds toward zero, so -7 by 2 gives -3 and remainder -1.
  const LiftCase cases[] = {
      // shr fills with zeros: -8 (0xfff...f8) >> 1 is 2^63 - 4.
      {"mov rax, -8\nshr rax, 1\nret", "9223372036854775804"},
      {"mov rax, -8\nmov rcx, 60\nshr rax, cl\nret", "15"},
      {"mov rax, -8\nshr rax, 0\nret", "(-8 >> 0)"},
      {"mov rax, -8\nsar rax, 1\nret", "(-8 >> 1)"},
      // A value that is negative only after arithmetic.
      {"mov rax, 1\nsub rax, 2\nshr rax, 62\nret", "3"},
      // div: 128-by-64 when rdx holds high bits; remainder in rdx.
      {"mov rdx, 1\nmov rax, 0\nmov rcx, 2\ndiv rcx\nret", "-9223372036854775808"},
      {"mov rdx, 0\nmov rax, 7\nmov rcx, 2\ndiv rcx\nmov rax, rdx\nret", "1"},
      {"mov rdx, 2\nmov rax, 0\nmov rcx, 2\ndiv rcx\nret", "error: binary frontend: div quotient does not fit in rax"},
      {"mov rdx, 0\nmov rax, -1\nmov rcx, 3\ndiv rcx\nret", "6148914691236517205"},
      {"xor rdx, rdx\nmov rax, 7\nmov rcx, 0\ndiv rcx\nret", "error: binary frontend: div by zero"},
      // idiv: cqo gives the sign extension; anything else is refused.
      {"mov rax, -7\ncqo\nmov rcx, 2\nidiv rcx\nret", "-3"},
      {"mov rax, -7\ncqo\nmov rcx, 2\nidiv rcx\nmov rax, rdx\nret", "-1"},
      {"mov rax, -7\nxor rdx, rdx\nmov rcx, 2\nidiv rcx\nret",
       "error: binary frontend: unproven idiv recovery: rdx is not the sign extension of rax"},
      {"mov rax, 7\nmov rcx, 2\nidiv rcx\nret", "error: binary frontend: unproven idiv recovery: rdx is not known"},
  };
  // Compare the "(7 / 2)" rows of the assembly table: a small nonnegative dividend keeps its
  // symbolic quotient, while the negative and 128-bit dividends here yield computed numbers.
  for (const LiftCase& c : cases) EXPECT_EQ(LiftAssembly(c.text), c.want) << c.text;
}

// Runs decoder and lifter together, so that the operands the decoder builds are shown to be ones
// the lifter understands.
TEST(X64Lift, DecodedCode) {
  // In the truncated-looking row the first three instructions take 1 + 3 + 4 bytes, so the refused
  // opcode is at 8 and nothing reaches the lifter. The two SIB rows differ in one byte: cd means
  // index 1 times 8 on base rbp, an unknown place, while 25 has the index field that means no
  // index, so the address is plainly rbp - 8 and the stored 7 comes back.
  const LiftCase cases[] = {
      {"31 c0 c3", "0"},
      {"31 c0 83 c0 05 c3", "(0 + 5)"},
      {"31 c0 c3 cc cc", "0"},
      {"cc c3", "error: binary frontend: reachable INT3 trap has no proven source-semantic lift"},
      // An unreachable INT3 before the return is padding.
      {"31 c0 eb 01 cc c3", "error: binary frontend: semantic lifting unavailable for instruction \"jmp\""},
      {"55 48 89 e5 48 83 ec 10 48 c7", "decode error: x64: unsupported opcode 0xc7 at 8"},
      {"55 48 89 e5 48 b8 0700000000000000 48 89 45 f8 48 8b 45 f8 5d c3", "7"},
      {"48 b8 0800000000000000 48 b9 0200000000000000 48 d3 e0 c3", "(8 << 2)"},
      {"48 b8 0500000000000000 48 f7 d0 c3", "~(5)"},
      {"48 b8 0500000000000000 48 f7 d8 c3", "-(5)"},
      {"48 b8 0500000000000000 48 0f af c0 c3", "(5 * 5)"},
      {"48 b8 0500000000000000 66 48 0f 6e c0 c3",
       "error: binary frontend: semantic lifting unavailable for instruction \"mov_to_xmm\""},
      {"48 8b 05 00000000 c3", "error: binary frontend: return value recovery unavailable"},
      // [rbp + rcx*8 - 8] is no fixed frame slot.
      {"48 b8 0700000000000000 48 89 44 cd f8 48 8b 45 f8 c3", "error: binary frontend: unproven mov recovery"},
      {"48 b8 0700000000000000 48 89 44 25 f8 48 8b 45 f8 c3", "7"},
      {"", "error: binary frontend: return recovery unavailable"},
  };
  for (const LiftCase& c : cases) EXPECT_EQ(LiftCode(c.text), c.want) << c.text;
}

TEST(X64Lift, HandBuiltOperandsAndClassifications) {
  // int3 needs the padding classification at its own index.
  x64Program p;
  // The fields are the operation, the destination and the source; {} stands for an operand that is
  // absent.
  p.Instructions = {{"int3", {}, {}}, {"mov", xr(0), xi(1)}, {"ret", {}, {}}};
  // One entry for three instructions is enough, as only the int3 needs its class looked up. The
  // same program must be refused once that entry says trap_int3.
  p.Classifications = {"padding_int3"};
  EXPECT_EQ(LiftText(liftStraightLineX64Body(p)), "1");
  p.Classifications = {"trap_int3"};
  EXPECT_EQ(LiftText(liftStraightLineX64Body(p)),
            "error: binary frontend: reachable INT3 trap has no proven source-semantic lift");

  // Frame slots are fixed displacements from rbp; an index makes the place
  // unknown, and other bases hold nothing.
  x64Operand slot;
  slot.Kind = 'm';
  slot.Reg = xRBP;
  slot.HasBase = true;
  slot.Value = -16;
  x64Operand indexed = slot;
  // Turns the copy into [rbp + r3*8 - 16], whose address depends on the value of r3.
  indexed.HasIndex = true;
  indexed.Index = 3;
  indexed.Scale = 8;
  x64Operand scaledOnly = slot;  // a SIB byte without an index
  // The decoder also sets a scale without an index, so the lifter must go by HasIndex and not by
  // Scale when it decides whether a slot is fixed.
  scaledOnly.Scale = 1;
  // Its Classifications stay empty throughout, which is allowed because none of its programs
  // contains an int3.
  x64Program q;
  q.Instructions = {{"mov", slot, xi(9)}, {"mov", xr(0), scaledOnly}, {"ret", {}, {}}};
  // The store goes through one operand and the load through the other, so the 9 proves that both
  // name the same slot.
  EXPECT_EQ(LiftText(liftStraightLineX64Body(q)), "9");
  q.Instructions = {{"mov", slot, xi(9)}, {"mov", xr(0), indexed}, {"ret", {}, {}}};
  // Loading from an unknown place only makes rax unknown, so the failure appears at ret and not at
  // the mov.
  EXPECT_EQ(LiftText(liftStraightLineX64Body(q)), "error: binary frontend: return value recovery unavailable");
  q.Instructions = {{"mov", indexed, xi(9)}, {"ret", {}, {}}};
  // A store is stricter than a load: written to an unknown place, it could change any slot whose
  // value is being tracked, so the mov itself is refused.
  EXPECT_EQ(LiftText(liftStraightLineX64Body(q)), "error: binary frontend: unproven mov recovery");
  // A memory operand without a base register, relative to the instruction pointer; it lies outside
  // the frame, and a store to it is refused as well.
  x64Operand rip;
  rip.Kind = 'm';
  rip.RIPRelative = true;
  q.Instructions = {{"mov", rip, xi(9)}, {"ret", {}, {}}};
  EXPECT_EQ(LiftText(liftStraightLineX64Body(q)), "error: binary frontend: unproven mov recovery");
  // Storing nothing clears a slot.
  q.Instructions = {{"mov", slot, xi(9)}, {"mov", slot, xr(7)}, {"mov", xr(0), slot}, {"ret", {}, {}}};
  // Register 7 was never written, so its value is unknown. If the slot kept its earlier 9, the
  // lift would return a value the code no longer has there.
  EXPECT_EQ(LiftText(liftStraightLineX64Body(q)), "error: binary frontend: return value recovery unavailable");
  // Register numbers beyond r15 hold nothing.
  q.Instructions = {{"mov", xr(0), xr(16)}, {"ret", {}, {}}};
  // 16 is the first number past the sixteen general registers. Reading it must give an unknown
  // value and not index past the register state, so again the error comes from ret.
  EXPECT_EQ(LiftText(liftStraightLineX64Body(q)), "error: binary frontend: return value recovery unavailable");
}

// Expressions are bounded both in nodes, counted as a tree, and in depth. Each test of a limit
// pairs the largest accepted program with one that is a single step larger.
TEST(X64Lift, ExpressionSizeIsBounded) {
  // Doubling rax: 2^k - 1 nodes after k - 1 additions, all shared in the walk.
  auto doubling = [](int adds) {
    std::string text = "mov rax, 1\n";
    // Each addition turns n nodes into 2n + 1, giving 1, 3, 7 and so on. Fifteen additions give
    // 2^16 - 1 = 65535 nodes, and sixteen give 131071.
    for (int i = 0; i < adds; ++i) text += "add rax, rax\n";
    return text + "ret\n";
  };
  // 15 additions: 65535 nodes, the most a value may have.
  auto program = parseX64Assembly(doubling(15));
  ASSERT_TRUE(program.ok());
  auto body = liftStraightLineX64Body(*program);
  // Only success is checked here, without ExprText, which would have to spell out all 65535 nodes.
  ASSERT_TRUE(body.ok()) << body.error().Text();
  EXPECT_EQ(LiftAssembly(doubling(16)), "error: binary frontend: lifted expression too large");
  // As a tree this would have 2^61 - 1 nodes, so the refusal must come without visiting them one
  // by one; a walk over the unshared tree would not finish.
  EXPECT_EQ(LiftAssembly(doubling(60)), "error: binary frontend: lifted expression too large");

  // Depth: 511 additions of a literal give 512 levels; one more is refused.
  auto chain = [](int adds, const char* op) {
    std::string text = "mov rax, 1\n";
    // The op may hold several instructions separated by line breaks, as the cqo and idiv pair
    // below does.
    for (int i = 0; i < adds; ++i) text += std::string(op) + "\n";
    return text + "ret\n";
  };
  // rfind with position 0 returns 0 exactly when the text begins with "error", so any other result
  // means that the lifter did not refuse the chain.
  EXPECT_NE(LiftAssembly(chain(511, "add rax, 1")).rfind("error", 0), 0u);
  // This chain has only 1 + 2 * 512 = 1025 nodes, far below the node limit, so it is the depth of
  // 513 that is refused.
  EXPECT_EQ(LiftAssembly(chain(512, "add rax, 1")), "error: binary frontend: lifted expression too large");
  // The remaining chains show that the limit also holds for unary operations, shifts and division,
  // and not just for additions.
  EXPECT_EQ(LiftAssembly(chain(512, "neg rax")), "error: binary frontend: lifted expression too large");
  EXPECT_EQ(LiftAssembly(chain(600, "not rax")), "error: binary frontend: lifted expression too large");
  EXPECT_EQ(LiftAssembly("mov rcx, 1\n" + chain(512, "shl rax, cl")), "error: binary frontend: lifted expression too large");
  // The cqo must be repeated before each idiv, because the division leaves its remainder in rdx
  // and the next one needs the sign extension of the new rax there.
  EXPECT_EQ(LiftAssembly("mov rcx, 1\n" + chain(512, "cqo\nidiv rcx")), "error: binary frontend: lifted expression too large");
}

// Checks the complete program object: the lifted body together with the fixed settings that go
// with it.
TEST(X64Lift, ProgramAroundTheBody) {
  auto program = parseX64Assembly("mov rax, 5\nret");
  ASSERT_TRUE(program.ok());
  auto lifted = liftStraightLineX64(*program);
  ASSERT_TRUE(lifted.ok()) << lifted.error().Text();
  // A reference into the object that lifted owns, so lifted has to stay alive for the checks
  // below.
  const SemanticProgram& p = **lifted;
  EXPECT_EQ(p.Evaluation, "eager_left_to_right");
  // Fatal, because the next lines read through the pointer; the size check then guards the access
  // to the first statement.
  ASSERT_NE(p.Body, nullptr);
  ASSERT_EQ(p.Body->List.size(), 1u);
  EXPECT_EQ(ExprText(p.Body->List[0]->As<ReturnStmt>()->X.get()), "5");
  // A lifted program carries no universal tree and no metadata, so code that consumes it must cope
  // with a null pointer here.
  EXPECT_EQ(p.UniversalAST, nullptr);
  EXPECT_TRUE(p.Metadata.empty());
  EXPECT_EQ(p.ValueModel, "tagged_dynamic_binary64");
  EXPECT_EQ(p.IndexBase, 1);
  EXPECT_EQ(p.Origin.SourceLanguage, "semantic");
  EXPECT_EQ(p.Origin.EntryPoint, "main");

  // An empty program has no ret, so lifting the body fails, and the wrapper must pass that error
  // on and not return a program without a body.
  auto failed = liftStraightLineX64(x64Program{});
  ASSERT_FALSE(failed.ok());
  // There is no "error: " in front, since LiftText adds that prefix and is not used here.
  EXPECT_EQ(failed.error().Text(), "binary frontend: return recovery unavailable");
}

}  // namespace
}  // namespace qm
