// Which of R's functions each runtime answers, by name or by class, checked
// against the runtime preludes themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backend/codegen/runtime/preludes.h"
#include "backend/codegen/runtime/runtime_functions.h"

namespace qm {
namespace {

// Checks the table of R functions that each target runtime answers from two sides: the rows
// written out here and the text of the preludes. Both tests walk the same target list, so a target
// added to it is asked about everywhere at once. The first compares yes and no answers alike,
// while the second follows only the names a runtime claims and looks each one up in that runtime's
// prelude. The target "r" stands outside the list and is asked about on its own.
const std::vector<std::string>& Runtimes() {
  static const std::vector<std::string> all = {"c",    "go",     "cpp",   "nim",   "zig",    "java",
                                               "rust", "julia", "swift", "csharp", "kotlin", "python"};
  return all;
}

TEST(RuntimeFunctions, KnownWhereTheRuntimeAnswersThem) {
  struct Row {
    std::string function;
    std::vector<std::string> knowing;  // the runtimes that answer it
  };
  const std::vector<std::string> all = Runtimes();
  const std::vector<Row> rows = {
      {"seq", {}},
      {"seq.int", {}},
      {"rep", {"go", "python"}},
      {"seq_len", {"go", "python"}},
      {"seq_along", {"go", "python"}},
      {"unique", {"go", "python"}},
      // By name everywhere but zig.
      {"mean", {"c", "go", "cpp", "nim", "java", "rust", "julia", "swift", "csharp", "kotlin", "python"}},
      {"prod", {"c", "go", "cpp", "nim", "java", "rust", "swift", "csharp", "kotlin", "python"}},
      {"rev", {"c", "go", "cpp", "nim", "java", "rust", "csharp", "kotlin", "python"}},
      {"sort", {"c", "go", "cpp", "nim", "java", "rust", "julia", "csharp", "kotlin", "python"}},
      {"length", all},
      {"sqrt", all},
      {"cospi", {"c", "go", "cpp", "nim", "java", "rust", "julia", "swift", "csharp", "kotlin", "python"}},
      // By class: a missingness test answers false, a cumulative sum only
      // in go and python.
      {"is.na", {"c", "go", "cpp", "java", "rust", "julia", "swift", "csharp", "kotlin", "python"}},
      {"cumsum", {"go", "python"}},
      {"range", {"go", "python"}},
      // The stores into an element or a member: C#'s alone.
      {"__index_set", {"csharp"}},
      {"__member_set", {"csharp"}},
  };
  for (const Row& r : rows) {
    for (const std::string& target : all) {
      // A target left out of a row has to answer false, so a runtime that gains a function fails
      // here until its row is extended. With "rep" listing go and python, asking c about "rep"
      // must give false.
      const bool want = std::find(r.knowing.begin(), r.knowing.end(), target) != r.knowing.end();
      EXPECT_EQ(runtimeKnowsFunction(target, r.function), want) << r.function << " on " << target;
    }
    // R answers every row, even "seq" and "seq.int", which no listed runtime knows.
    EXPECT_TRUE(runtimeKnowsFunction("r", r.function)) << r.function;
  }
}

// A name a runtime is said to know by name is one its prelude spells.
TEST(RuntimeFunctions, KnownNamesAreInThePreludes) {
  const std::vector<std::string> names = {
      "c", "list", "print", "cat", "length", "nchar", "identity", "invisible", "force", "sum", "prod", "mean",
      "min", "max", "paste0", "paste", "sort", "rev", "toupper", "tolower", "as.character", "as.numeric",
      "as.double", "as.integer", "expression", "show", "range", "is.null", "is.na", "is.nan", "is.finite",
      "as.logical", "unique", "which", "seq_len", "seq_along", "rep", "any", "all", "set.seed", "runif", "rnorm",
      "getwd", "setwd", "file.exists", "dir.create", "basename", "dirname", "Sys.getenv", "Sys.time", "Sys.Date",
      "stop", "warning", "as.real", "bitwAnd", "bitwOr", "bitwXor", "bitwShiftL", "bitwShiftR", "round", "signif",
      "log", "sqrt", "floor", "trunc", "gamma", "seq", "rev.default", "mapply", "__index_set", "__member_set"};
  for (const std::string& target : Runtimes()) {
    const std::string& prelude = targetPreludeExisting(target);
    // Fatal, because with an empty prelude every known name of the target would fail below for the
    // same reason.
    ASSERT_FALSE(prelude.empty()) << target;
    for (const std::string& name : names) {
      // The check runs one way only: a name the prelude spells but the runtime does not claim is
      // passed over.
      if (!runtimeKnowsName(target, name)) continue;
      // The quotes belong to the search, so "rev.default" in a prelude does not count as spelling
      // "rev".
      EXPECT_NE(prelude.find("\"" + name + "\""), std::string::npos) << target << " does not spell " << name;
    }
  }
}

TEST(RuntimeFunctions, StoreHelpersNameWhatTheyStoreInto) {
  EXPECT_EQ(runtimeStoreKind("__index_set"), "element");
  EXPECT_EQ(runtimeStoreKind("__member_set"), "member");
  // Near misses of the two store names, the empty name among them, must give an empty kind.
  for (const char* other : {"__index_get", "__member_get", "c", "index_set", ""}) {
    EXPECT_TRUE(runtimeStoreKind(other).empty()) << other;
  }
}

}  // namespace
}  // namespace qm
