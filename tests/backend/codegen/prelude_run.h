// Helpers shared by the tests that compile a target's prelude together with a
// test program and run it: finding a toolchain, writing the program, running
// tools through the process module, reading the "label<TAB>value" lines the
// programs print, and the shared table of exact-integer cases.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "backend/codegen/runtime/preludes.h"
#include "backend/semantic/exact_integer.h"
#include "support/process.h"
#include "../../testing/crossprobe_run.h"

namespace qm::testutil {

// The executable `name` found on the search path, or "".
inline std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
  }
  return "";
}

// The test program of a target, kept beside these tests.
inline std::string ProgramText(const std::string& file) {
  return ReadFile(std::filesystem::path(QM_SOURCE_DIR) / "tests/backend/codegen/prelude_programs" / file);
}

// Writes the target's assembled prelude, a newline and then `program` to
// `path`, as generated programs are laid out.
inline void WriteProgram(const std::filesystem::path& path, const std::string& target, const std::string& program) {
  std::ofstream(path, std::ios::binary) << targetPreludeExisting(target) << "\n" << program;
}

// Runs a tool or a built program in `dir` (compilers are slow: the limit is
// generous and only guards against a hang).
inline ProcessOutcome RunIn(const std::filesystem::path& dir, const std::string& path,
                            const std::vector<std::string>& args, int seconds = 240) {
  ProcessSpec spec;
  spec.path = path;
  spec.args = args;
  spec.dir = dir.string();
  spec.timeout = std::chrono::seconds(seconds);
  auto outcome = RunProcess(spec);
  if (!outcome.ok()) {
    ADD_FAILURE() << "cannot run " << path << ": " << outcome.error().Text();
    return {};
  }
  return *outcome;
}

// The "label<TAB>value" lines of a program's output, by label; other lines
// are kept under "" in order.
inline std::map<std::string, std::string> Labelled(const std::string& output) {
  std::map<std::string, std::string> out;
  std::stringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      out[""] += line + "\n";
      continue;
    }
    out[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return out;
}

struct Expect {
  std::string label;
  std::string want;
};

// Every expected label is printed with its value.
inline void ExpectLabels(const std::string& output, const std::vector<Expect>& table) {
  const auto got = Labelled(output);
  for (const Expect& e : table) {
    auto it = got.find(e.label);
    if (it == got.end()) {
      ADD_FAILURE() << "the program printed no " << e.label << "\n" << output;
      continue;
    }
    EXPECT_EQ(it->second, e.want) << e.label;
  }
}

// The numbers an R program prints, as R writes them (at most seven
// significant digits, fixed notation unless the scientific one is narrower,
// a tie to the even neighbour): each prelude's test program prints these
// labels with the setting of rPrintDigitsDeclaration at 7.
inline std::vector<Expect> RDigitsExpectations() {
  return {
      {"rdigits.third", "0.3333333"},
      {"rdigits.pi", "3.141593"},
      {"rdigits.1e5", "1e+05"},
      {"rdigits.123456", "123456"},
      {"rdigits.rounded", "1234568"},
      {"rdigits.small", "1e-04"},
      {"rdigits.sum", "0.3"},
      {"rdigits.1e15", "1e+15"},
      {"rdigits.whole", "123456789"},
      {"rdigits.negative", "-2.5"},
      {"rdigits.tie-below", "999999.9"},
      {"rdigits.carry", "1e+05"},
      {"rdigits.tie-even", "123456.8"},
      {"rdigits.huge", "1.5e+300"},
      {"rdigits.tiny", "-1e-07"},
      {"rdigits.fraction", "0.0001234568"},
      {"rdigits.zero", "0"},
      {"rdigits.nan", "NaN"},
      {"rdigits.inf", "Inf"},
      {"rdigits.-inf", "-Inf"},
      // A vector of numbers: one number of decimals, one width, R's switch
      // to scientific notation.
      {"rvector.decimals", "[1]  1.5  2.0 10.0"},
      {"rvector.scientific", "[1] 1e+05 1e+00"},
      {"rvector.sign-nan", "[1] -0.25   NaN 12.00"},
  };
}

