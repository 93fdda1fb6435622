// Fresh names and let-expressions of a generation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"

namespace qm {
namespace {

// Each call starts a separate generation with only its target set, so numbers handed out in one
// case cannot shift the names expected in the next.
targetGen Gen(const std::string& target) {
  targetGen g;
  g.target = target;
  return g;
}

TEST(FreshName, NumbersAndCollisions) {
  targetGen cpp = Gen("cpp");
  // One counter serves all labels: left takes 1, so right gets 2 instead of starting again at 1.
  EXPECT_EQ(cpp.freshName("left"), "__zdo_left_1");
  EXPECT_EQ(cpp.freshName("right"), "__zdo_right_2");
  EXPECT_EQ(cpp.generatedAt.at("__zdo_left_1"), 1);
  EXPECT_TRUE(cpp.usedNames.contains("__zdo_right_2"));

  targetGen nim = Gen("nim");
  // Nim and R get the underscore-free zdot form, because neither language accepts a name that
  // begins with an underscore.
  EXPECT_EQ(nim.freshName("bind"), "zdotbind1");
  targetGen r = Gen("r");
  EXPECT_EQ(r.freshName("left"), "zdotleft1");

  targetGen used = Gen("go");
  // With 1 and 3 taken, the first call skips 1 and gives 2, and the second skips 3 and gives 4.
  // Skipped numbers are used up, so the counter ends at 4.
  used.usedNames = {"__zdo_local_1", "__zdo_local_3"};
  EXPECT_EQ(used.freshName("local"), "__zdo_local_2");
  EXPECT_EQ(used.freshName("local"), "__zdo_local_4");
  EXPECT_EQ(used.temp, 4);
}

TEST(LetExpression, EveryTargetForm) {
  // The second value reads the first name, so a form that evaluated both values side by side would
  // not pass.
  const std::vector<valueBinding> two = {{"a", "1"}, {"b", "a + 1"}};
  struct Row {
    std::string target, text;
  };
  // Go's "_ = a" lines are needed because Go refuses an unused local. Python and Nim nest one
  // function per binding, so that a + 1 is evaluated where a is already bound.
  const std::vector<Row> rows = {
      {"go", "func() any { var a any = 1; _ = a; var b any = a + 1; _ = b; return b }()"},
      {"cpp", "[&]() -> RValue { RValue a = 1; RValue b = a + 1; return b; }()"},
      {"csharp", "((Func<object>)(() => { object a = 1; object b = a + 1; return b; }))()"},
      {"swift", "{ () -> Any in let a = 1; let b = a + 1; return b }()"},
      {"rust", "{ let a = 1; let b = a + 1; b }"},
      {"kotlin", "run { val a = 1; val b = a + 1; b }"},
      {"julia", "(let a = 1; b = a + 1; b end)"},
      {"zig", "__zdo_block_1: { const a = 1; const b = a + 1; break :__zdo_block_1 b; }"},
      {"nim", "(proc (a: RValue): RValue = (proc (b: RValue): RValue = b)(a + 1))(1)"},
      {"python", "(lambda a: (lambda b: b)(a + 1))(1)"},
      {"java", "(new Object(){ Object eval(){ Object a = 1; Object b = a + 1; return b; } }).eval()"},
      {"c", "__zdo_bind_1()"},
      {"r", "local({ a <- 1; b <- a + 1; b })"},
      {"c++", ""},
  };
  for (const Row& r : rows) {
    targetGen g = Gen(r.target);
    EXPECT_EQ(g.letExpression(two, "b"), r.text) << r.target;
    // No bindings: the result itself, and no helper.
    targetGen none = Gen(r.target);
    EXPECT_EQ(none.letExpression({}, "res"), "res") << r.target;
    EXPECT_TRUE(none.helperRequirements.empty()) << r.target;
    // A number used up here would shift each later fresh name of the same generation.
    EXPECT_EQ(none.temp, 0) << r.target;
  }
}

TEST(LetExpression, CHelperCapturesDeclaredValues) {
  targetGen g = Gen("c");
  // "unused" is declared but stands in no binding and not in the result, so it must not become a
  // parameter either.
  g.cValues = {"y", "z", "x", "unused"};
  // x is bound by the pairs, so not captured; y and z are; the z inside the
  // string literal and the call name f are not.
  const std::string call = g.letExpression({{"x", "y"}, {"w", "f(z, \"y\")"}}, "x");
  EXPECT_EQ(call, "__zdo_bind_1(y, z)");
  ASSERT_EQ(g.helperRequirements, (std::vector<std::string>{"helper.binding.capture.__zdo_bind_1"}));
  EXPECT_EQ(g.helperSources.at("helper.binding.capture.__zdo_bind_1"),
            "static RValue __zdo_bind_1(RValue y, RValue z) { RValue x = y; RValue w = f(z, \"y\"); return x; }");

  targetGen plain = Gen("c");
  // Without captures the definition says (void), while the call has empty brackets.
  EXPECT_EQ(plain.letExpression({{"x", "1"}}, "x"), "__zdo_bind_1()");
  EXPECT_EQ(plain.helperTexts(),
            (std::vector<std::string>{"static RValue __zdo_bind_1(void) { RValue x = 1; return x; }"}));
}

TEST(LetExpression, JavaPassesDeclaredValuesButNotGeneratedNames) {
  targetGen g = Gen("java");
  const std::string tmp = g.freshName("left");
  // The name from freshName is listed as declared like v, yet it stays out of the parameters and
  // the body reads it from the enclosing scope.
  g.cValues = {"v", tmp};
  EXPECT_EQ(g.letExpression({{"a", "v"}}, "a + " + tmp),
            "(new Object(){ Object eval(Object v){ Object a = v; return a + __zdo_left_1; } }).eval(v)");
}

}  // namespace
}  // namespace qm
