// Whole Go programs through the built crossprobe with the Go helper beside
// it: functions, methods, recursion, init functions, globals, loops,
// switches, composite literals and fixed-width arithmetic are read
// natively and carry the lowering's metadata; the outputs are the same
// bytes from run to run and after other requests; forms outside the
// lowered subset take the matrix route.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "../testing/crossprobe_run.h"
#include "support/json.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

std::string GoRequest(const std::string& id, const std::string& code) {
  return R"({"id":")" + id + R"(","mode":"semantic","source":"go","code":)" + json::Quoted(code) + "}";
}

std::map<std::string, json::Value> Responses(const testutil::CrossprobeResult& r) {
  std::map<std::string, json::Value> out;
  auto parsed = json::Parse(r.out);
  if (!parsed.ok() || !parsed->is_array()) return out;
  for (const json::Value& item : parsed->items()) out[item.Find("id")->text()] = item;
  return out;
}

std::string Compact(const json::Value* v) {
  if (v == nullptr) return "<absent>";
  json::Writer w;
  w.WriteValue(*v);
  return *std::move(w).Finish();
}

const char* kProgram = R"(package main

import "fmt"

type Point struct{ X, Y int }

func (p *Point) Move(dx int) { p.X += dx }

var total int
var scale int32 = 3

func init() { fmt.Println("first") }

func init() { fmt.Println("second") }

func fact(n int) int {
	if n <= 1 {
		return 1
	}
	return n * fact(n-1)
}

func twice(n int) int { return helper(n) * 2 }

func helper(n int) int { return n }

func main() {
	var x int8 = 127
	x++
	var u uint32
	u--
	for i := 0; i < 4; i++ {
		if i == 1 {
			continue
		}
		total += i
	}
	switch k := twice(2); k {
	case 4:
		fmt.Println("four")
	default:
		fmt.Println("other")
	}
	p := &Point{X: 1, Y: 2}
	p.Move(3)
	fmt.Println(x, u, total, fact(5), p.X, scale)
}
)";

class GoLoweringBatch : public testutil::ScratchDirTest {
 protected:
  void SetUp() override {
    if (!fs::exists(QM_GO_HELPER)) GTEST_SKIP() << "quillmorph-go-helper was not built (no Go toolchain)";
    ScratchDirTest::SetUp();
  }

  // A statement list of main, read natively or refused outright by the Go
  // frontend with the reason's words, never handed to the matrix route.
  struct NativeOrRefused {
    const char* id;
    const char* body;
    const char* refusal;  // empty: read natively
  };
  template <std::size_t N>
  void ExpectNativeOrRefusedFinally(const NativeOrRefused (&cases)[N]) {
    for (const NativeOrRefused& c : cases) {
      const std::string code = std::string("package main\n\nimport \"fmt\"\n\nfunc main() {\n") + c.body + "}\n";
      auto r = Run("[" + GoRequest(c.id, code) + "]");
      ASSERT_EQ(r.status, 0) << r.err;
      auto responses = Responses(r);
      const json::Value& resp = responses[c.id];
      const json::Value* semantic = resp.Find("semantic");
      if (std::string(c.refusal).empty()) {
        ASSERT_NE(semantic, nullptr) << c.id << ": " << Compact(resp.Find("error"));
        EXPECT_EQ(Compact(semantic->Find("metadata")->Find("frontend")), "\"native-go-uast-v1\"") << c.id;
        continue;
      }
      EXPECT_EQ(semantic, nullptr) << c.id;
      const std::string error = Compact(resp.Find("error"));
      EXPECT_NE(error.find("go program refused"), std::string::npos) << c.id << ": " << error;
      EXPECT_NE(error.find(c.refusal), std::string::npos) << c.id << ": " << error;
      EXPECT_EQ(error.find("earlier frontend"), std::string::npos) << c.id << " reached the matrix route: " << error;
    }
  }
};