// One case of the shared exact-integer table: an operation at one width and
// signedness over operands given as literals of their own width, with the
// answer of the C++ exact integers ("i8:-128", "u64:255", "true", "text:-1").
struct ExactCase {
  std::string name;
  int bits = 8;
  bool isSigned = true;
  std::string text;
  std::vector<exactInteger> operands;
  std::string want;
};

inline std::string ShowExact(const ExactValue& value) {
  if (auto* x = std::get_if<exactInteger>(&value)) {
    return std::string(x->isSigned ? "i" : "u") + std::to_string(x->bits) + ":" + x->String();
  }
  if (auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  return "text:" + std::get<std::string>(value);
}

// Interesting values of each width: zero, one, small numbers, the width
// itself (a shift count that clears everything), the extremes.
inline std::vector<exactInteger> ExactSamples(int bits, bool isSigned) {
  std::vector<std::string> texts;
  const std::string width = std::to_string(bits);
  if (isSigned) {
    const exactInteger min{uint64_t{1} << (bits - 1), bits, true};
    const exactInteger max{(uint64_t{1} << (bits - 1)) - 1, bits, true};
    texts = {"0", "1", "-1", "2", "-7", width, min.String(), max.String()};
  } else {
    const exactInteger max{~uint64_t{0}, bits, false};
    texts = {"0", "1", "2", "7", width, max.normalized().String()};
  }
  std::vector<exactInteger> out;
  for (const std::string& t : texts) {
    auto v = parseExactIntegerValue(bits, isSigned, t);
    if (!v.ok()) {
      ADD_FAILURE() << "bad sample " << t << ": " << v.error().Text();
      continue;
    }
    out.push_back(*v);
  }
  return out;
}

// The shared table: every one of the 23 operations at 8, 16, 32 and 64 bits,
// signed and unsigned, over all sample operands (pairs for the binary
// operations, every source type for "integer.convert"). Cases the C++ exact
// integers refuse (a zero divisor) are left out; each runtime's refusals are
// tested on their own.
inline std::vector<ExactCase> ExactCases() {
  std::vector<ExactCase> cases;
  auto add = [&](const std::string& name, int bits, bool isSigned, const std::string& text,
                 std::vector<exactInteger> operands) {
    std::vector<ExactOperand> values;
    for (const exactInteger& x : operands) values.push_back(ExactOperand::Exact(x));
    auto result = exactIntegerOperation(name, bits, isSigned, text, values);
    if (!result.ok()) return;
    cases.push_back({name, bits, isSigned, text, std::move(operands), ShowExact(*result)});
  };
  const int widths[] = {8, 16, 32, 64};
  for (int bits : widths) {
    for (bool isSigned : {true, false}) {
      const auto samples = ExactSamples(bits, isSigned);
      for (const exactInteger& a : samples) {
        add("integer.literal", bits, isSigned, a.String(), {});
        for (const char* name : {"integer.value", "integer.format", "integer.negate", "integer.complement"}) {
          add(name, bits, isSigned, "", {a});
        }
        for (int from : widths) {
          for (bool fromSigned : {true, false}) {
            for (const exactInteger& x : ExactSamples(from, fromSigned)) add("integer.convert", bits, isSigned, "", {x});
          }
        }
        for (const exactInteger& b : samples) {
          for (const auto& [name, rule] : integerRules()) {
            if (rule.arity == 2) add(name, bits, isSigned, "", {a, b});
          }
        }
      }
    }
  }
  return cases;
}

// The table as the test programs read it: one case a line,
// "name bits signed text count" then "bits signed text" per operand, with 1
// and 0 for the signedness and "_" for an empty text.
inline std::string ExactCasesFile(const std::vector<ExactCase>& cases) {
  std::string out;
  for (const ExactCase& c : cases) {
    out += c.name + " " + std::to_string(c.bits) + " " + (c.isSigned ? "1" : "0") + " " +
           (c.text.empty() ? "_" : c.text) + " " + std::to_string(c.operands.size());
    for (const exactInteger& x : c.operands) {
      out += " " + std::to_string(x.bits) + " " + (x.isSigned ? "1" : "0") + " " + x.String();
    }
    out += "\n";
  }
  return out;
}

// Writes the table to "cases.txt" in `dir`, runs `path args` there, and
// compares the program's lines with the C++ answers, one line per case.
inline void ExpectExactAgreement(const std::filesystem::path& dir, const std::string& path,
                                 const std::vector<std::string>& args) {
  const std::vector<ExactCase> cases = ExactCases();
  std::ofstream(dir / "cases.txt", std::ios::binary) << ExactCasesFile(cases);
  const ProcessOutcome run = RunIn(dir, path, args);
  ASSERT_TRUE(run.success()) << run.output.substr(0, 4000);
  std::vector<std::string> lines;
  std::stringstream stream(run.output);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  ASSERT_GT(cases.size(), 5000u);
  ASSERT_EQ(lines.size(), cases.size()) << run.output.substr(0, 4000);
  int shown = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    if (lines[i] == cases[i].want) continue;
    const ExactCase& c = cases[i];
    std::string operands;
    for (const exactInteger& x : c.operands) operands += " " + x.String();
    ADD_FAILURE() << c.name << " " << c.bits << (c.isSigned ? "s" : "u") << " " << c.text << operands
                  << ": runtime " << lines[i] << ", C++ " << c.want;
    if (++shown == 20) break;
  }
}

