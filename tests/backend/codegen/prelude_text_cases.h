// The table of the runtimes' sorting, reversing, conversion and text-joining
// functions (sort, rev, toupper, tolower, as.character, as.numeric,
// as.integer, paste, paste0) shared by the tests that compile a prelude with
// its test program, and the comparison of what a program prints for it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "prelude_run.h"

namespace qm::testutil {

// One case: the call of `name` (kernel `kernel`) on the arguments, each
// written as the test programs read it: "n<number>", "s<text>",
// "v<number>,<number>..." (a vector of numbers), "t<text>|<text>..." (a
// vector of texts), "bTRUE" or "bFALSE", "z" (null). `want` is R's answer as
// the programs print a value: a vector as "[e|e|...]", a single value as
// "e", each element "s:<text>", "n:<number>" (NaN, Inf, -Inf or a decimal)
// or "b:TRUE"/"b:FALSE".
struct TextCase {
  std::string label;
  std::string kernel;
  std::string name;
  std::vector<std::string> args;
  std::string want;
};

// R's answers (checked against R itself): sort by value for numbers and by
// characters for texts, NaN dropped, a true second argument sorting from the
// largest; a single value stays one value; as.character with up to fifteen
// significant digits in fixed notation unless the scientific one is
// narrower; as.numeric of a text R cannot read is NA; a zero-length argument
// of paste is one empty text.
inline std::vector<TextCase> TextCases() {
  return {
      {"sort.numbers", "ordering", "sort", {"v3,1,2"}, "[n:1|n:2|n:3]"},
      {"sort.negative-and-fraction", "ordering", "sort", {"v0.5,-2,10,-0.25"}, "[n:-2|n:-0.25|n:0.5|n:10]"},
      {"sort.drops-nan", "ordering", "sort", {"v3,NaN,-1"}, "[n:-1|n:3]"},
      {"sort.decreasing", "ordering", "sort", {"v3,1,2", "bTRUE"}, "[n:3|n:2|n:1]"},
      {"sort.increasing-said", "ordering", "sort", {"v3,1,2", "bFALSE"}, "[n:1|n:2|n:3]"},
      {"sort.texts", "ordering", "sort", {"tbanana|apple|cherry"}, "[s:apple|s:banana|s:cherry]"},
      {"sort.texts-of-digits", "ordering", "sort", {"t10|9|2"}, "[s:10|s:2|s:9]"},
      {"sort.texts-decreasing", "ordering", "sort", {"tb|c|a", "bTRUE"}, "[s:c|s:b|s:a]"},
      {"sort.single", "ordering", "sort", {"n5"}, "n:5"},
      {"rev.numbers", "ordering", "rev", {"v1,2,3"}, "[n:3|n:2|n:1]"},
      {"rev.texts", "ordering", "rev", {"ta|b"}, "[s:b|s:a]"},
      {"rev.single", "ordering", "rev", {"n4"}, "n:4"},
      {"rev.null", "ordering", "rev", {"z"}, "[]"},
      {"toupper.text", "character", "toupper", {"sHello, World"}, "s:HELLO, WORLD"},
      {"toupper.vector", "character", "toupper", {"tab|Cd"}, "[s:AB|s:CD]"},
      {"toupper.accented", "character", "toupper", {"s\xc3\xa9t\xc3\xa9"}, "s:\xc3\x89T\xc3\x89"},
      {"toupper.number", "character", "toupper", {"n1.5"}, "s:1.5"},
      {"tolower.text", "character", "tolower", {"sMiXeD 1"}, "s:mixed 1"},
      {"tolower.truth", "character", "tolower", {"bTRUE"}, "s:true"},
      {"as.character.third", "coercion-atomic", "as.character", {"n0.3333333333333333"}, "s:0.333333333333333"},
      {"as.character.sum", "coercion-atomic", "as.character", {"n0.30000000000000004"}, "s:0.3"},
      {"as.character.carry", "coercion-atomic", "as.character", {"n0.9999999999999999"}, "s:1"},
      {"as.character.whole", "coercion-atomic", "as.character", {"n123456"}, "s:123456"},
      {"as.character.1e5", "coercion-atomic", "as.character", {"n100000"}, "s:1e+05"},
      {"as.character.1e15", "coercion-atomic", "as.character", {"n1e15"}, "s:1e+15"},
      {"as.character.2^60", "coercion-atomic", "as.character", {"n1152921504606846976"}, "s:1152921504606846976"},
      {"as.character.small", "coercion-atomic", "as.character", {"n0.0001"}, "s:1e-04"},
      {"as.character.fraction", "coercion-atomic", "as.character", {"n0.000123456789"}, "s:0.000123456789"},
      {"as.character.fifteen-digits", "coercion-atomic", "as.character", {"n123456789012.3456"}, "s:123456789012.346"},
      {"as.character.negative", "coercion-atomic", "as.character", {"n-2.5"}, "s:-2.5"},
      {"as.character.huge", "coercion-atomic", "as.character", {"n1.5e300"}, "s:1.5e+300"},
      {"as.character.nan", "coercion-atomic", "as.character", {"nNaN"}, "s:NaN"},
      {"as.character.-inf", "coercion-atomic", "as.character", {"n-Infinity"}, "s:-Inf"},
      {"as.character.truth", "coercion-atomic", "as.character", {"bFALSE"}, "s:FALSE"},
      {"as.character.text", "coercion-atomic", "as.character", {"sx"}, "s:x"},
      {"as.character.vector", "coercion-atomic", "as.character", {"v1,2.5"}, "[s:1|s:2.5]"},
      {"as.character.null", "coercion-atomic", "as.character", {"z"}, "[]"},
      {"as.numeric.blanks", "coercion-atomic", "as.numeric", {"s 3.5 "}, "n:3.5"},
      {"as.numeric.exponent", "coercion-atomic", "as.numeric", {"s1e3"}, "n:1000"},
      {"as.numeric.signs", "coercion-atomic", "as.numeric", {"t+4|-.5|5.|1E-2"}, "[n:4|n:-0.5|n:5|n:0.01]"},
      {"as.numeric.hex", "coercion-atomic", "as.numeric", {"s0x1A"}, "n:26"},
      {"as.numeric.infinite", "coercion-atomic", "as.numeric", {"t-Inf|infinity"}, "[n:-Inf|n:Inf]"},
      {"as.numeric.bad", "coercion-atomic", "as.numeric", {"sabc"}, "n:NaN"},
      {"as.numeric.type-suffix", "coercion-atomic", "as.numeric", {"t1d|1.5f"}, "[n:NaN|n:NaN]"},
      {"as.numeric.empty", "coercion-atomic", "as.numeric", {"s"}, "n:NaN"},
      {"as.numeric.dot", "coercion-atomic", "as.numeric", {"s."}, "n:NaN"},
      {"as.numeric.vector", "coercion-atomic", "as.numeric", {"t1|x|2"}, "[n:1|n:NaN|n:2]"},
      {"as.numeric.truth", "coercion-atomic", "as.numeric", {"bTRUE"}, "n:1"},
      {"as.numeric.number", "coercion-atomic", "as.numeric", {"n2.5"}, "n:2.5"},
      {"as.integer.text", "coercion-atomic", "as.integer", {"t3.7|-3.7"}, "[n:3|n:-3]"},
      {"paste.values", "character", "paste", {"sa", "n1", "bTRUE"}, "s:a 1 TRUE"},
      {"paste.fraction", "character", "paste", {"sx", "n0.30000000000000004"}, "s:x 0.3"},
      {"paste.null", "character", "paste", {"sa", "z", "sb"}, "s:a  b"},
      {"paste0.number", "character", "paste0", {"sn=", "n3"}, "s:n=3"},
      {"paste0.large", "character", "paste0", {"s#", "n100000"}, "s:#1e+05"},
  };
}

// The table as the test programs read it: one case a line, the label, the
// kernel, the name and the arguments separated by tabs.
inline std::string TextCasesFile(const std::vector<TextCase>& cases) {
  std::string out;
  for (const TextCase& c : cases) {
    out += c.label + "\t" + c.kernel + "\t" + c.name;
    for (const std::string& a : c.args) out += "\t" + a;
    out += "\n";
  }
  return out;
}

// The elements of a printed value ("[a|b]" or "a"), and whether it is a
// vector.
inline std::vector<std::string> PrintedElements(const std::string& text, bool& vector) {
  vector = text.size() >= 2 && text.front() == '[' && text.back() == ']';
  const std::string inner = vector ? text.substr(1, text.size() - 2) : text;
  std::vector<std::string> out;
  if (vector && inner.empty()) return out;
  std::stringstream parts(inner);
  for (std::string part; std::getline(parts, part, '|');) out.push_back(part);
  if (!inner.empty() && inner.back() == '|') out.emplace_back();
  return out;
}

// Whether a printed element is the wanted one: texts and truths exactly,
// numbers within a relative 1e-12 (NaN equal to NaN).
inline bool SameElement(const std::string& got, const std::string& want) {
  if (!want.starts_with("n:") || !got.starts_with("n:")) return got == want;
  const std::string a = got.substr(2), b = want.substr(2);
  char* endA = nullptr;
  char* endB = nullptr;
  const double x = std::strtod(a.c_str(), &endA), y = std::strtod(b.c_str(), &endB);
  if (endA != a.c_str() + a.size() || endB != b.c_str() + b.size()) return false;
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
  return x == y || std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), std::fabs(y));
}

