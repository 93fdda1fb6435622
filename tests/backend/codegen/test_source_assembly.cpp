// Target source assembly: the entry wrappers and top-level forms of every
// target, the native prefixes, the choice between prefix and prelude, the
// refusal of runtime use in native text, the entry binding, and (where g++
// is installed) that the native C++ prefix compiles and prints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backend/codegen/runtime/preludes.h"
#include "backend/codegen/assembly/source_assembly.h"
#include "emission_graph.h"
#include "prelude_run.h"

namespace qm {
namespace {

using testgen::EmissionGraph;

std::string Generate(const EmissionGraph& e, const std::string& target, bool native, std::vector<bool> hybrid = {}) {
  Result<std::string> r = generateTargetFromUniversalMode("eager_left_to_right", target, e.graph(), native, hybrid);
  return r.ok() ? *r : "ERROR: " + r.error().Text();
}

TEST(SourceAssembly, EmptyProgramPerTarget) {
  struct Row {
    std::string target, want;
  };
  const std::string goPrefix = "package main\n\n";
  for (const Row& r : std::vector<Row>{
           {"go", goPrefix + "\nfunc main() {\n}\n"},
           {"c",
            "#include <stdio.h>\n#include <stdbool.h>\n#include <math.h>\n\n\nint main(void) {\n    return 0;\n}\n"},
           {"zig", "const std = @import(\"std\");\n\n\npub fn main() !void {\n}\n"},
           {"rust", "\nfn main() {\n}\n"},
           {"java",
            "import java.util.Arrays;\n\n\npublic class Main { public static void main(String[] args) {\n} }\n"},
           {"csharp", "using System;\nusing System.Linq;\n\n\nclass Program { static void Main() {\n} }\n"},
           {"kotlin", "\nfun main() {\n}\n"},
           {"python", "\n"},
           {"r", "\n"},
           {"nim", "\n"},
           {"julia", "\n"},
           {"swift", "\n"},
       }) {
    EmissionGraph e;
    e.Program({});
    EXPECT_EQ(Generate(e, r.target, true), r.want) << r.target;
    EXPECT_EQ(Generate(e, r.target, false), r.want) << r.target << " in runtime form";
  }
}

TEST(SourceAssembly, CppPrefixHasNoRuntimeMarker) {
  EmissionGraph e;
  e.Program({});
  const std::string text = Generate(e, "cpp", true);
  EXPECT_TRUE(
      text.starts_with("#include <iostream>\n#include <functional>\n#include <vector>\n#include <any>\n"
                       "#include <sstream>\n#include <string>\n#include <iomanip>\n#include <cctype>\n"
                       "#include <typeinfo>\n#include <cmath>\n#include <stdexcept>\n#include <cstdint>\n"
                       "#include <cstdio>\n\ntemplate"))
      << text;
  EXPECT_TRUE(text.ends_with("\n\n\nint main() {\n    return 0;\n}\n")) << text;
  EXPECT_EQ(nativeRuntimeMarker(text, {}), "");
}

TEST(SourceAssembly, PythonRootReturnWrapsMain) {
  EmissionGraph e;
  e.Program({e.Assign("x", e.Id("y")), e.Return()});
  EXPECT_TRUE(graphHasRootReturn(&e.graph()));
  EXPECT_EQ(Generate(e, "python", false), "\ndef main():\n    x = y\n    return None\nmain()\n");
  EmissionGraph plain;
  plain.Program({plain.Assign("x", plain.Id("y"))});
  EXPECT_FALSE(graphHasRootReturn(&plain.graph()));
  EXPECT_EQ(Generate(plain, "python", false), "\nx = y\n");
  EXPECT_FALSE(graphHasRootReturn(nullptr));
}

TEST(SourceAssembly, RootReturnInsideTheWrapper) {
  EmissionGraph e;
  e.Program({e.Node("ReturnStmt")});
  EXPECT_TRUE(graphHasRootReturn(&e.graph()) == false);  // the kind is compared as "return" only
  EmissionGraph c;
  c.Program({c.Return()});
  EXPECT_TRUE(Generate(c, "c", true).ends_with("int main(void) {\n    return 0;\n}\n"));
  EXPECT_TRUE(Generate(c, "go", false).ends_with("func main() {\n}\n"));
}

TEST(SourceAssembly, RuntimeUseDecidesTheHead) {
  // Runtime form without runtime artifacts still gets the native prefix.
  EmissionGraph plain;
  plain.Program({plain.Assign("x", plain.Id("y"))});
  // (Go refuses a local that is never read: the form reads it once.)
  EXPECT_EQ(Generate(plain, "go", false), "package main\n\n\nfunc main() {\n    var x any = y\n    _ = x\n}\n");
  // Runtime form with an artifact gets the prelude.
  EmissionGraph tainted;
  tainted.Program({tainted.Assign("x", tainted.Num("2"))});
  EXPECT_EQ(Generate(tainted, "c", false),
            targetPreludeExisting("c") + "\n\nint main(void) {\n    RValue x = r_num((double)2);\n    return 0;\n}\n");
  // The same in the native form is refused, naming every artifact once.
  EmissionGraph nativeTaint;
  nativeTaint.Program({nativeTaint.Assign("x", nativeTaint.Id("NA")), nativeTaint.Assign("y", nativeTaint.Id("Inf"))});
  EXPECT_EQ(Generate(nativeTaint, "cpp", true),
            "ERROR: DIRECT_NATIVE_UNAVAILABLE: target cpp emitted runtime artifact RValue");
  EXPECT_EQ(nativeRuntimeMarker("RValue x = r_call(1); r_truth(x)", {"r_call(2)"}),
            "runtime artifact RValue,r_call,r_truth");
}

TEST(SourceAssembly, GoImportsWhatTheTextUses) {
  EXPECT_EQ(nativeTargetPrefixForBody("go", "fmt.Println(math.Sqrt(2))", {}),
            "package main\n\nimport (\n    \"fmt\"\n    \"math\"\n)\n\n");
  EXPECT_EQ(nativeTargetPrefixForBody("go", "x := 1", {"func f() { math.Abs(1) }"}),
            "package main\n\nimport (\n    \"math\"\n)\n\n");
  EXPECT_EQ(nativeTargetPrefixForBody("go", "fmt.Println(1)", {}), "package main\n\nimport (\n    \"fmt\"\n)\n\n");
  EXPECT_EQ(nativeTargetPrefixForBody("go", "x := 1", {}), "package main\n\n");
  EXPECT_EQ(nativeTargetPrefixForBody("python", "x", {}), "");
}

TEST(SourceAssembly, Refusals) {
  EmissionGraph e;
  e.Program({e.Node("try")});
  EXPECT_EQ(Generate(e, "go", true), "ERROR: universal node 1 kind \"try\" has no direct statement lowering");
  EXPECT_EQ(Generate(e, "Go", true), "ERROR: unknown target \"Go\"");
  EXPECT_EQ(Generate(e, "cobol", false), "ERROR: unknown target \"cobol\"");
  // A plural expression role of a root assignment ends the generation.
  EmissionGraph plural;
  const int64_t assign = plural.Node("assign", "f");
  plural.Child(assign, "expression", plural.Id("a"));
  plural.Child(assign, "expression", plural.Id("b"));
  plural.Program({assign});
  EXPECT_EQ(Generate(plural, "go", true), "ERROR: universal node 1 role \"expression\" must be singular");
}

// A root function that reaches itself through calls, directly or through
// another root function, is called by name; one that does not is expanded
// in place. Expanding a recursive call in place would never end.
TEST(SourceAssembly, RecursiveFunctionsAreCalledByName) {
  struct Row {
    std::string name;
    std::function<void(EmissionGraph&)> build;
    std::string want;  // the text's last lines
  };
  const std::vector<Row> rows = {
      {"self",
       [](EmissionGraph& e) {
         const int64_t f = e.Function("", {"n"}, e.Block({e.Return(e.Call("f", {e.Id("n")}))}));
         e.Program({e.Assign("f", f), e.Expr(e.Call("f", {e.Num("1")}))});
       },
       "def f(n):\n    return f(n)\nf(1)\n"},
      {"mutual",
       [](EmissionGraph& e) {
         const int64_t even = e.Function("", {"n"}, e.Block({e.Return(e.Call("odd", {e.Id("n")}))}));
         const int64_t odd = e.Function("", {"n"}, e.Block({e.Return(e.Call("even", {e.Id("n")}))}));
         e.Program({e.Assign("even", even), e.Assign("odd", odd), e.Expr(e.Call("even", {e.Num("1")}))});
       },
       "def even(n):\n    return odd(n)\ndef odd(n):\n    return even(n)\neven(1)\n"},
      {"a caller of a recursive function",
       [](EmissionGraph& e) {
         const int64_t f = e.Function("", {"n"}, e.Block({e.Return(e.Call("f", {e.Id("n")}))}));
         const int64_t g = e.Function("", {"n"}, e.Block({e.Return(e.Call("f", {e.Id("n")}))}));
         e.Program({e.Assign("f", f), e.Assign("g", g), e.Expr(e.Call("g", {e.Num("1")}))});
       },
       "\n(lambda __zdo_arg_1: f(__zdo_arg_1))(1)\n"},
      {"plain",
       [](EmissionGraph& e) {
         const int64_t f = e.Function("", {"n"}, e.Block({e.Return(e.Id("n"))}));
         e.Program({e.Assign("f", f), e.Expr(e.Call("f", {e.Num("1")}))});
       },
       "def f(n):\n    return n\n(lambda __zdo_arg_1: __zdo_arg_1)(1)\n"},
  };
  for (const Row& row : rows) {
    EmissionGraph e;
    row.build(e);
    const std::string text = Generate(e, "python", true);
    EXPECT_TRUE(text.ends_with(row.want)) << row.name << "\n" << text;
  }
}

// Zig refuses a parameter or a local named like a name of an enclosing
// scope, also inside the struct a local function is written in: a function
// that owns its names renames them (and copies a parameter it assigns).
TEST(SourceAssembly, ZigFunctionNamesDoNotShadow) {
  EmissionGraph e;
  const int64_t body = e.Block({e.Assign("a", e.Bin("*", e.Id("a"), e.Num("2"))), e.Return(e.Id("a"))});
  const int64_t f = e.Function("", {"a"}, body);
  e.Common(f).Scope = 1;
  e.Common(body).Scope = 2;
  e.Program({e.Assign("a", e.Num("5")), e.Assign("twice", f), e.Expr(e.Call("twice", {e.Id("a")}))});
  const std::string text = Generate(e, "zig", true);
  EXPECT_EQ(text.find("fn call(a:"), std::string::npos) << text;
  EXPECT_NE(text.find("    const twice = struct { fn call(__zdo_local_1: f64) f64 {\n"
                      "        var __zdo_local_2 = __zdo_local_1;\n"
                      "        __zdo_local_2 = (__zdo_local_2 * 2.0);\n"),
            std::string::npos)
      << text;
}

// Where a function value cannot name itself inside its own initializer, a
// recursive one is declared in a form that can.
TEST(SourceAssembly, RecursiveFunctionDeclarations) {
  struct Row {
    std::string target, want;
  };
  for (const Row& row : std::vector<Row>{
           {"go", "    var f func(float64) float64\n    f = func(n float64) float64 {\n        return f(n);\n"},
           {"cpp", "    std::function<double(double)> f = [&](double n) -> double {\n        return f(n);\n"},
           {"rust", "    fn f(n: f64) -> f64 {\n        return f(n);\n    }\n"},
           // C#: declared first, assigned after.
           {"csharp", "    System.Func<dynamic, dynamic> f = null;\n    f = (n) => {\n        return f(n);\n"},
           // Zig: the local constant is not in scope inside its own value;
           // the struct's fn calls itself, the program calls the constant.
           {"zig", "    const f = struct { fn call(n: f64) f64 {\n        return call(n);\n    } }.call;\n"
                   "    _ = f(1.0);\n"},
       }) {
    EmissionGraph e;
    const int64_t f = e.Function("", {"n"}, e.Block({e.Return(e.Call("f", {e.Id("n")}))}));
    e.Program({e.Assign("f", f), e.Expr(e.Call("f", {e.Num("1")}))});
    const std::string text = Generate(e, row.target, true);
    EXPECT_NE(text.find(row.want), std::string::npos) << row.target << "\n" << text;
  }
}

// The runtime form binds a recursive function value where its own body
// can call it: declared first and assigned after, held in an array (Java,
// whose lambdas read only locals never assigned again), or a nested fn
// (Rust, whose closures cannot call themselves).
TEST(SourceAssembly, RecursiveRuntimeFunctionDeclarations) {
  struct Row {
    std::string target;
    std::vector<std::string> want;  // in this order
  };
  for (const Row& row : std::vector<Row>{
           {"go", {"    var f func(...any) any\n    f = func(__args ...any) any {\n", "return f(n);"}},
           {"csharp",
            {"    System.Func<object[], object> f = null;\n    f = (__args) => {\n", "return f(new object[]{n});"}},
           {"kotlin",
            {"    lateinit var f: (Array<Any?>) -> Any?\n    f = fun(__args: Array<Any?>): Any? {\n",
             "return f(arrayOf(n))"}},
           {"java",
            {"java.util.function.Function<Object[], Object>[] f = new java.util.function.Function[1];\n"
             "    f[0] = (__args) -> {\n",
             "return f[0].apply(new Object[]{n});", "f[0].apply(new Object[]{"}},
           {"rust", {"    fn f(__args: Vec<RValue>) -> RValue {\n", "return f(vec![n.clone()]);", "    }\n"}},
           {"cpp", {"    std::function<RValue(std::vector<RValue>)> f = [&](std::vector<RValue> __args)->RValue {\n"}},
       }) {
    EmissionGraph e;
    const int64_t f = e.Function("", {"n"}, e.Block({e.Return(e.Call("f", {e.Id("n")}))}));
    e.Program({e.Assign("f", f), e.Expr(e.Call("f", {e.Num("1")}))});
    const std::string text = Generate(e, row.target, false);
    std::size_t at = 0;
    for (const std::string& piece : row.want) {
      at = text.find(piece, at);
      ASSERT_NE(at, std::string::npos) << row.target << ": " << piece << "\n" << text;
    }
  }
}

// Two functions that call each other: the one written first calls one
// written after it. Where a name is bound only from its declaration on, the
// later one is declared before the first function's value; Rust and Zig
// write both as functions of their own, visible in the whole scope.
TEST(SourceAssembly, MutuallyRecursiveFunctions) {
  struct Row {
    std::string target;
    bool native;
    std::vector<std::string> want;  // in this order
  };
  for (const Row& row : std::vector<Row>{
           {"go", true,
            {"    var even func(float64) float64\n    var odd func(float64) float64\n"
             "    even = func(n float64) float64 {\n",
             "    odd = func(n float64) float64 {\n"}},
           {"go", false,
            {"    var even func(...any) any\n    var odd func(...any) any\n    even = func(__args ...any) any {\n",
             "    odd = func(__args ...any) any {\n"}},
           {"csharp", true,
            {"    System.Func<dynamic, dynamic> even = null;\n    System.Func<dynamic, dynamic> odd = null;\n"
             "    even = (n) => {\n",
             "    odd = (n) => {\n"}},
           {"csharp", false, {"    System.Func<object[], object> odd = null;\n", "    odd = (__args) => {\n"}},
           {"cpp", true,
            {"    std::function<double(double)> odd;\n", "    odd = [&](double n) -> double {\n"}},
           {"cpp", false,
            {"    std::function<RValue(std::vector<RValue>)> odd;\n",
             "    odd = [&](std::vector<RValue> __args)->RValue {\n"}},
           {"kotlin", true,
            {"    lateinit var odd: (Double) -> Double\n", "    odd = fun(n: Double): Double {\n"}},
           {"kotlin", false,
            {"    lateinit var odd: (Array<Any?>) -> Any?\n", "    odd = fun(__args: Array<Any?>): Any? {\n"}},
           {"java", false,
            {"java.util.function.Function<Object[], Object>[] odd = new java.util.function.Function[1];\n",
             "return odd[0].apply(new Object[]{n});", "    odd[0] = (__args) -> {\n"}},
           {"rust", true, {"    fn even(n: f64) -> f64 {\n", "    fn odd(n: f64) -> f64 {\n"}},
           {"rust", false,
            {"    fn even(__args: Vec<RValue>) -> RValue {\n", "    fn odd(__args: Vec<RValue>) -> RValue {\n"}},
           // Zig: both at file level, before the entry.
           {"zig", true,
            {"fn even(n: f64) f64 {\n    return odd(n);\n}\n", "fn odd(n: f64) f64 {\n", "pub fn main() !void {\n"}},
       }) {
    EmissionGraph e;
    const int64_t even = e.Function("", {"n"}, e.Block({e.Return(e.Call("odd", {e.Id("n")}))}));
    const int64_t odd = e.Function("", {"n"}, e.Block({e.Return(e.Call("even", {e.Id("n")}))}));
    e.Program({e.Assign("even", even), e.Assign("odd", odd), e.Expr(e.Call("even", {e.Num("1")}))});
    const std::string text = Generate(e, row.target, row.native);
    std::size_t at = 0;
    for (const std::string& piece : row.want) {
      at = text.find(piece, at);
      ASSERT_NE(at, std::string::npos) << row.target << (row.native ? " native: " : " runtime: ") << piece << "\n"
                                       << text;
    }
  }
}

TEST(SourceAssembly, CppPrefixCompilesAndPrints) {
  const std::string gxx = testutil::FindTool("g++");
  if (gxx.empty()) GTEST_SKIP() << "g++ is not installed";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qm_cpp_prefix_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "main.cpp") << nativeTargetPrefixForBody("cpp", "", {})
                                  << "int main() {\n    uast_print(1.5, \"a\", std::vector<double>{1, 2});\n"
                                     "    uast_print();\n    uast_print(std::vector<std::string>{});\n"
                                     "    return 0;\n}\n";
  ProcessOutcome built = testutil::RunIn(dir, gxx, {"-std=c++17", "-o", "main", "main.cpp"});
  ASSERT_TRUE(built.success()) << built.output;
  ProcessOutcome ran = testutil::RunIn(dir, (dir / "main").string(), {});
  EXPECT_EQ(ran.output, "1.5 a [1, 2]\n\n[]\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qm
