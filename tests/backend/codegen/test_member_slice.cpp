// Member access, slices, pointers and the runtime fallback. The C++ stepped
// slice is compiled and run with g++ where it is installed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "backend/codegen/native/member_slice.h"
#include "codegen_graph.h"
#include "prelude_run.h"

namespace qm {
namespace {

// Writes member accesses, slices, pointer operations and runtime fallback calls as target text,
// and compares each with an exact string or refusal message. Most tests build a small node graph,
// pass the root's id to a writer along with a generator state that names the target, and flatten
// text or error into one string for comparison. The state starts in native direct mode, where a
// construct without a native form is refused; the fallback test turns that off to get runtime
// calls. The state also carries the counter for temporary names, so tests that depend on numbering
// start from a fresh one. One fixture goes further and compiles and runs the generated C++ slices.
targetGen Gen(const std::string& target) {
  targetGen g;
  g.target = target;
  g.nativeDirect = true;
  return g;
}

TEST(CppSteppedSlice, TextAndFreshNames) {
  targetGen g = Gen("cpp");
  // The two flags say whether a bound was given. Here the end is empty and its flag false, so the
  // writer must supply a default.
  const std::string text = uastCppSteppedSlice(g, "xs", "1", "", "2", true, false);
  // The source expression is bound to a variable first, so it is evaluated once however often the
  // loop reads it. The result starts as a copy that is then cleared, which gives it the source's
  // container type without the writer having to name that type.
  EXPECT_TRUE(text.starts_with("([&]() { auto __zdo_slice_source_1 = (xs); auto __zdo_slice_result_2 = "
                               "__zdo_slice_source_1; __zdo_slice_result_2.clear(); "))
      << text;
  EXPECT_NE(text.find("throw std::invalid_argument(\"slice step cannot be zero\")"), std::string::npos);
  // A missing end depends on the sign of the step, known only when the generated code runs: the
  // length for a forward walk, -1 for a backward one, meaning one place before the first element.
  // A negative bound that was given counts from the back, so it has the length added.
  EXPECT_NE(text.find("long long __zdo_slice_start_5 = static_cast<long long>(1); long long __zdo_slice_end_6 = "
                      "(__zdo_slice_step_4 > 0 ? __zdo_slice_length_3 : -1); "
                      "if (__zdo_slice_start_5 < 0) __zdo_slice_start_5 += __zdo_slice_length_3; if ("),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("return __zdo_slice_result_2; }())")) << text;
  // One number for each temporary: source, result, length, step, start, end and index.
  EXPECT_EQ(g.temp, 7);
  for (const char* hint : {"slice_source", "slice_result", "slice_length", "slice_step", "slice_start", "slice_end",
                           "slice_index"}) {
    // Every name must be recorded exactly once, since a second entry would mean that a temporary
    // was generated twice. The search is for a substring because the full key also holds more than
    // the hint.
    EXPECT_EQ(std::count_if(g.generatedAt.begin(), g.generatedAt.end(),
                            [&](const auto& e) { return e.first.find(hint) != std::string::npos; }),
              1)
        << hint;
  }
}

// Supplies dir_, the scratch directory in which the program is written, built and run.
class SteppedSliceRun : public testutil::ScratchDirTest {};

TEST_F(SteppedSliceRun, WalksAndRefusesAZeroStep) {
  const std::string gxx = testutil::FindTool("g++");
  if (gxx.empty()) GTEST_SKIP() << "g++ not installed; stepped slice not compiled";
  struct Case {
    std::string label, start, end, step;
    bool hasStart, hasEnd;
  };
  // The source holds 0 to 6, so its length is 7 and the end is exclusive. "bounded" visits 1 and
  // 4, as 7 is past 5. "negative-bounds" turns -4 and -1 into 3 and 6. "clamped" turns -100 into
  // -93 and then 0, and 100 into 7, giving 0 and 4. "backwards" relies on the default end of -1
  // staying as it is: with the length added it would be 6, equal to the start, and nothing would
  // be visited.
  const std::vector<Case> cases = {
      {"every-second", "", "", "2", false, false},
      {"from-one", "1", "", "2", true, false},
      {"bounded", "1", "5", "3", true, true},
      {"backwards", "", "", "-1", false, false},
      {"backwards-from", "4", "0", "-2", true, true},
      {"negative-bounds", "-4", "-1", "1", true, true},
      {"clamped", "-100", "100", "4", true, true},
      {"empty", "5", "1", "1", true, true},
  };
  // Each element equals its own index, so the printed values show directly which positions were
  // visited. The label and the values are separated by a tab.
  std::string program =
      "#include <iostream>\n#include <stdexcept>\n#include <vector>\n"
      "static void show(const char* label, const std::vector<double>& v) {\n"
      "    std::cout << label << '\\t';\n"
      "    for (size_t i = 0; i < v.size(); ++i) std::cout << (i ? \",\" : \"\") << v[i];\n"
      "    std::cout << '\\n';\n}\n"
      "int main() {\n    std::vector<double> xs{0, 1, 2, 3, 4, 5, 6};\n    long long zero = 0;\n";
  for (const Case& c : cases) {
    // A fresh state restarts the numbering at 1 for every slice. The repeated names do not clash
    // in the one program, because each slice is wrapped in its own lambda.
    targetGen g = Gen("cpp");
    program += "    show(\"" + c.label + "\", " +
               uastCppSteppedSlice(g, "xs", c.start, c.end, c.step, c.hasStart, c.hasEnd) + ");\n";
  }
  targetGen g = Gen("cpp");
  // The step is the program's variable zero, so the check is made when the program runs, and the
  // message of the caught exception is printed like any other result.
  program += "    try { show(\"zero\", " + uastCppSteppedSlice(g, "xs", "", "", "zero", false, false) +
             "); } catch (const std::invalid_argument& e) { std::cout << \"zero\\t\" << e.what() << '\\n'; }\n}\n";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the compiler reads the file.
  std::ofstream(dir_ / "slice.cpp") << program;
  const ProcessOutcome built = testutil::RunIn(dir_, gxx, {"-std=c++17", "-o", "slice", "slice.cpp"});
  // All slices share one source file, so a single bad one fails the build; the compiler output and
  // the whole program are printed to help find it.
  ASSERT_TRUE(built.success()) << built.output << "\n" << program;
  const ProcessOutcome run = testutil::RunIn(dir_, (dir_ / "slice").string(), {});
  ASSERT_TRUE(run.success()) << run.output;
  testutil::ExpectLabels(run.output, std::vector<testutil::Expect>{
                                         {"every-second", "0,2,4,6"},
                                         {"from-one", "1,3,5"},
                                         {"bounded", "1,4"},
                                         {"backwards", "6,5,4,3,2,1,0"},
                                         {"backwards-from", "4,2"},
                                         {"negative-bounds", "3,4,5"},
                                         {"clamped", "0,4"},
                                         {"empty", ""},
                                         {"zero", "slice step cannot be zero"},
                                     });
}


// ---- writers over hand-built graphs (children written by the expression writer) ----

std::string Out(const Result<std::string>& r) { return r.ok() ? *r : "ERROR: " + r.error().Text(); }

TEST(MemberExpression, Forms) {
  QM_REQUIRE_WRITERS();
  struct Case {
    std::string name, target;
    std::function<int64_t(testgen::Graph&)> build;
    std::string want;
  };
  // The member name can come from the node's own name, its operation text or an identifier child,
  // and surrounding spaces are trimmed from the first two. The base is accepted under several
  // roles, among them "base", "receiver" and "object". Where a node is refused, the message
  // carries its id, which is 1 for the first node of a graph.
  const std::vector<Case> cases = {
      {"name field", "go",
       [](testgen::Graph& g) {
         const int64_t m = g.Node("member", " field ", {}, "MemberAccessExpr");
         g.Child(m, "base", g.Id("obj"));
         return m;
       },
       "obj.field"},
      {"operation text", "python",
       [](testgen::Graph& g) {
         const int64_t m = g.Node("member", "", [](universalDecodedCommon& c) { c.Operation.Text = " size "; },
                                  "MemberAccessExpr");
         g.Child(m, "receiver", g.Id("obj"));
         return m;
       },
       "obj.size"},
      {"member child", "go",
       [](testgen::Graph& g) {
         const int64_t m = g.Node("member", "", {}, "MemberAccessExpr");
         g.Child(m, "object", g.Id("obj"));
         g.Child(m, "property", g.Id("len"));
         return m;
       },
       "obj.len"},
      {"csharp quotes the member", "csharp",
       [](testgen::Graph& g) {
         // The dot is part of the name. Because csharp passes the member as a quoted string, it
         // stays one name and does not turn into two accesses.
         const int64_t m = g.Node("member", "my.field", {}, "MemberAccessExpr");
         g.Child(m, "base", g.Id("obj"));
         return m;
       },
       "Zdr.Member(obj, \"my.field\")"},
      {"first child stands in for the member", "go",
       [](testgen::Graph& g) {
         const int64_t m = g.Node("member", "", {}, "MemberAccessExpr");
         // With no name and no separate member child, the only child serves as both base and
         // member, hence obj.obj.
         g.Child(m, "value", g.Id("obj"));
         return m;
       },
       "obj.obj"},
      {"no children", "go",
       [](testgen::Graph& g) { return g.Node("member", "f", {}, "MemberAccessExpr"); },
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: member node 1 lacks a structured base"},
      {"member child not an identifier", "go",
       [](testgen::Graph& g) {
         const int64_t m = g.Node("member", "", {}, "MemberAccessExpr");
         // The number is accepted as a base, but standing in for the member it fails, because a
         // member must be an identifier.
         g.Child(m, "base", g.Num("1"));
         return m;
       },
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: member node 1 has no structured identifier member"},
  };
  for (const Case& c : cases) {
    testgen::Graph g;
    const int64_t id = c.build(g);
    targetGen gen = Gen(c.target);
    EXPECT_EQ(Out(uastMemberExpression(gen, g.graph(), id)), c.want) << c.name;
  }
}

// A slice node over base "xs" with the given parts; a part "" is absent;
// `positional` puts start and end under "argument" instead.
int64_t Slice(testgen::Graph& g, const std::string& start, const std::string& end, const std::string& step,
              bool positional = false) {
  const int64_t s = g.Node("slice", "", {}, "SliceExpr");
  g.Child(s, "value", g.Id("xs"));
  if (positional) {
    if (!start.empty()) g.Child(s, "argument", g.Lit("integer", start));
    if (!end.empty()) g.Child(s, "argument", g.Lit("integer", end));
  } else {
    if (!start.empty()) g.Child(s, "start", g.Lit("integer", start));
    // The start is filed under "start" but the end under "high", so the expected texts also show
    // that the writer reads the end from that role.
    if (!end.empty()) g.Child(s, "high", g.Lit("integer", end));
  }
  if (!step.empty()) g.Child(s, "step", g.Lit("integer", step));
  return s;
}

TEST(SliceExpression, FormsOverTheTargets) {
  QM_REQUIRE_WRITERS();
  struct Case {
    std::string target, start, end, step, want;
  };
  // Targets differ in which bounds may be left out: go and python leave the place empty, zig
  // writes 0 for a missing start, and nim, swift and kotlin refuse. Julia puts the step in the
  // middle, so 1 to 9 by 2 reads 1:2:9. Zig casts its bounds because its numbers are written as
  // floats while slice bounds must be usize. Csharp writes null for a missing bound and adds a
  // flag for each, start first, with the step last. The cpp target refuses a plain slice yet has a
  // stepped form, checked after the loop.
  const std::vector<Case> cases = {
      {"python", "", "", "2", "xs[::2]"},
      {"python", "1", "4", "2", "xs[1:4:2]"},
      {"go", "1", "", "", "xs[1:]"},
      {"go", "", "3", "", "xs[:3]"},
      {"zig", "1", "3", "", "xs[@as(usize, @intFromFloat(1.0))..@as(usize, @intFromFloat(3.0))]"},
      {"zig", "", "3", "", "xs[0..@as(usize, @intFromFloat(3.0))]"},
      {"julia", "1", "3", "", "xs[1:3]"},
      {"julia", "1", "9", "2", "xs[1:2:9]"},
      {"rust", "1", "3", "", "&xs.clone()[1..3]"},  // identifiers are cloned in rust
      {"rust", "1", "9", "2", "xs.clone()[1..9].iter().step_by(2 as usize).copied().collect::<Vec<_>>()"},
      {"r", "1", "9", "2", "xs[seq(1, 9, by=2)]"},
      {"nim", "1", "3", "", "zdos7873[1 ..< 3]"},  // nim names are hex-spelled
      {"swift", "1", "3", "", "xs[1..<3]"},
      {"kotlin", "1", "3", "", "xs.slice(1 until 3)"},
      {"nim", "1", "", "", "ERROR: DIRECT_NATIVE_UNAVAILABLE: target nim requires explicit slice bounds"},
      {"swift", "", "3", "", "ERROR: DIRECT_NATIVE_UNAVAILABLE: target swift requires explicit slice bounds"},
      {"kotlin", "1", "", "", "ERROR: DIRECT_NATIVE_UNAVAILABLE: target kotlin requires explicit slice bounds"},
      {"csharp", "1", "", "", "Zdr.Slice(xs, 1, null, true, false, null)"},
      {"csharp", "", "3", "2", "Zdr.Slice(xs, null, 3, false, true, 2)"},
      {"r", "1", "3", "", "ERROR: DIRECT_NATIVE_UNAVAILABLE: target r requires a slice representation adapter"},
      {"c", "1", "3", "", "ERROR: DIRECT_NATIVE_UNAVAILABLE: target c requires a slice representation adapter"},
      {"cpp", "1", "3", "", "ERROR: DIRECT_NATIVE_UNAVAILABLE: target cpp requires a slice representation adapter"},
      {"java", "1", "3", "", "ERROR: DIRECT_NATIVE_UNAVAILABLE: target java requires a slice representation adapter"},
      {"java", "1", "3", "2",
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target java requires a stepped-slice representation adapter"},
      {"go", "1", "3", "2", "ERROR: DIRECT_NATIVE_UNAVAILABLE: target go requires a stepped-slice representation adapter"},
  };
  for (const Case& c : cases) {
    testgen::Graph g;
    const int64_t s = Slice(g, c.start, c.end, c.step);
    targetGen gen = Gen(c.target);
    EXPECT_EQ(Out(uastSliceExpression(gen, g.graph(), s)), c.want) << c.target << " " << c.start << ":" << c.end
                                                                    << ":" << c.step;
  }
  // C++ takes its stepped form.
  testgen::Graph g;
  targetGen cpp = Gen("cpp");
  // The opening matches the text of the direct call to uastCppSteppedSlice, with the base now read
  // from the graph.
  const std::string text = Out(uastSliceExpression(cpp, g.graph(), Slice(g, "", "", "2")));
  EXPECT_TRUE(text.starts_with("([&]() { auto __zdo_slice_source_1 = (xs);")) << text;
}

TEST(SliceExpression, PositionalBounds) {
  QM_REQUIRE_WRITERS();
  struct Case {
    std::string name, start, end;
    bool missingFirst;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"two arguments", "2", "5", false, "xs[2:5]"},
      {"one argument: the end stays open", "2", "", false, "xs[2:]"},
      {"a missing first argument leaves the start open", "2", "5", true, "xs[:5]"},
  };
  for (const Case& c : cases) {
    testgen::Graph g;
    const int64_t s = g.Node("slice", "", {}, "SliceExpr");
    g.Child(s, "value", g.Id("xs"));
    // A missing first argument still has its edge, with the flag set, and still takes up the first
    // position. The literal 2 it carries is ignored and 5 remains the end, giving xs[:5]; if the
    // edge were skipped in the count, 5 would become the start.
    g.Child(s, "argument", g.Lit("integer", c.start), -1, "", c.missingFirst);
    if (!c.end.empty()) g.Child(s, "argument", g.Lit("integer", c.end));
    targetGen gen = Gen("go");
    EXPECT_EQ(Out(uastSliceExpression(gen, g.graph(), s)), c.want) << c.name;
  }
  testgen::Graph g;
  // With no children at all the slice is refused for its base, before any bound matters.
  const int64_t s = g.Node("slice", "", {}, "SliceExpr");
  targetGen gen = Gen("go");
  EXPECT_EQ(Out(uastSliceExpression(gen, g.graph(), s)),
            "ERROR: DIRECT_NATIVE_UNAVAILABLE: slice node 1 lacks a structured base");
}

TEST(PointerExpression, Forms) {
  QM_REQUIRE_WRITERS();
  struct Row {
    std::string target, address, deref;
  };
  const std::vector<Row> rows = {
      {"c", "(&p)", "(*p)"}, {"cpp", "(&p)", "(*p)"}, {"go", "(&p)", "(*p)"}, {"rust", "(&p.clone())", "(*p.clone())"},
      {"zig", "(&p)", "(*p)"}, {"csharp", "Zdr.Address(p)", "Zdr.Deref(p)"},
  };
  for (const Row& r : rows) {
    testgen::Graph g;
    // One node serves both checks below. Its kind stays AddressOf while the last argument selects
    // address or dereference, so that flag decides the form and not the node's kind.
    const int64_t n = g.Node("unary", "", {}, "AddressOf");
    g.Child(n, "operand", g.Id("p"));
    targetGen gen = Gen(r.target);
    // The outer parentheses keep the operator bound to its operand when the text is placed in a
    // larger expression: (*p).x and *p.x differ in C.
    EXPECT_EQ(Out(uastPointerExpression(gen, g.graph(), n, true)), r.address) << r.target;
    EXPECT_EQ(Out(uastPointerExpression(gen, g.graph(), n, false)), r.deref) << r.target;
  }
  for (const char* t : {"python", "java", "kotlin", "swift", "julia", "nim", "r"}) {
    testgen::Graph g;
    const int64_t n = g.Node("unary", "", {}, "Deref");
    g.Child(n, "value", g.Id("p"));
    targetGen gen = Gen(t);
    EXPECT_EQ(Out(uastPointerExpression(gen, g.graph(), n, false)),
              std::string("ERROR: DIRECT_NATIVE_UNAVAILABLE: target ") + t + " lacks a native pointer form");
  }
  testgen::Graph g;
  // The target c does have a pointer form, so this refusal can only come from the absent operand.
  const int64_t bare = g.Node("unary", "", {}, "Deref");
  targetGen gen = Gen("c");
  EXPECT_EQ(Out(uastPointerExpression(gen, g.graph(), bare, false)),
            "ERROR: DIRECT_NATIVE_UNAVAILABLE: pointer node 1 lacks a structured operand");
}

TEST(FallbackExpression, RuntimeCallOverOperandsByNodeId) {
  QM_REQUIRE_WRITERS();
  testgen::Graph g;
  const int64_t late = g.Id("late");    // 1
  const int64_t body = g.Id("ignored");  // 2
  const int64_t f = g.Node("weird", "", [](universalDecodedCommon& c) { c.Operation.Operator = "op.weird"; },
                           "WeirdExpr");  // 3
  const int64_t early = g.Id("early");   // 4
  // The ordinals are set against the ids on purpose: late has the lower id but ordinal 1, and
  // early the higher id but ordinal 0. Sorting by ordinal would swap the two arguments.
  g.Child(f, "argument", late, 1);
  g.Child(f, "argument", early, 0);
  g.Child(f, "body", body);
  g.Child(f, "statement", g.Id("also_ignored"));
  targetGen python = Gen("python");
  python.nativeDirect = false;
  // Ids ascending: 1 before 4, whatever the ordinals; body and statement left out.
  EXPECT_EQ(Out(uastFallbackExpression(python, g.graph(), f)), "r_call(\"runtime\", \"op.weird\", [late, early])");
  // The same node in native direct mode is refused instead of becoming a runtime call, and the
  // message gives its kind and id.
  targetGen native = Gen("python");
  EXPECT_EQ(Out(uastFallbackExpression(native, g.graph(), f)),
            "ERROR: DIRECT_NATIVE_UNAVAILABLE: unsupported UAST node WeirdExpr/3");
  // An unknown id is reported as an error even when runtime calls are allowed.
  EXPECT_EQ(Out(uastFallbackExpression(python, g.graph(), 99)), "ERROR: missing fallback UAST node 99");

  // The operation name: the node's name, else its operator, else "uast." and its kind.
  testgen::Graph named;
  // This node has both a name and an operator, so the expected "do_it" shows that the name wins;
  // the next has neither and falls back to its kind, "uast.thing".
  const int64_t n1 = named.Node("thing", "do_it", [](universalDecodedCommon& c) { c.Operation.Operator = "x"; });
  const int64_t n2 = named.Node("thing");
  targetGen go = Gen("go");
  go.nativeDirect = false;
  EXPECT_EQ(Out(uastFallbackExpression(go, named.graph(), n1)), "rCall(\"runtime\", \"do_it\", []any{})");
  EXPECT_EQ(Out(uastFallbackExpression(go, named.graph(), n2)), "rCall(\"runtime\", \"uast.thing\", []any{})");

  // As a statement: one line in the runtime statement form.
  ASSERT_FALSE(uastFallbackStatement(go, named.graph(), n1));
  // The call is assigned to Go's blank identifier, which discards its value and makes the line a
  // complete statement.
  EXPECT_EQ(go.b, "_ = any(rCall(\"runtime\", \"do_it\", []any{}));\n");

  // A construct the frontend could not read has no runtime operation: a
  // runtime call by its name would drop the statement without a word.
  testgen::Graph unread;
  const int64_t u = unread.Node("expression", "",
                                [](universalDecodedCommon& c) { c.Operation.Operator = "unsupported.expression.operand"; });
  targetGen runtime = Gen("go");
  // Runtime calls are allowed here, so the refusal that follows comes from the operator and not
  // from the mode.
  runtime.nativeDirect = false;
  EXPECT_EQ(Out(uastFallbackExpression(runtime, unread.graph(), u)),
            "ERROR: untranslated node 1 (unsupported.expression.operand)");
  Error refused = uastFallbackStatement(runtime, unread.graph(), u);
  ASSERT_TRUE(refused);
  // The refusal must leave no partial statement behind.
  EXPECT_EQ(runtime.b, "");
}

TEST(TransparentExpression, OnlyAPlainWrapperOfOneChild) {
  QM_REQUIRE_WRITERS();
  testgen::Graph g;
  // The one case that passes: no operator, no semantic operation and a single present child, whose
  // text is returned as it is. Each node below breaks one of these conditions, and unwrapping it
  // would lose an operation or an operand.
  const int64_t plain = g.Node("expression");
  g.Child(plain, "value", g.Id("x"));
  const int64_t withOperator = g.Node("expression", "", [](universalDecodedCommon& c) { c.Operation.Operator = "+"; });
  g.Child(withOperator, "value", g.Id("x"));
  const int64_t two = g.Node("expression");
  g.Child(two, "left", g.Id("a"));
  g.Child(two, "right", g.Id("b"));
  const int64_t missing = g.Node("expression");
  // The last argument marks the edge as missing, so although the node has one edge it has no
  // usable child.
  g.Child(missing, "value", g.Id("m"), -1, "", true);
  // The operation is recorded only under the semantics and the operator stays unset, so checking
  // the operator alone would let this node through.
  const int64_t semantic = g.Node("expression", "", [](universalDecodedCommon& c) { c.Operation.Semantics.Operation = "add"; });
  g.Child(semantic, "value", g.Id("x"));
  targetGen gen = Gen("go");
  // Folds three outcomes into one string: an error, a success with no value, which means the
  // writer declined the node, and the text itself. Declining is not an error, so the two need
  // different marks.
  auto handled = [&](int64_t id) {
    auto r = uastTransparentExpression(gen, g.graph(), id);
    if (!r.ok()) return "ERROR: " + r.error().Text();
    return r->has_value() ? **r : std::string("<not handled>");
  };
  EXPECT_EQ(handled(plain), "x");
  EXPECT_EQ(handled(withOperator), "<not handled>");
  EXPECT_EQ(handled(two), "<not handled>");
  EXPECT_EQ(handled(missing), "<not handled>");
  EXPECT_EQ(handled(semantic), "<not handled>");
}

}  // namespace
}  // namespace qm
