// Statement emission over hand-built execution graphs: the templates of
// every statement kind per target (in the runtime form where the statement
// does not depend on the form), break contexts, blocks, returns, element
// stores, switches, and the error texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/native/statement_emission.h"
#include "emission_graph.h"

namespace qm {
namespace {

using testgen::EmissionGraph;

// Drives uastStatementCore over small graphs built by hand and compares the whole text it writes,
// or its error, with an expected string. A Case holds the builder of one graph, and the id the
// builder returns names the node to emit. RunCases gives each case a new graph and a new
// generator, so nothing passes from one case to the next. Tests that prepare the generator or look
// at its state afterwards call Gen and Write themselves. Ids count up from 1 as nodes are made, so
// builders must keep their order wherever an error text quotes one.
targetGen Gen(const std::string& target, bool native) {
  targetGen g;
  g.target = target;
  // Picks the form the templates are written in: for the same if over c, the native csharp text
  // tests `c` itself, while the runtime text of c tests `r_truth(c)`.
  g.nativeDirect = native;
  return g;
}

// One row of a table test. The builder runs only when its row is executed, on that row's own
// graph, so one function such as IfElse can serve many targets.
struct Case {
  std::string name;
  std::string target;
  bool native;
  // The returned id need not be the outermost node: the case "operand call writes nothing" returns
  // a call that is nested in another one.
  std::function<int64_t(EmissionGraph&)> build;
  std::string want;  // the lines written, or "ERROR: " and the error text
};

// Returns the generator's whole buffer, not just what this call added, so a second call on the
// same g also gives back the text of the first. When emission fails only the error text comes
// back, so no case can check what was written before the failure.
std::string Write(targetGen& g, const EmissionGraph& e, int64_t id) {
  Error err = uastStatementCore(g, e.graph(), id);
  return err ? "ERROR: " + err.Text() : g.b;
}

// Compares with EXPECT, so one wrong template does not hide the rows after it, and a failure is
// labelled with the case and its target.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A new graph restarts the ids at 1, which is why so many error texts in the tables can name
    // node 1.
    EmissionGraph e;
    const int64_t id = c.build(e);
    // A new generator has declared no names and handed out no numbers, so the first temporary of
    // every row is numbered 1.
    targetGen g = Gen(c.target, c.native);
    EXPECT_EQ(Write(g, e, id), c.want) << c.name << " on " << c.target;
  }
}

// if (c) { x = y } else { x = z }: where a branch is a scope of its own, each
// declares the x it alone uses.
int64_t IfElse(EmissionGraph& e) {
  // Nothing after the if reads x, so no declaration is moved in front of it, and the c text holds
  // `RValue x` twice. In usedAfter further down, a later print of x changes that.
  return e.If(e.Id("c"), e.Block({e.Assign("x", e.Id("y"))}), e.Block({e.Assign("x", e.Id("z"))}));
}

// Targets differ in how a branch is closed. Go and r keep `else` on the line of the closing brace,
// because in Go a line end after the brace would end the statement, and so it would at R's top
// level. C and csharp start a new line, python and nim rely on indentation, and julia closes the
// whole statement with one `end`.
TEST(StatementEmission, Conditionals) {
  // The nim rows spell the program's names in an encoded form, c as zdos63 and x as zdos78, so
  // renaming a variable in a builder changes those texts. An empty branch still needs a statement
  // in python and nim, hence `pass` and `discard`.
  RunCases({
      {"julia", "julia", false, IfElse, "if r_truth(c)\n    x = y\nelse\n    x = z\nend\n"},
      {"python", "python", false, IfElse, "if r_truth(c):\n    x = y\nelse:\n    x = z\n"},
      {"nim", "nim", false, IfElse, "if rTruth(zdos63):\n    var zdos78 = zdos79\nelse:\n    var zdos78 = zdos7a\n"},
      {"go", "go", false, IfElse, "if (rTruth(c)) {\n    var x any = y\n    _ = x\n} else {\n    var x any = z\n    _ = x\n}\n"},
      {"r", "r", false, IfElse, "if (r_truth(c)) {\n    x = y\n} else {\n    x = z;\n}\n"},
      {"c", "c", false, IfElse, "if (r_truth(c)) {\n    RValue x = y;\n}\nelse {\n    RValue x = z;\n}\n"},
      {"csharp", "csharp", true, IfElse, "if (c) {\n    var x = y;\n}\nelse {\n    var x = z;\n}\n"},
      {"without else", "kotlin", false,
       [](EmissionGraph& e) { return e.If(e.Id("c"), e.Block({e.Assign("x", e.Id("y"))})); },
       "if (rTruth(c)) {\n    var x: Any? = y\n}\n"},
      {"empty python branch", "python", false, [](EmissionGraph& e) { return e.If(e.Id("c"), e.Block({})); },
       "if r_truth(c):\n    pass\n"},
      {"empty nim branch", "nim", false, [](EmissionGraph& e) { return e.If(e.Id("c"), e.Block({}), e.Block({})); },
       "if rTruth(zdos63):\n    discard\nelse:\n    discard\n"},
      {"python then-branch failure before else", "python", false,
       [](EmissionGraph& e) {
         // Made first and in a statement of its own, so that it takes id 1, the id the error text
         // quotes. Made among the arguments of If, its number would depend on the order in which
         // the compiler evaluates them.
         int64_t failing = e.Node("try");
         int64_t otherwise = e.Block({});
         return e.If(e.Id("c"), failing, otherwise);
       },
       "ERROR: universal node 1 kind \"try\" has no direct statement lowering"},
      {"missing true relation", "go", false,
       [](EmissionGraph& e) {
         // Built from a bare node instead of with If, so that the true branch can be left out. The
         // condition alone is refused, and the error names the relation that is absent.
         int64_t id = e.Node("if");
         e.Child(id, "condition", e.Id("c"));
         return id;
       },
       "ERROR: universal node 1 lacks required relation \"control.true\""},
  });
}