// One case of the shared table of the runtimes' numeric and text functions:
// the call of `name` (kernel `kernel`) on the arguments, each written as the
// test programs read it ("n<number>", "s<text>" or "v<number>,<number>..."),
// and R's answer, one number per element.
struct FunctionCase {
  std::string label;
  std::string kernel;
  std::string name;
  std::vector<std::string> args;
  std::vector<double> want;
};

// R's answers (checked against R itself): truncation toward zero, rounding
// half to even and to a number of digits, significant digits, logarithms
// with a base, the functions of pi times x exact at whole and half numbers,
// and nchar counting characters (not bytes) of texts and R's printed form
// of numbers (fixed notation unless the scientific one is shorter).
inline std::vector<FunctionCase> FunctionCases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {
      {"trunc.positive", "numeric-unary", "trunc", {"n7.9"}, {7}},
      {"trunc.negative", "numeric-unary", "trunc", {"n-7.9"}, {-7}},
      {"trunc.half", "numeric-unary", "trunc", {"n-0.5"}, {0}},
      {"trunc.vector", "numeric-unary", "trunc", {"v-1.5,2.5,3"}, {-1, 2, 3}},
      {"round.half-even", "numeric-unary", "round", {"n2.5"}, {2}},
      {"round.half-odd", "numeric-unary", "round", {"n3.5"}, {4}},
      {"round.negative-half", "numeric-unary", "round", {"n-2.5"}, {-2}},
      {"round.zero-half", "numeric-unary", "round", {"n0.5"}, {0}},
      {"round.vector", "numeric-unary", "round", {"v-3.5,1.5,0.4"}, {-4, 2, 0}},
      {"round.digits", "numeric-unary", "round", {"n0.125", "n2"}, {0.12}},
      {"round.digits.below-half", "numeric-unary", "round", {"n2.675", "n2"}, {2.67}},
      {"round.digits.nearest", "numeric-unary", "round", {"n0.15", "n1"}, {0.1}},
      {"round.digits.up", "numeric-unary", "round", {"n95.65", "n1"}, {95.7}},
      {"round.digits.negative", "numeric-unary", "round", {"n1234.5678", "n-2"}, {1200}},
      {"signif.two", "numeric-unary", "signif", {"n123456", "n2"}, {120000}},
      {"signif.half", "numeric-unary", "signif", {"n95.65", "n3"}, {95.6}},
      {"signif.small", "numeric-unary", "signif", {"n-0.00123456", "n3"}, {-0.00123}},
      {"signif.default", "numeric-unary", "signif", {"n3.141592653589793"}, {3.14159}},
      {"log.natural", "numeric-unary", "log", {"n1"}, {0}},
      {"log.base-two", "numeric-unary", "log", {"n8", "n2"}, {3}},
      {"log.base-ten", "numeric-unary", "log", {"n1000", "n10"}, {3}},
      {"log.base-three", "numeric-unary", "log", {"n27", "n3"}, {3}},
      {"log10", "numeric-unary", "log10", {"n1000"}, {3}},
      {"log2", "numeric-unary", "log2", {"n0.125"}, {-3}},
      {"abs", "numeric-unary", "abs", {"v-2.5,3"}, {2.5, 3}},
      {"floor", "numeric-unary", "floor", {"n-7.9"}, {-8}},
      {"ceiling", "numeric-unary", "ceiling", {"n-7.9"}, {-7}},
      {"sqrt", "numeric-unary", "sqrt", {"v16,2"}, {4, 1.4142135623730951}},
      {"sqrt.negative", "numeric-unary", "sqrt", {"n-1"}, {nan}},
      {"sign", "numeric-unary", "sign", {"v-3,0,2"}, {-1, 0, 1}},
      {"exp", "numeric-unary", "exp", {"n1"}, {2.718281828459045}},
      {"expm1", "numeric-unary", "expm1", {"n1e-10"}, {1.00000000005e-10}},
      {"log1p", "numeric-unary", "log1p", {"n1e-10"}, {9.9999999995e-11}},
      {"cos", "numeric-unary", "cos", {"n0"}, {1}},
      {"sin", "numeric-unary", "sin", {"n1"}, {0.8414709848078965}},
      {"tan", "numeric-unary", "tan", {"n1"}, {1.5574077246549023}},
      {"acos", "numeric-unary", "acos", {"n1"}, {0}},
      {"asin", "numeric-unary", "asin", {"n1"}, {1.5707963267948966}},
      {"atan", "numeric-unary", "atan", {"n1"}, {0.7853981633974483}},
      {"cosh", "numeric-unary", "cosh", {"n0"}, {1}},
      {"sinh", "numeric-unary", "sinh", {"n1"}, {1.1752011936438014}},
      {"tanh", "numeric-unary", "tanh", {"n1"}, {0.7615941559557649}},
      {"acosh", "numeric-unary", "acosh", {"n1"}, {0}},
      {"asinh", "numeric-unary", "asinh", {"n-1"}, {-0.881373587019543}},
      {"atanh", "numeric-unary", "atanh", {"n0.5"}, {0.5493061443340549}},
      {"cospi", "numeric-unary", "cospi", {"v0.5,1,2,-1.5"}, {0, -1, 1, 0}},
      {"sinpi", "numeric-unary", "sinpi", {"v1,0.5,-0.5,2"}, {0, 1, -1, 0}},
      {"tanpi", "numeric-unary", "tanpi", {"v0.25,-0.25,1"}, {1, -1, 0}},
      {"gamma", "numeric-unary", "gamma", {"n5"}, {24}},
      {"lgamma", "numeric-unary", "lgamma", {"n10"}, {12.801827480081469}},
      {"gamma.fraction", "numeric-unary", "gamma", {"n5.5"}, {52.342777784553526}},
      {"gamma.negative", "numeric-unary", "gamma", {"n-1.5"}, {2.3632718012073548}},
      {"gamma.large", "numeric-unary", "gamma", {"v171,0.5"}, {7.2574156153088822e+306, 1.7724538509055161}},
      {"lgamma.large", "numeric-unary", "lgamma", {"n100"}, {359.1342053695754}},
      {"lgamma.negative", "numeric-unary", "lgamma", {"n-0.5"}, {1.2655121234846454}},
      {"lgamma.whole", "numeric-unary", "lgamma", {"v1,2"}, {0, 0}},
      {"digamma", "numeric-unary", "digamma", {"v2,-0.5,100,1e-5"},
       {0.42278433509846747, 0.036489973978577089, 4.6001618527380881, -100000.57719921567}},
      {"digamma.pole", "numeric-unary", "digamma", {"n0"}, {nan}},
      {"trigamma", "numeric-unary", "trigamma", {"v1,-1.5,30"}, {1.6449340668482264, 9.3792466449891236, 0.03389506035773994}},
      {"nchar.text", "character", "nchar", {"sword"}, {4}},
      {"nchar.code-points", "character", "nchar", {"sh\xc3\xa9llo"}, {5}},
      {"nchar.empty", "character", "nchar", {"s"}, {0}},
      {"nchar.whole", "character", "nchar", {"n123"}, {3}},
      {"nchar.scientific", "character", "nchar", {"n100000"}, {5}},
      {"nchar.fixed", "character", "nchar", {"n123456"}, {6}},
      {"nchar.fraction", "character", "nchar", {"n-1.5"}, {4}},
      {"nchar.fifteen-digits", "character", "nchar", {"n0.3333333333333333"}, {17}},
      {"nchar.small", "character", "nchar", {"n0.0001"}, {5}},
      {"nchar.vector", "character", "nchar", {"v1,22,333"}, {1, 2, 3}},
  };
}

