// The runtime preludes as texts: which ids have one, how the Go and C++ texts
// are assembled, the imports and output set-up each text opens with, and the
// value forms and entry points every text defines with their argument shapes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "backend/codegen/preludes.h"
#include "backend/semantic/exact_integer.h"

namespace qm {
namespace {

const std::vector<std::string> kTargets = {"c", "go", "cpp", "python"};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Preludes, EveryTargetButRHasOne) {
  std::set<std::string> distinct;
  for (const std::string& t : kTargets) {
    const std::string& text = targetPreludeExisting(t);
    EXPECT_GT(text.size(), 200u) << t;
    distinct.insert(text);
  }
  EXPECT_EQ(distinct.size(), kTargets.size());
  // Exact ids only: no alias, no other spelling, no R runtime.
  for (const char* none : {"r", "R", "c++", "golang", "py", "C", "cs", "", "go ", "unknown"}) {
    EXPECT_EQ(targetPreludeExisting(none), "") << none;
  }
}

TEST(Preludes, CppEndsWithThePlaceholderBlock) {
  const std::string block = cppGeneratedPlaceholders();
  const std::string head =
      "\nRValue native_symbol_nil, native_symbol_uintptr, native_symbol_monitorEnumContext, binary_LittleEndian;\n";
  ASSERT_EQ(block.substr(0, head.size()), head);
  EXPECT_EQ(Count(block, "\n"), 2u + 512u);
  EXPECT_NE(block.find("\nRValue native_var_0; RValue native_function_0;\n"), std::string::npos);
  EXPECT_NE(block.find("\nRValue native_var_255; RValue native_function_255;\n"), std::string::npos);
  const std::string last = "RValue native_var_511; RValue native_function_511;\n";
  EXPECT_EQ(block.substr(block.size() - last.size()), last);
  EXPECT_EQ(block.find("native_var_512"), std::string::npos);
  EXPECT_EQ(block.find("native_function_512"), std::string::npos);
  // Every line after the first two pairs one index with itself, in ascending order.
  size_t at = head.size();
  for (int n = 0; n < 512; ++n) {
    const std::string line = "RValue native_var_" + std::to_string(n) + "; RValue native_function_" +
                             std::to_string(n) + ";\n";
    ASSERT_EQ(block.compare(at, line.size(), line), 0) << n;
    at += line.size();
  }
  EXPECT_EQ(at, block.size());

  const std::string& cpp = targetPreludeExisting("cpp");
  ASSERT_GT(cpp.size(), block.size());
  EXPECT_EQ(cpp.substr(cpp.size() - block.size()), block);
}

TEST(Preludes, GoIsOneFileWithOneImportList) {
  const std::string& go = targetPreludeExisting("go");
  EXPECT_EQ(go.rfind("package main\n", 0), 0u);
  EXPECT_EQ(Count(go, "\npackage "), 0u);
  EXPECT_EQ(Count(go, "import"), 1u);
  const std::string& integers = integerGoPrelude();
  ASSERT_GT(go.size(), integers.size());
  EXPECT_EQ(go.substr(go.size() - integers.size()), integers);
  EXPECT_NE(go.find("func rExact(name string, bits int, signed bool, text string, values []any) any {"),
            std::string::npos);
  // One import list naming every package the text and the integer run time use.
  const size_t open = go.find("import (\n");
  const size_t close = go.find("\n)\n", open);
  ASSERT_NE(close, std::string::npos);
  const std::string list = go.substr(open, close - open);
  for (const char* package : {"\"fmt\"", "\"math\"", "\"math/rand\"", "\"os\"", "\"path/filepath\"", "\"sort\"",
                              "\"strconv\"", "\"strings\"", "\"time\"", "\"math/big\""}) {
    EXPECT_NE(list.find(package), std::string::npos) << package;
  }
  EXPECT_EQ(Count(list, "\""), 20u);
  // No built-in min or max (Go 1.19 has none).
  EXPECT_EQ(go.find(" min("), std::string::npos);
  EXPECT_EQ(go.find(" max("), std::string::npos);
}

struct Needle {
  std::string target;
  std::vector<std::string> texts;
};

// What each text opens with: its imports and, where it has one, the output set-up.
TEST(Preludes, ImportsAndOutputSetUp) {
  const std::vector<Needle> table = {
      {"c",
       {"#include <inttypes.h>", "#include <stdint.h>", "#include <math.h>", "#include <stdio.h>",
        "#include <stdlib.h>", "#include <string.h>", "#ifdef _WIN32\n#include <fcntl.h>\n#include <io.h>\n#endif",
        "void r_output_init(void) {\n#ifdef _WIN32\n    _setmode(_fileno(stdout), _O_BINARY);\n#endif\n}"}},
      {"cpp",
       {"#include <cstdint>", "#include <algorithm>", "#include <cmath>", "#include <functional>", "#include <any>",
        "#include <iomanip>", "#include <iostream>", "#include <limits>", "#include <sstream>",
        "#include <stdexcept>", "#include <string>", "#include <type_traits>", "#include <variant>",
        "#include <vector>", "void r_output_init() {\n#ifdef _WIN32\n"}},
      {"python",
       {"import math\n", "import os\n", "import random\n", "import re\n", "import sys\n", "import time\n",
        "sys.stdout.reconfigure(newline=\"\\n\")"}},
  };
  for (const Needle& n : table) {
    const std::string& text = targetPreludeExisting(n.target);
    for (const std::string& s : n.texts) EXPECT_NE(text.find(s), std::string::npos) << n.target << ": " << s;
  }
}

// The value forms and the entry points with their argument shapes.
TEST(Preludes, ValueFormsAndEntryPoints) {
  const std::vector<Needle> table = {
      {"c",
       {"typedef enum { R_NULL, R_NUM, R_BOOL, R_STR, R_VEC, R_INT } RType;",
        "    RType t;\n    double n;\n    const char* s;\n    struct RValue* v;\n    size_t len;\n"
        "    uint64_t raw;\n    int bits;\n    int sign;\n} RValue;",
        "RValue r_null(void)", "RValue r_num(double x)", "RValue r_bool(int b)", "RValue r_str(const char* s)",
        "RValue r_call(const char* kernel, const char* n, RValue* a, size_t z)", "int r_truth(RValue x)",
        "void r_print(RValue x)",
        "RValue r_exact(const char* name, int bits, int sign, const char* text, RValue* values, size_t count)"}},
      {"cpp",
       {"struct RInteger {\n    uint64_t raw = 0;\n    int bits = 64;\n    bool sign = true;\n};",
        "std::variant<std::monostate, double, bool, std::string, std::vector<RValue>, RInteger> v;",
        "static RValue null()", "RValue(double x)", "RValue(bool b)", "RValue(const char* s)", "RValue(std::string s)",
        "RValue(std::vector<RValue> items)", "RValue(RInteger x)",
        "RValue r_call(const std::string& kernel, const std::string& n, std::initializer_list<RValue> list)",
        "bool r_truth(const RValue& x)", "double r_num(const RValue& x)",
        "std::vector<RValue> r_iter(const RValue& x)",
        "RValue r_bind(const std::vector<RValue>& a, size_t i, RValue d)", "void r_print(const RValue& x)",
        "RValue r_exact(const std::string& name, int bits, bool sign, const std::string& text,\n"
        "                      std::initializer_list<RValue> args)",
        "operator int64_t() const", "operator std::string() const", "operator std::vector<std::any>() const",
        "size_t size() const", "void push_back(const RValue& item)", "void clear()", "RValue& operator[](size_t i)",
        "const RValue& operator[](size_t i) const", "RValue NewProc(const RValue&) const",
        "RValue Call(const RValue&) const", "RValue RcMonitor(const RValue&) const",
        "RValue operator()(std::initializer_list<RValue>) const"}},
      {"go",
       {"func rCall(kernel, n string, a []any) any", "func rTruth(v any) bool", "func rNum(v any) float64",
        "func rIter(v any) []any", "func rBind(a []any, i int, d any) any"}},
      {"python",
       {"class _RExact(object):", "def r_call(kernel, n, a):", "def r_truth(v):", "def r_num(v):", "def r_iter(v):",
        "def r_bind(a, i, d=None):", "def r_format(v):", "def r_exact(name, bits, signed, text, values):"}},
  };
  for (const Needle& n : table) {
    const std::string& text = targetPreludeExisting(n.target);
    for (const std::string& s : n.texts) EXPECT_NE(text.find(s), std::string::npos) << n.target << ": " << s;
  }
}

// Every prelude names at least one runtime artifact marker, so that a text it
// heads is seen as depending on the compatibility runtime.
TEST(Preludes, EveryPreludeCarriesARuntimeMarker) {
  const std::vector<std::string> markers = {
      "emitDispatch", "RuntimeContract", "targetPrelude", "RValue", "rCall(", "r_call(", "rNum(",
      "r_num(", "r_truth(", "rTruth(", "r_iter(", "rIter(", "Zdr.Iter(", "Zdr.", "r_exact",
      "rExact", "RExact", "fallback.runtime", "r_output_init"};
  for (const std::string& t : kTargets) {
    const std::string& text = targetPreludeExisting(t);
    bool found = false;
    for (const std::string& m : markers) found = found || text.find(m) != std::string::npos;
    EXPECT_TRUE(found) << t;
  }
}

}  // namespace
}  // namespace qm