// Without an index, go, java and python iterate over the sequence directly, while c has to spell
// out a sequence variable and a counter of its own. The r target has no template for such a loop
// and returns an error, so the body is not lost silently.
TEST(StatementEmission, Loops) {
  // Only the body assigns i, so targets that declare names do it inside the loop. Go writes `var i
  // any = j` there and adds `_ = i`, since nothing reads i.
  auto loop = [](EmissionGraph& e) { return e.While(e.Id("c"), e.Block({e.Assign("i", e.Id("j"))})); };
  // A repeat has no condition child, so each target writes its own endless head, `for (;;)` in c
  // and `loop` in rust. The break as its body also shows how a break directly inside a loop is
  // spelled.
  auto forever = [](EmissionGraph& e) {
    int64_t id = e.Node("repeat");
    e.Child(id, "body", e.Block({e.Node("break")}));
    return id;
  };
  // The body reads the loop variable, so the text shows the reading as well as the head: rust
  // writes `v.clone()` where the other targets write `v`.
  auto each = [](EmissionGraph& e) { return e.For("v", e.Id("s"), e.Block({e.Assign("t", e.Id("v"))})); };
  // Leaves the loop variable unread, so these rows pin the loop head and the jump alone.
  auto skip = [](EmissionGraph& e) { return e.For("v", e.Id("s"), e.Block({e.Node("continue")})); };
  RunCases({
      {"while python", "python", false, loop, "while r_truth(c):\n    i = j\n"},
      {"while julia", "julia", false, loop, "while r_truth(c)\n    i = j\nend\n"},
      {"while go", "go", false, loop, "for rTruth(c) {\n    var i any = j\n    _ = i\n}\n"},
      {"while java", "java", false, loop, "while (Zdr.rTruth(c)) {\n    Object i = j;\n}\n"},
      {"while with failing body keeps its closer", "c", false,
       [](EmissionGraph& e) {
         // Made before the loop, so it is node 1. The error passes out through the block and the
         // while unchanged: the id it names is that of the failing statement and not of the loop.
         int64_t failing = e.Node("try");
         return e.While(e.Id("c"), e.Block({failing}));
       },
       "ERROR: universal node 1 kind \"try\" has no direct statement lowering"},
      {"repeat julia", "julia", false, forever, "while true\n    break\nend\n"},
      {"repeat python", "python", false, forever, "while True:\n    break\n"},
      {"repeat nim", "nim", false, forever, "while true:\n    break\n"},
      {"repeat c", "c", false, forever, "for (;;) {\n    break;\n}\n"},
      {"repeat go", "go", false, forever, "for {\n    break;\n}\n"},
      {"repeat rust", "rust", false, forever, "loop {\n    break;\n}\n"},
      {"repeat kotlin", "kotlin", false, forever, "while (true) {\n    break\n}\n"},
      {"repeat swift", "swift", false, forever, "while true {\n    break\n}\n"},
      {"repeat r", "r", false, forever, "repeat {\n    break;\n}\n"},
      {"for c native", "c", true, [](EmissionGraph& e) { return e.For("v", e.Id("s"), e.Block({e.Node("continue")})); },
       "double *__sequence_1 = s;\nsize_t __sequence_1_len = sizeof(s) / sizeof(double);\n"
       "for (size_t __index_1 = 0; __index_1 < __sequence_1_len; ++__index_1) {\n"
       "    double v = __sequence_1[__index_1];\n    continue;\n}\n"},
      {"for c runtime", "c", false, each,
       "RValue __sequence_1 = s;\nfor (size_t __index_1 = 0; __index_1 < __sequence_1.len; ++__index_1) {\n"
       "    RValue v = __sequence_1.v[__index_1];\n    RValue t = v;\n}\n"},
      {"for go", "go", false, each, "for _, v := range rIter(s) {\n    var t any = v\n    _ = t\n}\n"},
      {"for cpp", "cpp", false, each, "for (const auto& v : r_iter(s)) {\n    auto t = v;\n}\n"},
      {"for java", "java", false, each, "for (Object v : Zdr.rIter(s)) {\n    Object t = v;\n}\n"},
      {"for rust", "rust", false, each, "for v in r_iter(s.clone()) {\n    let mut t = v.clone();\n}\n"},
      {"for zig", "zig", false, each, "for (rIter(s)) |v| {\n    var t = v;\n}\n"},
      {"for kotlin", "kotlin", false, each, "for (v in rIter(s)) {\n    var t: Any? = v\n}\n"},
      {"for csharp", "csharp", false, each, "foreach (var v in Zdr.Iter(s)) {\n    object t = v;\n}\n"},
      {"for julia", "julia", false, each, "for v in r_iter(s)\n    t = v\nend\n"},
      {"for swift", "swift", false, each, "for v in rIter(s) {\n    var t: Any = v\n}\n"},
      {"for python", "python", false, each, "for v in r_iter(s):\n    t = v\n"},
      {"for java native", "java", true, skip, "for (var v : s) {\n    continue;\n}\n"},
      {"for go native", "go", true, skip, "for _, v := range s {\n    continue;\n}\n"},
      {"for python native", "python", true, skip, "for v in s:\n    continue\n"},
      {"for r", "r", false, each, "ERROR: target r has no iterable-loop lowering; refusing to omit its body"},
      {"for go with index", "go", false,
       [](EmissionGraph& e) {
         int64_t id = e.For("v", e.Id("s"), e.Block({}));
         // The name of the index is an attribute of the loop and not a child, so it is set once
         // For has returned the id. The body is empty, which leaves the binding of k as the only
         // line inside the loop.
         e.Common(id).Attributes["iteration.index_binding"] = json::Value::String("k");
         return id;
       },
       "for __zdo_index_1, v := range rIter(s) {\n    var k any = float64(__zdo_index_1)\n}\n"},
      {"for cpp with index", "cpp", false,
       [](EmissionGraph& e) {
         int64_t id = e.For("v", e.Id("s"), e.Block({}));
         // With an index, cpp gives up the range loop of its plain row. It holds the sequence in a
         // variable first and counts up to its size, so `r_iter(s)` is evaluated once and not on
         // every pass. The counter takes number 1 and the sequence number 2, both drawn from the
         // same numbering.
         e.Common(id).Attributes["iteration.index_binding"] = json::Value::String("k");
         return id;
       },
       "auto __zdo_sequence_2 = r_iter(s);\n"
       "for (size_t __zdo_index_1 = 0; __zdo_index_1 < __zdo_sequence_2.size(); ++__zdo_index_1) {\n"
       "    auto v = __zdo_sequence_2[__zdo_index_1];\n    RValue k = RValue(static_cast<double>(__zdo_index_1));\n}\n"},
  });
}

// for k, v in s { continue }: the index is bound at the start of every
// iteration, before anything of the body can skip the rest of it, from a
// counter of the loop's own; an exact index ("iteration.index_type") is the
// runtime's exact integer of that type in the runtime form.
int64_t IndexedLoop(EmissionGraph& e, const std::string& value, bool exact, const std::string& sequence = "s") {
  // The index name is fixed as k and only the element's name, the exactness and the sequence vary,
  // so the rows of the test below differ by target and form alone.
  int64_t id = e.For(value, e.Id(sequence), e.Block({e.Node("continue")}));
  e.Common(id).Attributes["iteration.index_binding"] = json::Value::String("k");
  // Without a type the index is an ordinary number: native c writes `double k = (double)__index_1`
  // for the plain loop and `int64_t k = (int64_t)__index_1` for the exact one.
  if (exact) {
    // Width and sign reach the runtime texts as arguments: 64 bits and signed become `64, True` in
    // python's r_exact call, beside the counter turned into text.
    json::Value type = json::Value::Object();
    type.Set("kind", json::Value::String("integer"));
    type.Set("bits", json::Value::Int(64));
    type.Set("signed", json::Value::Bool(true));
    e.Common(id).Attributes["iteration.index_type"] = std::move(type);
  }
  return id;
}