// The table as the test programs read it: one case a line, the label, the
// kernel, the name and the arguments separated by tabs.
inline std::string FunctionCasesFile(const std::vector<FunctionCase>& cases) {
  std::string out;
  for (const FunctionCase& c : cases) {
    out += c.label + "\t" + c.kernel + "\t" + c.name;
    for (const std::string& a : c.args) out += "\t" + a;
    out += "\n";
  }
  return out;
}

// The numbers of a printed value: brackets, commas and blanks separate
// them; NaN in any spelling.
inline std::vector<double> PrintedNumbers(const std::string& text) {
  std::vector<double> out;
  std::string token;
  auto flush = [&] {
    if (token.empty()) return;
    std::string lower;
    for (char ch : token) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == "nan") {
      out.push_back(std::numeric_limits<double>::quiet_NaN());
    } else {
      char* end = nullptr;
      const double v = std::strtod(token.c_str(), &end);
      out.push_back(end == token.c_str() + token.size() ? v : std::numeric_limits<double>::infinity());
    }
    token.clear();
  };
  for (char ch : text) {
    if (ch == '[' || ch == ']' || ch == ',' || ch == ' ' || ch == '\t' || ch == '@' || ch == '(' || ch == ')') {
      flush();
    } else {
      token += ch;
    }
  }
  flush();
  return out;
}