// Writes the table to "texts.txt" in `dir`, runs `path args` there and
// compares each "label<TAB>value" line the program prints with R's answer.
inline void ExpectTextAgreement(const std::filesystem::path& dir, const std::string& path,
                                const std::vector<std::string>& args) {
  const std::vector<TextCase> cases = TextCases();
  std::ofstream(dir / "texts.txt", std::ios::binary) << TextCasesFile(cases);
  const ProcessOutcome run = RunIn(dir, path, args);
  ASSERT_TRUE(run.success()) << run.output.substr(0, 4000);
  const auto got = Labelled(run.output);
  for (const TextCase& c : cases) {
    auto it = got.find(c.label);
    if (it == got.end()) {
      ADD_FAILURE() << "the program printed no " << c.label << "\n" << run.output.substr(0, 4000);
      continue;
    }
    bool gotVector = false, wantVector = false;
    const std::vector<std::string> printed = PrintedElements(it->second, gotVector);
    const std::vector<std::string> wanted = PrintedElements(c.want, wantVector);
    bool same = gotVector == wantVector && printed.size() == wanted.size();
    for (size_t i = 0; same && i < printed.size(); ++i) same = SameElement(printed[i], wanted[i]);
    EXPECT_TRUE(same) << c.label << ": " << c.name << " printed " << it->second << ", R gives " << c.want;
  }
}

}  // namespace qm::testutil