TEST_F(GoLoweringBatch, WholeProgramsAreNativeWithTheirMetadata) {
  auto r = Run("[" + GoRequest("p", kProgram) + "]");
  ASSERT_EQ(r.status, 0) << r.err;
  auto responses = Responses(r);
  const json::Value& p = responses["p"];
  ASSERT_EQ(p.Find("error"), nullptr) << Compact(p.Find("error"));
  const json::Value* semantic = p.Find("semantic");
  ASSERT_NE(semantic, nullptr);
  EXPECT_EQ(Compact(semantic->Find("metadata")->Find("frontend")), "\"native-go-uast-v1\"");
  const json::Value* ext = semantic->Find("extensions");
  ASSERT_NE(ext, nullptr);

  // Helpers callees first: fact (recursive), helper before twice, the
  // method; bindings in declaration order.
  EXPECT_EQ(Compact(ext->Find("function_entry_bindings")),
            R"({"Move":"native_function_0","fact":"native_function_3","helper":"native_function_5",)"
            R"("init#0":"native_function_1","init#1":"native_function_2","main":"native_function_6",)"
            R"("twice":"native_function_4"})");
  EXPECT_EQ(Compact(ext->Find("init_order")), R"(["native_function_1","native_function_2"])");
  EXPECT_EQ(Compact(ext->Find("initialization_contract")->Find("order")), R"(["native_function_1","native_function_2"])");
  EXPECT_EQ(Compact(ext->Find("native_call_graph_axes")),
            R"(["native_function_0","native_function_3","native_function_4","native_function_5"])");
  // fact calls itself, twice calls helper.
  EXPECT_EQ(Compact(ext->Find("native_call_graph")->Find("entries")), "[[1,1,1],[2,3,1]]");
  const json::Value* types = ext->Find("native_binding_types");
  ASSERT_TRUE(types != nullptr && types->is_object());
  EXPECT_EQ(Compact(types->Find("native_var_0")->Find("kind")), "\"pointer\"") << "the receiver p";
  const json::Value* table = ext->Find("native_type_table");
  ASSERT_TRUE(table != nullptr && table->is_array());
  ASSERT_EQ(table->items().size(), 1u);
  EXPECT_EQ(Compact(table->items()[0].Find("type")->Find("name")), "\"main.Point\"");

  const std::string required = Compact(semantic->Find("contracts")->Find("requires"));
  for (const char* r : {"native.go.scalar", "integer.operations.v1", "integer.int8.exact", "integer.int64.exact",
                        "integer.uint32.exact", "integer.int32.exact", "native.go.functions"}) {
    EXPECT_NE(required.find(std::string("\"") + r + "\""), std::string::npos) << r << " in " << required;
  }
}

TEST_F(GoLoweringBatch, SameBytesFromRunToRunAndAfterOtherRequests) {
  const std::string other = R"(package main

import "fmt"

type Other struct{ A []int; B map[string]Other }

func main() { fmt.Println(Other{}) }
)";
  auto first = Run("[" + GoRequest("p", kProgram) + "]");
  auto second = Run("[" + GoRequest("o", other) + "," + GoRequest("p", kProgram) + "]");
  auto a = Responses(first);
  auto b = Responses(second);
  ASSERT_NE(a["p"].Find("semantic"), nullptr);
  EXPECT_EQ(Compact(a["p"].Find("semantic")), Compact(b["p"].Find("semantic")));
}

TEST_F(GoLoweringBatch, FormsOutsideTheSubsetTakeTheMatrixRoute) {
  struct Case {
    const char* id;
    const char* code;
    const char* env;
  };
  const Case cases[] = {
      {"chan", "package main\n\nfunc main() {\n\tc := new(chan int)\n\t_ = c\n}\n", ""},
      {"andnot", "package main\n\nfunc main() {\n\tx := 6\n\tx &^= 2\n\tprintln(x)\n}\n", ""},
      {"break", "package main\n\nfunc main() {\n\tbreak\n}\n", "UAST_GO_SKIP_TYPECHECK=1"},
      // Of "fmt" only Println, Print and Printf are written by the targets.
      {"sprint",
       "package main\n\nimport \"fmt\"\n\nfunc main() {\n\ts := fmt.Sprint(3)\n\tfmt.Println(s)\n}\n", ""},
      // Three names for two results: the checker stops the native reading.
      {"arity",
       "package main\n\nfunc two() (int, int) { return 1, 2 }\n\nfunc main() {\n\ta, b, c := two()\n"
       "\tprintln(a, b, c)\n}\n",
       ""},
  };
  for (const Case& c : cases) {
    auto r = Run("[" + GoRequest(c.id, c.code) + "]", c.env);
    auto responses = Responses(r);
    const json::Value& resp = responses[c.id];
    const json::Value* semantic = resp.Find("semantic");
    if (semantic == nullptr) {
      EXPECT_NE(resp.Find("error"), nullptr) << c.id;
      continue;
    }
    EXPECT_NE(Compact(semantic->Find("metadata")->Find("frontend")), "\"native-go-uast-v1\"") << c.id;
  }
}