// Targets count in different ways. Python, rust and kotlin let the language number the elements,
// and c runs a counting loop. Java and csharp start a variable at -1 and raise it as the first
// line of the body, so the first element gets 0 and a continue cannot skip the step. Julia's
// enumerate starts at 1, so its text subtracts 1 to give k the value 0 for the first element.
TEST(StatementEmission, IndexedLoopsBindTheirIndex) {
  auto plain = [](EmissionGraph& e) { return IndexedLoop(e, "v", false); };
  auto exact = [](EmissionGraph& e) { return IndexedLoop(e, "v", true); };
  // The element name "_" asks for no variable. Java still needs one in the loop head, so it gets
  // __zdo_unused_1, which takes the first number and leaves 2 for the index. Zig can write `_`
  // itself, so there the index keeps number 1.
  auto unused = [](EmissionGraph& e) { return IndexedLoop(e, "_", true); };
  // The exact c row turns the counter into text in a buffer of 24 characters: a 64-bit size_t has
  // at most 20 digits, 21 characters with the closing zero. The zig rows cover both outcomes, as
  // the native form has an index and the runtime form refuses one.
  RunCases({
      {"python native", "python", true, exact,
       "for __zdo_index_1, v in enumerate(s):\n    k = __zdo_index_1\n    continue\n"},
      {"python runtime exact", "python", false, exact,
       "for __zdo_index_1, v in enumerate(r_iter(s)):\n"
       "    k = r_exact(\"integer.literal\", 64, True, str(__zdo_index_1), [])\n    continue\n"},
      {"python runtime", "python", false, plain,
       "for __zdo_index_1, v in enumerate(r_iter(s)):\n    k = float(__zdo_index_1)\n"
       "    continue\n"},
      {"c native exact", "c", true, exact,
       "double *__sequence_1 = s;\nsize_t __sequence_1_len = sizeof(s) / sizeof(double);\n"
       "for (size_t __index_1 = 0; __index_1 < __sequence_1_len; ++__index_1) {\n"
       "    double v = __sequence_1[__index_1];\n    int64_t k = (int64_t)__index_1;\n"
       "    continue;\n}\n"},
      {"c native", "c", true, plain,
       "double *__sequence_1 = s;\nsize_t __sequence_1_len = sizeof(s) / sizeof(double);\n"
       "for (size_t __index_1 = 0; __index_1 < __sequence_1_len; ++__index_1) {\n"
       "    double v = __sequence_1[__index_1];\n    double k = (double)__index_1;\n"
       "    continue;\n}\n"},
      {"c runtime exact", "c", false, exact,
       "RValue __sequence_1 = s;\n"
       "for (size_t __index_1 = 0; __index_1 < __sequence_1.len; ++__index_1) {\n"
       "    RValue v = __sequence_1.v[__index_1];\n    char __index_1_text[24];\n"
       "    snprintf(__index_1_text, sizeof __index_1_text, \"%zu\", __index_1);\n"
       "    RValue k = r_exact(\"integer.literal\", 64, 1, __index_1_text, NULL, 0);\n"
       "    continue;\n}\n"},
      {"cpp runtime exact", "cpp", false, exact,
       "auto __zdo_sequence_2 = r_iter(s);\n"
       "for (size_t __zdo_index_1 = 0; __zdo_index_1 < __zdo_sequence_2.size(); ++__zdo_index_1) {\n"
       "    auto v = __zdo_sequence_2[__zdo_index_1];\n"
       "    RValue k = r_exact(\"integer.literal\", 64, true, std::to_string(__zdo_index_1), {});\n"
       "    continue;\n}\n"},
      // C++'s native loop walks only a name known to hold a vector (a
      // parameter of unknown kind would not build): the runtime form is tried.
      {"cpp native", "cpp", true, plain,
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target cpp walks no name that is not known to hold a vector"},
      {"rust runtime exact", "rust", false, exact,
       "for (__zdo_index_1, v) in r_iter(s.clone()).into_iter().enumerate() {\n"
       "    let mut k = r_exact(\"integer.literal\", 64, true, &__zdo_index_1.to_string(), vec![]);\n"
       "    continue;\n}\n"},
      {"rust native", "rust", true, plain,
       "for (__zdo_index_1, v) in s.clone().into_iter().enumerate() {\n"
       "    let mut k = __zdo_index_1 as f64;\n    continue;\n}\n"},
      {"java runtime exact", "java", false, exact,
       "int __zdo_index_1 = -1;\nfor (Object v : Zdr.rIter(s)) {\n    __zdo_index_1++;\n"
       "    Object k = RExact.apply(\"integer.literal\", 64, true, String.valueOf(__zdo_index_1), new Object[]{});\n"
       "    continue;\n}\n"},
      {"java unused value", "java", false, unused,
       "int __zdo_index_2 = -1;\nfor (Object __zdo_unused_1 : Zdr.rIter(s)) {\n"
       "    __zdo_index_2++;\n"
       "    Object k = RExact.apply(\"integer.literal\", 64, true, String.valueOf(__zdo_index_2), new Object[]{});\n"
       "    continue;\n}\n"},
      {"java native", "java", true, plain,
       "int __zdo_index_1 = -1;\nfor (var v : s) {\n    __zdo_index_1++;\n"
       "    double k = __zdo_index_1;\n    continue;\n}\n"},
      {"csharp runtime exact", "csharp", false, exact,
       "int __zdo_index_1 = -1;\nforeach (var v in Zdr.Iter(s)) {\n    __zdo_index_1++;\n"
       "    object k = RExact.Apply(\"integer.literal\", 64, true, __zdo_index_1.ToString(), new object[]{});\n"
       "    continue;\n}\n"},
      {"kotlin runtime exact", "kotlin", false, exact,
       "for ((__zdo_index_1, v) in rIter(s).withIndex()) {\n"
       "    var k: Any? = rExact(\"integer.literal\", 64, true, __zdo_index_1.toString(), arrayOf())\n"
       "    continue;\n}\n"},
      {"kotlin unused value", "kotlin", true, [](EmissionGraph& e) { return IndexedLoop(e, "_", false); },
       "for ((__zdo_index_2, __zdo_unused_1) in s.withIndex()) {\n"
       "    var k = __zdo_index_2.toDouble()\n    continue;\n}\n"},
      {"nim runtime exact", "nim", false, exact,
       "for zdotindex1, zdos76 in rIter(zdos73):\n"
       "    var zdos6b = rExact(\"integer.literal\", 64, true, $zdotindex1, @[])\n    continue\n"},
      {"julia runtime", "julia", false, plain,
       "for (__zdo_index_1, v) in enumerate(r_iter(s))\n    k = Float64(__zdo_index_1 - 1)\n"
       "    continue\nend\n"},
      {"swift runtime exact", "swift", false, exact,
       "for (__zdo_index_1, v) in rIter(s).enumerated() {\n"
       "    var k: Any = rExact(\"integer.literal\", 64, true, String(__zdo_index_1), [])\n"
       "    continue;\n}\n"},
      {"go runtime exact", "go", false, exact,
       "for __zdo_index_1, v := range rIter(s) {\n"
       "    var k any = rExact(\"integer.literal\", 64, true, strconv.Itoa(__zdo_index_1), []any{})\n"
       "    continue;\n}\n"},
      // Zig's position counter beside the element is a usize, converted to
      // the index's type.
      {"zig native", "zig", true, plain,
       "for (s, 0..) |v, __zdo_index_1| {\n    var k: f64 = @floatFromInt(__zdo_index_1);\n    continue;\n}\n"},
      {"zig native exact", "zig", true, exact,
       "for (s, 0..) |v, __zdo_index_1| {\n    var k: i64 = @intCast(__zdo_index_1);\n    continue;\n}\n"},
      {"zig native unused value", "zig", true, unused,
       "for (s, 0..) |_, __zdo_index_1| {\n    var k: i64 = @intCast(__zdo_index_1);\n    continue;\n}\n"},
      {"zig refuses", "zig", false, plain,
       "ERROR: target zig has no lowering for the index of an iterable loop; refusing to leave it unassigned"},
  });
}

// Zig: a number constant alone would make a variable comptime, which a var
// cannot be, and a var the program never assigns again is refused; each
// name is typed, and const unless assigned again.
TEST(StatementEmission, ZigTypedDeclarations) {
  auto names = [](EmissionGraph& e) {
    // Each assignment stands for one rule. n is set once and becomes `const n: f64`, while i is
    // set again and becomes `var`. ok takes bool from its comparison and s takes the text type. m
    // copies n, which is typed already, so `const m = n` carries no type.
    return e.Block({e.Assign("n", e.Num("7")), e.Assign("i", e.Num("0")),
                    e.Assign("i", e.Bin("+", e.Id("i"), e.Num("1"))), e.Assign("ok", e.Bin(">", e.Id("n"), e.Num("3"))),
                    e.Assign("s", e.Str("a")), e.Assign("m", e.Id("n"))});
  };
  RunCases({
      {"zig native", "zig", true, names,
       "{\n    const n: f64 = 7.0;\n    var i: f64 = 0.0;\n    i = (i + 1.0);\n    const ok: bool = (n > 3.0);\n"
       "    const s: []const u8 = \"a\";\n    const m = n;\n}\n"},
  });
}

// C declares the sequence variable in front of the for, in the scope around it. Two loops in one
// block would therefore declare the same name twice if the number did not move on from 1 to 2.
TEST(StatementEmission, TwoCLoopsNumberTheirTemporaries) {
  EmissionGraph e;
  const int64_t block = e.Block({e.For("a", e.Id("s"), e.Block({})), e.For("b", e.Id("s"), e.Block({}))});
  targetGen g = Gen("c", true);
  // An Error converts to true when emission failed, so this line demands success before the text
  // is searched.
  ASSERT_FALSE(uastStatementCore(g, e.graph(), block));
  EXPECT_NE(g.b.find("double *__sequence_1 = s;"), std::string::npos);
  EXPECT_NE(g.b.find("double *__sequence_2 = s;"), std::string::npos);
}

// A name a nested body assigns and a later statement of the same sequence
// names again is declared once before that body, with a zero of its type (a
// number) in the native form and the null in the runtime form; a name used
// in one body only stays declared there, so a later body declares its own.
TEST(StatementEmission, NamesUsedAcrossBodiesAreDeclaredBeforeThem) {
  // while (c) { i = j }; while (d) { i = k }; and a variant printing x after
  // an if / else that assigns it.
  auto twoLoops = [](EmissionGraph& e) {
    // Both loop bodies assign i, and the second loop is the later statement that names it again.
    // One declaration therefore goes before the first loop and both bodies only store: native c
    // writes `double i = 0.0;` once, then `i = j;` and `i = k;`.
    int64_t first = e.Assign("i", e.Id("j"));
    int64_t second = e.Assign("i", e.Id("k"));
    // The kind is set on the assignments because j and k are bare names that carry no type here.
    // It is what gives the native declaration its 0.0.
    e.Common(first).Type.Kind = "float";
    e.Common(second).Type.Kind = "float";
    return e.Block({e.While(e.Id("c"), e.Block({first})), e.While(e.Id("d"), e.Block({second}))});
  };
  // The print after the if reads x, so x has to be declared in the scope around both branches.
  // Java writes `var x = 0.0;` first and then `x = 1.0;` and `x = 2.0;` without var; declared
  // inside the branches, x would be out of scope at the print.
  auto usedAfter = [](EmissionGraph& e) {
    int64_t yes = e.Assign("x", e.Num("1"));
    int64_t no = e.Assign("x", e.Num("2"));
    e.Common(yes).Type.Kind = "float";
    e.Common(no).Type.Kind = "float";
    return e.Block({e.If(e.Id("c"), e.Block({yes}), e.Block({no})), e.Call("print", {e.Id("x")})});
  };
  // Texts (truth values) in both branches, of no type the document gives:
  // read from the values assigned.
  auto textsAfter = [](EmissionGraph& e) {
    // Both branches store a text, so the declaration starts from an empty one, `x := ""` in go. In
    // c the variable is marked UAST_HELD and the branches store through uast_text_set with its
    // address, where the other targets use a plain assignment.
    return e.Block({e.If(e.Id("c"), e.Block({e.Assign("x", e.Str("big"))}), e.Block({e.Assign("x", e.Str("small"))})),
                    e.Call("print", {e.Id("x")})});
  };
  auto truthsAfter = [](EmissionGraph& e) {
    // One branch stores a literal and the other a comparison. Both count as truth values, so java
    // can declare x once as `false` ahead of the if.
    return e.Block({e.If(e.Id("c"), e.Block({e.Assign("x", e.Lit("boolean", "TRUE"))}),
                         e.Block({e.Assign("x", e.Bin("<", e.Id("a"), e.Num("2")))})),
                    e.Call("print", {e.Id("x")})});
  };
  // A text in one branch and a number in the other has no one type.
  auto mixedAfter = [](EmissionGraph& e) {
    return e.Block({e.If(e.Id("c"), e.Block({e.Assign("x", e.Str("big"))}), e.Block({e.Assign("x", e.Num("2"))})),
                    e.Call("print", {e.Id("x")})});
  };
  auto bodyOnly = [](EmissionGraph& e) {
    // The same shape as twoLoops, but with no kind set on the assignments. The kotlin row then
    // keeps one declaration in each body, `var t = j` and `var t = k`.
    return e.Block({e.While(e.Id("c"), e.Block({e.Assign("t", e.Id("j"))})),
                    e.While(e.Id("d"), e.Block({e.Assign("t", e.Id("k"))}))});
  };
  // The runtime form of go needs no type for its early declaration: it writes `var i any = nil`,
  // and nil is replaced by the first store. Python writes no declaration, because an assignment
  // binds the name by itself.
  RunCases({
      {"go loops", "go", true, twoLoops,
       "{\n    i := 0.0\n    for c {\n        i = j;\n    }\n    for d {\n        i = k;\n    }\n}\n"},
      {"rust loops", "rust", true, twoLoops,
       "{\n    let mut i = 0.0;\n    while (c.clone()) {\n        i = j.clone();\n    }\n    while (d.clone()) {\n"
       "        i = k.clone();\n    }\n}\n"},
      {"c loops", "c", true, twoLoops,
       "{\n    double i = 0.0;\n    while (c) {\n        i = j;\n    }\n    while (d) {\n        i = k;\n    }\n}\n"},
      {"go runtime loops", "go", false, twoLoops,
       "{\n    var i any = nil\n    for rTruth(c) {\n        i = j;\n    }\n    for rTruth(d) {\n        i = k;\n"
       "    }\n}\n"},
      {"python needs no declaration", "python", true, twoLoops, "while c:\n    i = j\nwhile d:\n    i = k\n"},
      {"java if and else", "java", true, usedAfter,
       "{\n    var x = 0.0;\n    if (c) {\n        x = 1.0;\n    }\n    else {\n        x = 2.0;\n    }\n"
       "    System.out.println(x);\n}\n"},
      {"go texts", "go", true, textsAfter,
       "{\n    x := \"\"\n    if (c) {\n        x = \"big\";\n    } else {\n        x = \"small\";\n    }\n"
       "    fmt.Println(x);\n}\n"},
      {"rust texts", "rust", true, textsAfter,
       "{\n    let mut x = \"\".to_string();\n    if (c.clone()) {\n        x = \"big\".to_string();\n    }\n"
       "    else {\n        x = \"small\".to_string();\n    }\n    println!(\"{}\", format!(\"{}\", x.clone()));\n}\n"},
      {"csharp texts", "csharp", true, textsAfter,
       "{\n    var x = \"\";\n    if (c) {\n        x = \"big\";\n    }\n    else {\n        x = \"small\";\n    }\n"
       "    Console.WriteLine(x);\n}\n"},
      {"c texts", "c", true, textsAfter,
       "{\n    UAST_HELD const char* x = \"\";\n    if (c) {\n        uast_text_set(&x, \"big\");\n    }\n    else {\n"
       "        uast_text_set(&x, \"small\");\n    }\n    printf(\"%s\\n\", x);\n}\n"},
      {"cpp texts", "cpp", true, textsAfter,
       "{\n    std::string x = \"\";\n    if (c) {\n        x = \"big\";\n    }\n    else {\n        x = \"small\";\n    }\n"
       "    uast_print(x);\n}\n"},
      {"java truth values", "java", true, truthsAfter,
       "{\n    var x = false;\n    if (c) {\n        x = true;\n    }\n    else {\n        x = (a < 2.0);\n    }\n"
       "    System.out.println(x);\n}\n"},
      {"go mixed", "go", true, mixedAfter,
       "{\n    if (c) {\n        x := \"big\"\n    } else {\n        x := 2.0\n    }\n    fmt.Println(x);\n}\n"},
      {"kotlin body-only names", "kotlin", true, bodyOnly,
       "run {\n    while (c) {\n        var t = j\n    }\n    while (d) {\n        var t = k\n    }\n}\n"},
  });
}

// A return without a value still hands one back in the runtime form, such as `r_null()` in c or
// `RValue.Null` in kotlin, while native c writes nothing at all. Literals, bare names and a
// function whose name is only blanks also give empty text as statements, and not an error.
TEST(StatementEmission, JumpsReturnsAndBlocks) {
  // A block takes the shape its target allows. Python has no block statement, so the lines stand
  // bare; julia uses begin and end. Kotlin needs `run`, because braces alone would be a lambda
  // that is never called.
  RunCases({
      {"break in c", "c", false, [](EmissionGraph& e) { return e.Node("break"); }, "break;\n"},
      {"break in python", "python", false, [](EmissionGraph& e) { return e.Node("break"); }, "break\n"},
      {"break in kotlin", "kotlin", false, [](EmissionGraph& e) { return e.Node("break"); }, "break\n"},
      {"continue in kotlin", "kotlin", false, [](EmissionGraph& e) { return e.Node("continue"); }, "continue;\n"},
      {"continue in nim", "nim", false, [](EmissionGraph& e) { return e.Node("continue"); }, "continue\n"},
      {"continue in r", "r", false, [](EmissionGraph& e) { return e.Node("continue"); }, "next\n"},
      {"return value", "go", false, [](EmissionGraph& e) { return e.Return(e.Id("x")); }, "return x;\n"},
      {"return value swift", "swift", false, [](EmissionGraph& e) { return e.Return(e.Id("x")); }, "return x\n"},
      {"return value r", "r", false, [](EmissionGraph& e) { return e.Return(e.Id("x")); }, "return(x)\n"},
      {"return nothing python", "python", false, [](EmissionGraph& e) { return e.Return(); }, "return None\n"},
      {"return nothing go", "go", false, [](EmissionGraph& e) { return e.Return(); }, "return nil;\n"},
      {"return nothing kotlin", "kotlin", false, [](EmissionGraph& e) { return e.Return(); }, "return RValue.Null\n"},
      {"return nothing native c", "c", true, [](EmissionGraph& e) { return e.Return(); }, ""},
      {"return nothing runtime c", "c", false, [](EmissionGraph& e) { return e.Return(); }, "return r_null();\n"},
      {"return nothing r", "r", false, [](EmissionGraph& e) { return e.Return(); }, "return(NULL)\n"},
      {"block with braces", "go", false, [](EmissionGraph& e) { return e.Block({e.Assign("x", e.Id("y"))}); },
       "{\n    var x any = y\n    _ = x\n}\n"},
      {"block in python", "python", false, [](EmissionGraph& e) { return e.Block({e.Assign("x", e.Id("y"))}); },
       "x = y\n"},
      {"block in julia", "julia", false, [](EmissionGraph& e) { return e.Block({e.Assign("x", e.Id("y"))}); },
       "begin\n    x = y\nend\n"},
      {"block in kotlin", "kotlin", false, [](EmissionGraph& e) { return e.Block({e.Assign("x", e.Id("y"))}); },
       "run {\n    var x: Any? = y\n}\n"},
      {"transparent block", "c", false,
       [](EmissionGraph& e) {
         int64_t id = e.Block({e.Assign("x", e.Id("y"))});
         // This value of the attribute drops the braces, so x is declared in the scope around the
         // block and later statements there can still name it.
         e.Common(id).Attributes["synthetic_scope"] = json::Value::String("transparent");
         return id;
       },
       "RValue x = y;\n"},
      {"deferred result block", "cpp", false,
       [](EmissionGraph& e) { return e.Block({e.Assign("__defer_result_1", e.Id("y"))}); },
       "auto __defer_result_1 = y;\n"},
      {"block failure leaves the brace open", "go", false, [](EmissionGraph& e) { return e.Block({e.Node("try")}); },
       "ERROR: universal node 1 kind \"try\" has no direct statement lowering"},
      {"literal statement", "go", false, [](EmissionGraph& e) { return e.Num("1"); }, ""},
      {"identifier statement", "go", false, [](EmissionGraph& e) { return e.Id("x"); }, ""},
      {"unnamed function", "go", false, [](EmissionGraph& e) { return e.Function("  ", {}, e.Block({})); }, ""},
      {"unknown kind", "go", false, [](EmissionGraph& e) { return e.Node("try"); },
       "ERROR: universal node 1 kind \"try\" has no direct statement lowering"},
  });
}

TEST(StatementEmission, ReturnInsideTheEntryWrapperWritesNothing) {
  EmissionGraph e;
  const int64_t id = e.Return();
  targetGen g = Gen("go", false);
  // The node is emitted alone here, so the flag stands in for the entry function around it. Go's
  // main returns no value, and the `return nil;` that the same node gives in the table above would
  // not compile there.
  g.entryWrapper = true;
  EXPECT_EQ(Write(g, e, id), "");
}

TEST(StatementEmission, BreakContexts) {
  // A break directly in a switch clause is implicit; in a loop inside the
  // clause it leaves the loop.
  EmissionGraph e;
  const int64_t direct = e.Node("break");
  const int64_t loop = e.While(e.Id("c"), e.Block({e.Node("break")}));
  targetGen g = Gen("cpp", false);
  // Puts the generator inside a switch clause. Clauses are written as branches of an if / else
  // chain, so a `break` written there would leave whatever loop surrounds the switch.
  g.breakContexts.push_back(breakContext{.clause = true});
  // This call has to write nothing for the next comparison to hold too, since Write returns
  // everything g has collected so far.
  EXPECT_EQ(Write(g, e, direct), "");
  // The while sets a context of its own on top of the clause's, so the same kind of node now
  // writes its `break;`.
  EXPECT_EQ(Write(g, e, loop), "while (r_truth(c)) {\n    break;\n}\n");
  // The loop has to remove the context it added. Only the clause entry pushed above may remain, or
  // later breaks would be judged by a loop that has already ended.
  EXPECT_EQ(g.breakContexts.size(), 1u);
}

// Covers the ways a value reaches a name or is dropped: a first store that declares, a later one
// that does not, a store through a target child, declarations, and expressions standing alone as
// statements. An assignment with an empty name keeps only the evaluation of its value,
// `Zdr.discard(v);` in java.
TEST(StatementEmission, AssignmentsAndExpressionStatements) {
  RunCases({
      // Go refuses a local it declares and never reads: it is read by
      // `_ =` once, where it is declared; a name read anywhere is not.
      {"go local never read", "go", true,
       [](EmissionGraph& e) { return e.Block({e.Assign("x", e.Id("a")), e.Assign("x", e.Id("b"))}); },
       "{\n    x := a\n    _ = x\n    x = b;\n}\n"},
      {"go local read later", "go", true,
       [](EmissionGraph& e) { return e.Block({e.Assign("x", e.Id("a")), e.Assign("y", e.Id("x"))}); },
       "{\n    x := a\n    y := x\n    _ = y\n}\n"},
      {"go local named only as a store's target", "go", true,
       [](EmissionGraph& e) {
         // The store has no name of its own and reaches x through its target child. Being named
         // there is not a reading of x, so go still needs `_ = x` after the declaration.
         int64_t store = e.Node("assign");
         e.Child(store, "value", e.Id("b"));
         e.Child(store, "target", e.Id("x"));
         // The store was made first but stands second in the block, and the text follows the
         // block.
         return e.Block({e.Assign("x", e.Id("a")), store});
       },
       "{\n    x := a\n    _ = x\n    x = b;\n}\n"},
      {"other targets keep an unread local as it is", "rust", true,
       [](EmissionGraph& e) { return e.Block({e.Assign("x", e.Id("a"))}); }, "{\n    let mut x = a.clone();\n}\n"},
      {"first and later assignment", "go", false,
       [](EmissionGraph& e) {
         // The two assignments share one block, so the second finds x declared and writes a plain
         // `x = b;`, without `var` and without a second `_ = x`.
         return e.Block({e.Assign("x", e.Id("a")), e.Assign("x", e.Id("b"))});
       },
       "{\n    var x any = a\n    _ = x\n    x = b;\n}\n"},
      {"expression child before value", "python", false,
       [](EmissionGraph& e) {
         // Both children are present, and "expression" wins although "value" was attached first:
         // the text is `x = w`, and v does not appear.
         int64_t id = e.Node("assign", "x");
         e.Child(id, "value", e.Id("v"));
         e.Child(id, "expression", e.Id("w"));
         return id;
       },
       "x = w\n"},
      {"unnamed assignment of a value", "java", false, [](EmissionGraph& e) { return e.Assign("", e.Id("v")); },
       "Zdr.discard(v);\n"},
      {"element store in native form", "go", true,
       [](EmissionGraph& e) {
         // No earlier statement declares x, yet go writes `=` and not `:=`: a store through a
         // target changes something that exists already and must not introduce a new name.
         int64_t id = e.Node("assign");
         e.Child(id, "value", e.Id("v"));
         int64_t target = e.Id("x");
         e.Child(id, "target", target);
         return id;
       },
       "x = v;\n"},
      {"element store in rust keeps the variable", "rust", true,
       [](EmissionGraph& e) {
         // Only the value is cloned. Cloning the target as well would store into a copy and leave
         // x as it was.
         int64_t id = e.Node("assign");
         e.Child(id, "value", e.Id("v"));
         e.Child(id, "target", e.Id("x"));
         return id;
       },
       "x = v.clone();\n"},
      {"element store in runtime form", "go", false,
       [](EmissionGraph& e) {
         // The same graph as the native go case above. In the runtime form it is refused with the
         // name of the variable, where writing `x = v;` would hide that the target has no such
         // store.
         int64_t id = e.Node("assign");
         e.Child(id, "value", e.Id("v"));
         e.Child(id, "target", e.Id("x"));
         return id;
       },
       "ERROR: assignment to x through a target: target go has no runtime form of it"},
      {"assignment without value", "go", false, [](EmissionGraph& e) { return e.Node("assign", "x"); },
       "ERROR: universal node 1 lacks required \"value\" child"},
      {"expression statement", "zig", false, [](EmissionGraph& e) { return e.Expr(e.Id("v")); }, "_ = v;\n"},
      // Zig refuses the runtime value a bare call gives if it is left unused.
      {"bare call statement", "zig", false, [](EmissionGraph& e) { return e.Call("abs", {e.Id("v")}); },
       "_ = rCall(\"numeric-unary\", \"abs\", &[_]RValue{v});\n"},
      {"operation statement standing for itself", "c", false,
       [](EmissionGraph& e) {
         // The operation has an operator but no operands, and it still gives a complete statement,
         // a runtime zero, and no error.
         return e.Node("operationexpr", "", [](universalOperationRecord& o) { o.Operator = "?"; });
       },
       "r_num((double)0);\n"},
      {"expression statement without child", "c", false, [](EmissionGraph& e) { return e.Node("expression"); },
       "ERROR: universal node 1 lacks a structured expression child"},
      {"operand call writes nothing", "go", false,
       [](EmissionGraph& e) {
         // Becoming an argument of g makes this call an operand. Its text belongs to the statement
         // that holds g, and writing it here too would call f twice.
         int64_t inner = e.Call("f", {});
         e.Call("g", {inner});
         return inner;
       },
       ""},
      {"variable declaration", "csharp", false,
       [](EmissionGraph& e) {
         // A variable declaration is an assign node marked as VariableDecl, and its value may come
         // from an "initializer" child. The two cases after this one show that python fills an
         // absent value with None, while an absent name is an error.
         int64_t id = e.Node("assign", "d", {}, "VariableDecl");
         e.Child(id, "initializer", e.Id("v"));
         return id;
       },
       "object d = v;\n"},
      {"declaration without value", "python", false,
       [](EmissionGraph& e) { return e.Node("assign", "d", {}, "VariableDecl"); }, "d = None\n"},
      {"declaration without name", "python", false,
       [](EmissionGraph& e) { return e.Node("assign", "", {}, "VariableDecl"); },
       "ERROR: variable declaration node 1 lacks a binding name"},
      {"declaration group", "julia", false,
       [](EmissionGraph& e) {
         // The second member is attached with the flag that marks it missing. That is enough to
         // refuse the whole group although the first member is complete, and node 1 in the error
         // is the group itself.
         int64_t id = e.Node("block", "", {}, "VariableDeclGroup");
         int64_t a = e.Node("assign", "a", {}, "VariableDecl");
         e.Child(a, "value", e.Num("1"));
         e.Child(id, "member", a);
         e.Child(id, "member", e.Num("2"), std::nullopt, "", true);
         return id;
       },
       "ERROR: declaration group node 1 has a missing child"},
      {"module members", "python", false,
       [](EmissionGraph& e) {
         // The members are attached in reverse. The text follows their ordinals, so `a = x` with 0
         // comes before `b = y` with 1.
         int64_t id = e.Node("module", "", {}, "ModuleDecl");
         e.Child(id, "member", e.Assign("b", e.Id("y")), 1);
         e.Child(id, "member", e.Assign("a", e.Id("x")), 0);
         return id;
       },
       "a = x\nb = y\n"},
  });
}

// A name listed in uastFunctions is a function of the program and is called directly. The zig case
// above shows the other path, where abs is not listed and goes through rCall.
TEST(StatementEmission, BareCallOfAProgramFunction) {
  EmissionGraph e;
  const int64_t call = e.Call("f", {e.Id("x")});
  targetGen g = Gen("python", false);
  // The entry's key is what leads to `f(x)`: 99 is the id of no node in this graph, and the call
  // is written by name all the same.
  g.uastFunctions["f"] = 99;
  EXPECT_EQ(Write(g, e, call), "f(x)\n");
}

// switch (s) { case 1: a; case 2, 3: b; default: c }
int64_t Switch(EmissionGraph& e, bool withCases = true, bool withDefault = true) {
  int64_t id = e.Node("switch");
  e.Child(id, "condition", e.Id("s"));
  // Hangs every clause under the role "case", the default as well, which is told apart by its
  // kind. EarlySwitch uses the role "default" for its own, so the tests cover both ways of
  // attaching one.
  auto clause = [&](const std::string& kind, const std::vector<std::string>& patterns, const std::string& body) {
    int64_t c = e.Node(kind);
    for (const std::string& p : patterns) e.Child(c, "pattern", e.Id(p));
    // Each body ends with a break directly in its clause. The expected texts of Switches show none
    // of them, because a branch of an if / else chain ends by itself.
    e.Child(c, "body", e.Block({e.Assign(body, e.Id("v")), e.Node("break")}));
    e.Child(id, "case", c);
  };
  if (withCases) {
    clause("switch_case", {"p"}, "a");
    // Two patterns share one body, and their tests are joined: `(__zdo_switch_1 == q) ||
    // (__zdo_switch_1 == r)`.
    clause("switch_case", {"q", "r"}, "b");
  }
  if (withDefault) clause("switch_default", {}, "c");
  return id;
}

// switch (s) { case p: if (c) { break }; a = v; break; default: b = v }
int64_t EarlySwitch(EmissionGraph& e) {
  int64_t id = e.Node("switch");
  e.Child(id, "condition", e.Id("s"));
  int64_t first = e.Node("switch_case");
  e.Child(first, "pattern", e.Id("p"));
  // The break inside the if has a statement after it in the clause, so it cannot be left out as a
  // trailing one can: without a jump, `a = v` would run even when c holds.
  e.Child(first, "body", e.Block({e.If(e.Id("c"), e.Block({e.Node("break")})), e.Assign("a", e.Id("v")), e.Node("break")}));
  e.Child(id, "case", first);
  int64_t other = e.Node("switch_default");
  // Has no break and runs to the end of the chain, so its branch gets no jump in the expected
  // texts.
  e.Child(other, "body", e.Block({e.Assign("b", e.Id("v"))}));
  e.Child(id, "default", other);
  return id;
}

// A clause left before its end leaves the whole switch, each target its own
// way; a trailing break of such a clause leaves it too.
TEST(StatementEmission, SwitchesLeftEarly) {
  // The selector takes number 1 and the exit label number 2. In go the label stands behind the
  // closing brace, since a goto may not bring a variable into scope on its way. Python has no
  // goto, so the switch becomes a `while True` whose last line is a break: the loop runs once, any
  // earlier break leaves it, and without that last line the default path would repeat forever.
  RunCases({
      {"cpp: a jump past the end", "cpp", true, EarlySwitch,
       "{\n    auto __zdo_switch_1 = s;\n    if ((__zdo_switch_1 == p)) {\n        if (c) {\n            goto __zdo_switch_exit_2;\n        }\n        auto a = v;\n        goto __zdo_switch_exit_2;\n    }\n    else {\n        auto b = v;\n    }\n}\n__zdo_switch_exit_2:;\n"},
      {"c: the label stands on an empty statement", "c", true, EarlySwitch,
       "{\n    double __zdo_switch_1 = s;\n    if ((__zdo_switch_1 == p)) {\n        if (c) {\n            goto __zdo_switch_exit_2;\n        }\n        double a = v;\n        goto __zdo_switch_exit_2;\n    }\n    else {\n        double b = v;\n    }\n}\n__zdo_switch_exit_2:;\n"},
      {"go: a jump past the end", "go", true, EarlySwitch,
       "{\n    __zdo_switch_1 := s\n    if ((__zdo_switch_1 == p)) {\n        if (c) {\n            goto __zdo_switch_exit_2\n        }\n        a := v\n        _ = a\n        goto __zdo_switch_exit_2\n    } else {\n        b := v\n        _ = b\n    }\n}\n__zdo_switch_exit_2:\n"},
      {"csharp runtime form", "csharp", false, EarlySwitch,
       "{\n    var __zdo_switch_1 = s;\n    if ((Zdr.Truth(Zdr.Call(\"relational\", \"__binary_==\", new object[]{__zdo_switch_1, p})))) {\n        if (Zdr.Truth(c)) {\n            goto __zdo_switch_exit_2;\n        }\n        object a = v;\n        goto __zdo_switch_exit_2;\n    }\n    else {\n        object b = v;\n    }\n}\n__zdo_switch_exit_2:;\n"},
      {"java: a labelled block", "java", true, EarlySwitch,
       "__zdo_switch_exit_2: {\n    var __zdo_switch_1 = s;\n    if ((__zdo_switch_1 == p)) {\n        if (c) {\n            break __zdo_switch_exit_2;\n        }\n        var a = v;\n        break __zdo_switch_exit_2;\n    }\n    else {\n        var b = v;\n    }\n}\n"},
      {"rust: a labelled block", "rust", true, EarlySwitch,
       "'__zdo_switch_exit_2: {\n    let mut __zdo_switch_1 = s.clone();\n    if ((__zdo_switch_1 == p.clone())) {\n        if (c.clone()) {\n            break '__zdo_switch_exit_2;\n        }\n        let mut a = v.clone();\n        break '__zdo_switch_exit_2;\n    }\n    else {\n        let mut b = v.clone();\n    }\n}\n"},
      {"nim: a named block", "nim", true, EarlySwitch,
       "block zdotswitch_exit2:\n    var zdotswitch1 = zdos73\n    if (zdotswitch1 == zdos70):\n        if zdos63:\n            break zdotswitch_exit2\n        var zdos61 = zdos76\n        break zdotswitch_exit2\n    else:\n        var zdos62 = zdos76\n"},
      {"kotlin: a labelled lambda", "kotlin", true, EarlySwitch,
       "run __zdo_switch_exit_2@{\n    var __zdo_switch_1 = s\n    if ((__zdo_switch_1 == p)) {\n        if (c) {\n            return@__zdo_switch_exit_2\n        }\n        var a = v\n        return@__zdo_switch_exit_2\n    }\n    else {\n        var b = v\n    }\n}\n"},
      {"python: a one-pass loop", "python", true, EarlySwitch,
       "while True:\n    __zdo_switch_1 = s\n    if (__zdo_switch_1 == p):\n        if c:\n            break\n        a = v\n        break\n    else:\n        b = v\n    break\n"},
  });
}

// The selector is evaluated once, into a temporary, and the clauses are tested against it in order
// as an if / else if chain. A switch that has only a default needs no test, so its body follows
// the temporary directly.
TEST(StatementEmission, Switches) {
  // Where a row expects an error, the ids follow the order of creation: the switch is 1, its
  // selector 2 and the first clause 3. That is why these builders make the clause before its
  // pattern and body.
  RunCases({
      {"cases and default", "cpp", true, [](EmissionGraph& e) { return Switch(e); },
       "{\n    auto __zdo_switch_1 = s;\n    if ((__zdo_switch_1 == p)) {\n        auto a = v;\n    }\n"
       "    else if ((__zdo_switch_1 == q) || (__zdo_switch_1 == r)) {\n        auto b = v;\n    }\n"
       "    else {\n        auto c = v;\n    }\n}\n"},
      {"cases and default, runtime form", "cpp", false, [](EmissionGraph& e) { return Switch(e); },
       "{\n    auto __zdo_switch_1 = s;\n    if ((r_truth(r_call(\"relational\", \"__binary_==\", {__zdo_switch_1, p})))) {\n        auto a = v;\n    }\n"
       "    else if ((r_truth(r_call(\"relational\", \"__binary_==\", {__zdo_switch_1, q}))) || (r_truth(r_call(\"relational\", \"__binary_==\", {__zdo_switch_1, r})))) {\n        auto b = v;\n    }\n"
       "    else {\n        auto c = v;\n    }\n}\n"},
      {"default only", "csharp", false, [](EmissionGraph& e) { return Switch(e, false, true); },
       "{\n    var __zdo_switch_1 = s;\n    object c = v;\n}\n"},
      {"cases only", "csharp", true, [](EmissionGraph& e) { return Switch(e, true, false); },
       "{\n    var __zdo_switch_1 = s;\n    if ((__zdo_switch_1 == p)) {\n        var a = v;\n    }\n"
       "    else if ((__zdo_switch_1 == q) || (__zdo_switch_1 == r)) {\n        var b = v;\n    }\n}\n"},
      {"cases only, runtime form", "csharp", false, [](EmissionGraph& e) { return Switch(e, true, false); },
       "{\n    var __zdo_switch_1 = s;\n    if ((Zdr.Truth(Zdr.Call(\"relational\", \"__binary_==\", new object[]{__zdo_switch_1, p})))) {\n        object a = v;\n    }\n"
       "    else if ((Zdr.Truth(Zdr.Call(\"relational\", \"__binary_==\", new object[]{__zdo_switch_1, q}))) || (Zdr.Truth(Zdr.Call(\"relational\", \"__binary_==\", new object[]{__zdo_switch_1, r})))) {\n        object b = v;\n    }\n}\n"},
      {"expressionless", "cpp", false,
       [](EmissionGraph& e) {
         int64_t id = Switch(e, true, false);
         // Turns each pattern into a condition of its own: the test becomes `r_truth(p)` and no
         // longer compares p with the selector. The temporary for the selector is still written,
         // though no test reads it.
         e.Common(id).Attributes["go_switch_expressionless"] = json::Value::Bool(true);
         return id;
       },
       "{\n    auto __zdo_switch_1 = s;\n    if ((r_truth(p))) {\n        auto a = v;\n    }\n"
       "    else if ((r_truth(q)) || (r_truth(r))) {\n        auto b = v;\n    }\n}\n"},
      {"expressionless, native", "cpp", true,
       [](EmissionGraph& e) {
         int64_t id = Switch(e, true, false);
         // The native form takes the patterns as conditions just as they are, `(q) || (r)`,
         // without r_truth around them.
         e.Common(id).Attributes["go_switch_expressionless"] = json::Value::Bool(true);
         return id;
       },
       "{\n    auto __zdo_switch_1 = s;\n    if ((p)) {\n        auto a = v;\n    }\n"
       "    else if ((q) || (r)) {\n        auto b = v;\n    }\n}\n"},
      {"type switch in csharp", "csharp", false,
       [](EmissionGraph& e) {
         int64_t id = e.Node("switch");
         // The patterns now name types. Shape becomes the test `is Shape`, while nil becomes a
         // comparison with null, because null is a value and not a type that `is` could name.
         e.Common(id).Attributes["go_type_switch"] = json::Value::Bool(true);
         e.Child(id, "condition", e.Id("s"));
         int64_t c = e.Node("switch_case");
         e.Child(c, "pattern", e.Id("nil"));
         e.Child(c, "pattern", e.Id("Shape"));
         e.Child(c, "body", e.Block({}));
         e.Child(id, "case", c);
         return id;
       },
       "{\n    var __zdo_switch_1 = s;\n    if ((__zdo_switch_1 == null) || (__zdo_switch_1 is Shape)) {\n    }\n}\n"},
      {"type switch in cpp", "cpp", false,
       [](EmissionGraph& e) {
         int64_t id = Switch(e);
         // The attribute alone makes the difference: the same graph without it is written in the
         // cpp rows above.
         e.Common(id).Attributes["go_type_switch"] = json::Value::Bool(true);
         return id;
       },
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: type switch has no native cpp type-test form"},
      {"swift target", "swift", false, [](EmissionGraph& e) { return Switch(e); },
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target swift has no native switch-pattern template"},
      {"go: else on the closing line", "go", true, [](EmissionGraph& e) { return Switch(e); }, "{\n    __zdo_switch_1 := s\n    if ((__zdo_switch_1 == p)) {\n        a := v\n        _ = a\n    } else if ((__zdo_switch_1 == q) || (__zdo_switch_1 == r)) {\n        b := v\n        _ = b\n    } else {\n        c := v\n        _ = c\n    }\n}\n"},
      {"rust runtime form: the temporary is read by every test", "rust", false,
       [](EmissionGraph& e) { return Switch(e, true, false); }, "{\n    let mut __zdo_switch_1 = s.clone();\n    if ((r_truth(&r_call(\"relational\", \"__binary_==\", vec![__zdo_switch_1.clone(), p.clone()])))) {\n        let mut a = v.clone();\n    }\n    else if ((r_truth(&r_call(\"relational\", \"__binary_==\", vec![__zdo_switch_1.clone(), q.clone()]))) || (r_truth(&r_call(\"relational\", \"__binary_==\", vec![__zdo_switch_1.clone(), r.clone()])))) {\n        let mut b = v.clone();\n    }\n}\n"},
      {"nim: keywords, no block", "nim", true, [](EmissionGraph& e) { return Switch(e); }, "var zdotswitch1 = zdos73\nif (zdotswitch1 == zdos70):\n    var zdos61 = zdos76\nelif (zdotswitch1 == zdos71) or (zdotswitch1 == zdos72):\n    var zdos62 = zdos76\nelse:\n    var zdos63 = zdos76\n"},
      {"kotlin without default: the chain ends in else", "kotlin", true,
       [](EmissionGraph& e) { return Switch(e, true, false); }, "var __zdo_switch_1 = s\nif ((__zdo_switch_1 == p)) {\n    var a = v\n}\nelse if ((__zdo_switch_1 == q) || (__zdo_switch_1 == r)) {\n    var b = v\n}\nelse {\n}\n"},
      {"select", "cpp", false,
       [](EmissionGraph& e) {
         int64_t id = Switch(e);
         // The attribute counts by being present: even with a null value it marks the switch as a
         // select, which is refused.
         e.Common(id).Attributes["go_select"] = json::Value::Null();
         return id;
       },
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: select requires channel-aware target lowering"},
      {"no selector", "cpp", false, [](EmissionGraph& e) { return e.Node("switch"); },
       "ERROR: switch node 1 lacks a structured selector"},
      {"every pattern missing", "cpp", false,
       [](EmissionGraph& e) {
         int64_t id = e.Node("switch");
         e.Child(id, "condition", e.Id("s"));
         int64_t c = e.Node("switch_case");
         // The pattern child exists but is flagged as missing. The error "has no present pattern"
         // keeps this apart from a clause with no pattern child, which is said to lack a
         // structured pattern.
         e.Child(c, "pattern", e.Id("p"), std::nullopt, "", true);
         e.Child(c, "body", e.Block({}));
         e.Child(id, "case", c);
         return id;
       },
       "ERROR: switch case node 3 has no present pattern"},
      {"clause without pattern", "cpp", false,
       [](EmissionGraph& e) {
         int64_t id = e.Node("switch");
         e.Child(id, "condition", e.Id("s"));
         // The clause has neither pattern nor body, and the pattern is what the error names, so
         // that check comes first.
         e.Child(id, "case", e.Node("switch_case"));
         return id;
       },
       "ERROR: switch case node 3 lacks a structured pattern"},
      {"clause without body", "cpp", false,
       [](EmissionGraph& e) {
         int64_t id = e.Node("switch");
         e.Child(id, "condition", e.Id("s"));
         int64_t c = e.Node("switch_case");
         e.Child(c, "pattern", e.Id("p"));
         // The clause is complete but for its body. An empty block would have been accepted, as
         // the type switch in csharp shows, so an absent body and an empty one are different
         // things.
         e.Child(id, "case", c);
         return id;
       },
       "ERROR: switch case node 3 lacks a structured body"},
      {"default without body", "cpp", false,
       [](EmissionGraph& e) {
         int64_t id = e.Node("switch");
         e.Child(id, "condition", e.Id("s"));
         // The kind is a plain "clause". The role "default" is what makes it the default, and the
         // error speaks of it as such.
         e.Child(id, "default", e.Node("clause"));
         return id;
       },
       "ERROR: switch default node 3 lacks a structured body"},
  });
}

TEST(StatementEmission, SwitchKeepsBreakContextsAndNumbersItsTemporaryLast) {
  EmissionGraph e;
  const int64_t id = Switch(e);
  targetGen g = Gen("cpp", false);
  // Uses up number 1, so the switch's temporary has to come out as 2. This shows that it draws on
  // the same numbering as other fresh names.
  g.freshName("x");
  // The call inside the assertion is the one that fills g, so the checks below depend on it. No
  // `break` may appear, as each clause ends in one that needs no text.
  ASSERT_EQ(Write(g, e, id).find("break"), std::string::npos);
  EXPECT_NE(g.b.find("auto __zdo_switch_2 = s;"), std::string::npos);
  // Every context the clauses added has to be gone again. One left behind would make a later break
  // in an enclosing loop vanish as if it stood in a clause.
  EXPECT_TRUE(g.breakContexts.empty());
}

TEST(StatementEmission, NestingBound) {
  // Tries the last depth that fits and the first that does not. With the bound at 1000, as the
  // error text gives it, 499 loops use 998 levels and leave room for the break, while 500 loops
  // use all 1000 and the break inside them goes beyond.
  for (int levels : {kMaxEmissionNesting / 2 - 1, kMaxEmissionNesting / 2}) {
    // Each loop counts two levels: the loop statement and its body block.
    EmissionGraph e;
    // Made first, so the innermost statement is node 1, the one at which the limit is reached.
    int64_t node = e.Node("break");
    // Builds from the inside out: each pass wraps what exists so far, and the last while made is
    // the root that is emitted.
    for (int i = 0; i < levels; ++i) node = e.While(e.Id("c"), e.Block({node}));
    targetGen g = Gen("python", false);
    Error err = uastStatementCore(g, e.graph(), node);
    if (levels < kMaxEmissionNesting / 2) {
      EXPECT_FALSE(err) << err.Text();
    } else {
      // Fatal, so that the text below is read only from an error that is really there.
      ASSERT_TRUE(err);
      EXPECT_EQ(err.Text(), "target text nesting deeper than 1000 levels at node 1");
    }
  }
}

}  // namespace
}  // namespace qm