// Writes the table (less the functions in `without`) to "functions.txt" in
// `dir`, runs `path args` there and compares each "label<TAB>value" line the
// program prints with R's answer, within a relative 1e-12.
inline void ExpectFunctionAgreement(const std::filesystem::path& dir, const std::string& path,
                                    const std::vector<std::string>& args,
                                    const std::vector<std::string>& without = {}) {
  std::vector<FunctionCase> cases;
  for (const FunctionCase& c : FunctionCases()) {
    if (std::find(without.begin(), without.end(), c.name) == without.end()) cases.push_back(c);
  }
  std::ofstream(dir / "functions.txt", std::ios::binary) << FunctionCasesFile(cases);
  const ProcessOutcome run = RunIn(dir, path, args);
  ASSERT_TRUE(run.success()) << run.output.substr(0, 4000);
  const auto got = Labelled(run.output);
  for (const FunctionCase& c : cases) {
    auto it = got.find(c.label);
    if (it == got.end()) {
      ADD_FAILURE() << "the program printed no " << c.label << "\n" << run.output.substr(0, 4000);
      continue;
    }
    const std::vector<double> printed = PrintedNumbers(it->second);
    bool same = printed.size() == c.want.size();
    for (size_t i = 0; same && i < printed.size(); ++i) {
      const double a = printed[i], b = c.want[i];
      same = (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)) ||
             (a == 0 && b == 0);
    }
    std::string want;
    for (double w : c.want) want += " " + std::to_string(w);
    EXPECT_TRUE(same) << c.label << ": " << c.name << " printed " << it->second << ", R gives" << want;
  }
}

}  // namespace qm::testutil