// fmt.Print and fmt.Printf are read natively, as statements of printed
// pieces (a verb with flags, width or precision the format operation); a
// form of them no target can write is refused outright with its reason,
// never read by the matrix route (which loses the format).
TEST_F(GoLoweringBatch, PrintAndPrintfAreNativeOrRefusedFinally) {
  const NativeOrRefused cases[] = {
      {"printf", "\tfmt.Printf(\"%d items\\n\", 3)\n", ""},
      {"print", "\tfmt.Print(\"done\\n\")\n", ""},
      {"print operands", "\tx := 2\n\tfmt.Print(x, 1.5, \"s\", true, \"\\n\")\n", ""},
      {"printf verbs", "\tfmt.Printf(\"%v %d %s %t %g %%\\n\", 1, 2, \"x\", true, 2.5)\n", ""},
      // Flags, widths, precisions and the other verbs are the format
      // operation; what it has no form of is refused by name.
      {"precision", "\tfmt.Printf(\"%6.2f|%-4d|%x\\n\", 2.5, 3, 255)\n", ""},
      {"sprintf value", "\ts := fmt.Sprintf(\"%05.1f\", 2.5)\n\tfmt.Println(s)\n", ""},
      {"quoted text", "\tfmt.Printf(\"%q\\n\", \"a\")\n", "fmt verb %q"},
      {"integer as %s", "\tfmt.Printf(\"%s\\n\", 3)\n", "fmt verb %s"},
      {"width from a value", "\tfmt.Printf(\"%*d\\n\", 5, 3)\n", "takes its width from a value"},
      {"shortest float with a width", "\tfmt.Printf(\"%8v\\n\", 2.5)\n", "fmt verb %8v"},
      {"extra operand", "\tfmt.Printf(\"%d\\n\", 1, 2)\n", "more operands than verbs"},
      {"lone percent", "\tfmt.Printf(\"100%\")\n", "lone %"},
      {"format not constant", "\tf := \"%d\\n\"\n\tfmt.Printf(f, 1)\n", "not a constant text"},
      {"spread operands", "\txs := []any{1}\n\tfmt.Print(xs...)\n", "spread slice"},
      {"value of Printf", "\tn, _ := fmt.Printf(\"x\\n\")\n\tfmt.Println(n)\n", "used as a value"},
      {"slice printed", "\txs := []int{1}\n\tfmt.Print(xs)\n", "not a number, a text"},
  };
  ExpectNativeOrRefusedFinally(cases);
}

// A constant Go's compiler refuses never reaches the matrix frontend, which
// would compute it at run time (1e300 * 1e300 would print +Inf); a constant
// beyond float64 that Go folds exactly back into range is read natively.
TEST_F(GoLoweringBatch, ConstantsGoRefusesAreRefusedFinally) {
  const NativeOrRefused cases[] = {
      {"float overflow", "\tx := 1e300 * 1e300\n\tfmt.Println(x)\n", "(overflows)"},
      {"float conversion", "\tfmt.Println(float64(1e300 * 1e300))\n", "cannot convert"},
      {"byte overflow", "\tvar b byte = 256\n\tfmt.Println(b)\n", "(overflows)"},
      {"shifted integer", "\tx := 1 << 70\n\tfmt.Println(x)\n", "(overflows)"},
      {"truncated float", "\tvar i int = 1.5\n\tfmt.Println(i)\n", "(truncated)"},
      {"division by zero", "\tx := 1.0 / 0.0\n\tfmt.Println(x)\n", "division by zero"},
      {"folded into range", "\tconst c = 1e300 * 1e300\n\tfmt.Println(c / 1e300)\n", ""},
  };
  ExpectNativeOrRefusedFinally(cases);
}

// A package of the program's own module is answered as an empty package:
// the call of its function is left to the checker's tolerance, and the
// program is still read natively.
TEST_F(GoLoweringBatch, OwnModulePackageIsTolerated) {
  std::ofstream(dir_ / "go.mod") << "module example.com/quill\n\ngo 1.19\n";
  fs::create_directories(dir_ / "util");
  std::ofstream(dir_ / "util" / "util.go") << "package util\n\nfunc Twice(n int) int { return 2 * n }\n";
  const std::string code =
      "package main\n\nimport (\n\t\"fmt\"\n\n\t\"example.com/quill/util\"\n)\n\nfunc main() {\n"
      "\tfmt.Println(util.Twice(2))\n}\n";
  // The module's go.mod is that of the working directory (one above it is
  // never read).
  auto r = testutil::RunCrossprobe(dir_, "[" + GoRequest("own", code) + "]");
  ASSERT_EQ(r.status, 0) << r.err;
  auto responses = Responses(r);
  const json::Value& own = responses["own"];
  ASSERT_EQ(own.Find("error"), nullptr) << Compact(own.Find("error"));
  const json::Value* semantic = own.Find("semantic");
  ASSERT_NE(semantic, nullptr);
  EXPECT_EQ(Compact(semantic->Find("metadata")->Find("frontend")), "\"native-go-uast-v1\"");
  EXPECT_EQ(Compact(semantic->Find("origin")->Find("modules")), R"(["fmt","example.com/quill/util"])");
}

}  // namespace
}  // namespace qm
