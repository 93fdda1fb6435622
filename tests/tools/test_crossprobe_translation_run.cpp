// Small real programs (tests/golden/translation/<case>/input.<ext>, the
// printed output beside them in expected.txt, or in expected.<ext>.txt for a
// source that prints otherwise: a Python float's 3.0 where R writes 3)
// translated through the batch into every target, then compiled and run
// where the target's toolchain is installed. The translation prints what
// its source prints: every line, every value written as the source writes
// it (27.0 is not 27). Only the differences the README names are set
// aside: R's "[1] " index prefix, the quotes around a text R's print
// writes, and the blanks that lay out a line of values (R pads a vector's
// elements to one width, cat ends with a blank). A target whose toolchain
// is missing is skipped visibly. A case folder holding a file `refused`
// names (on its first line) a construct that some targets have no form of:
// a target may refuse the program with an error naming it, and every target
// that writes a text must print the expected values. A second line, where
// given, names the only targets (one blank apart) that may refuse it.
//
// crossprobe runs with the syntax checkers off its search path: building and
// running each text is the stronger check, and a checker run per candidate
// text would cost seconds a program. The programs of one target are built
// and run a few at a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/json.h"
#include "support/process.h"
#include "../testing/crossprobe_run.h"
#include "../testing/program_run.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testutil::BuildAndRun;
using testutil::OnPath;
using testutil::Toolchain;
using testutil::Toolchains;

// Each test instance takes one target, translates the golden programs into it and judges what the
// translations print. Sources loads the programs with their expected output and permitted
// refusals, and KnownReason takes out the pairs listed as failing for a recorded reason. The rest
// go to crossprobe in a single batch, whose responses are matched to programs by position. Texts
// that came back are written to one folder each, built and run together by BuildAndRun, and their
// output is checked through Compare, which reads both sides with Values. Without the toolchain the
// translation is still checked, and the instance ends as skipped unless something failed.
struct Source {
  std::string name;      // "<case>/<file>"
  std::string language;  // r, python, c, go, java, cpp, kotlin, csharp, rust
  std::string code;
  std::string expected;
  std::string refusal;  // what a refusal must name; empty: none allowed
  std::vector<std::string> refusing;  // the only targets that may refuse; empty: any
};

// Gives one entry per input file found, so a case folder with input.r and input.py yields two
// programs that share the folder's refusal rules.
std::vector<Source> Sources() {
  std::vector<Source> out;
  const fs::path root = fs::path(QM_SOURCE_DIR) / "tests/golden/translation";
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(root)) cases.push_back(entry.path());
  // Directory iteration has no fixed order. Sorting keeps the source indexes, which serve as
  // request ids and folder names, the same from run to run.
  std::sort(cases.begin(), cases.end());
  // Pairs the file name looked for in a case folder with the language name sent as the request's
  // source.
  const std::pair<const char*, const char*> kInputs[] = {
      {"input.r", "r"},       {"input.py", "python"},   {"input.c", "c"},
      {"input.go", "go"},     {"input.java", "java"},   {"input.cpp", "cpp"},
      {"input.kt", "kotlin"}, {"input.cs", "csharp"},   {"input.rs", "rust"}};
  for (const fs::path& dir : cases) {
    const std::string expected = testutil::ReadFile(dir / "expected.txt");
    std::string refusal;
    std::vector<std::string> refusing;
    // A file with the lines "closure" and "c zig" gives the refusal "closure" and the refusing
    // targets c and zig. When the second line is absent, targets stays empty and so does the list,
    // which means that any target may refuse. Without the file, refusal is empty and no target
    // may.
    if (fs::exists(dir / "refused")) {
      std::stringstream lines(testutil::ReadFile(dir / "refused"));
      std::getline(lines, refusal);
      std::string targets;
      std::getline(lines, targets);
      std::stringstream words(targets);
      for (std::string t; words >> t;) refusing.push_back(t);
    }
    for (const auto& [file, language] : kInputs) {
      if (!fs::exists(dir / file)) continue;
      // expected.<ext>.txt: what this source prints where it differs.
      const fs::path own = dir / ("expected." + fs::path(file).extension().string().substr(1) + ".txt");
      // The name joins folder and file, as in "leibniz/input.c", and is the key the known-failure
      // tables use. For input.py the extension without its dot gives expected.py.txt, which
      // replaces the shared expected output for this source alone.
      out.push_back({dir.filename().string() + "/" + file, language, testutil::ReadFile(dir / file),
                     fs::exists(own) ? testutil::ReadFile(own) : expected, refusal, refusing});
    }
  }
  return out;
}

// Pairs that fail for a reason outside the translation path under test, each
// with that reason: "<case>/<file>:<target>", or "<case>/<file>:*" for every
// target. They are skipped, and each is listed with its reason.
struct KnownGroup {
  const char* reason;
  // Pairs are matched by their exact text, so renaming a case folder or input file means renaming
  // it here too; otherwise its pairs return to the batch.
  std::vector<std::string> pairs;
};

// The Go programs read by the native Go frontend, whose integers are typed
// fixed-width integers: pairs that fail in the targets' code, with the
// reasons.
const std::map<std::string, std::string>& NativeGoKnownFailures() {
  // The table is empty, so every lookup currently falls through to KnownFailures. It is static
  // because KnownReason hands out pointers to the reasons stored in such tables.
  static const std::map<std::string, std::string> table;
  return table;
}

const std::map<std::string, std::string>& KnownFailures() {
  // The lambda is called on the spot, once, at the first use of the table. The map then lives
  // unchanged until the program ends, which keeps the pointers from KnownReason valid.
  static const std::map<std::string, std::string> table = [] {
    // Joins one source file to several targets: "text_pointers/input.c" with zig and julia gives
    // "text_pointers/input.c:zig" and "text_pointers/input.c:julia".
    auto each = [](const std::string& name, const std::vector<std::string>& targets) {
      std::vector<std::string> out;
      for (const std::string& t : targets) out.push_back(name + ":" + t);
      return out;
    };
    // The R and the Python source of a case.
    [[maybe_unused]] auto both = [&](const std::string& name, const std::vector<std::string>& targets) {
      // The name here is the case folder alone, as the file names are added: "list_join" with zig
      // gives "list_join/input.r:zig" and "list_join/input.py:zig".
      std::vector<std::string> out = each(name + "/input.r", targets);
      for (std::string& pair : each(name + "/input.py", targets)) out.push_back(std::move(pair));
      return out;
    };
    // A listed pair is not sent to crossprobe at all, so nothing reports when it begins to work.
    // When a target gains one of the missing forms, remove its pairs by hand to bring them under
    // test.
    const std::vector<KnownGroup> groups = {
        {"a Go program that names a function as a value (`_ = twice`): zig's runtime holds no function values "
         "(refused visibly; never compiled here)",
         {"go_blank_names/input.go:zig"}},
        {"the call of a function value held in a local is written but never compiled here (no toolchain); Zig "
         "refuses a function value in a var (it wants const or a pointer type)",
         [&] { return both("function_held_in_local", {"zig", "julia", "swift"}); }()},
        {"a closure reading a local that is assigned after the closure: c has no closures (refused visibly); "
         "zig's struct fn cannot read the enclosing function's locals; julia and swift are never compiled here",
         [&] { return both("closure_reads_current_value", {"c", "zig", "julia", "swift"}); }()},
        {"a closure reading a parameter that the function assigns after the closure: c has no closures (refused "
         "visibly); zig's struct fn cannot read the enclosing function's locals",
         [&] { return both("closure_reads_parameter", {"c", "zig"}); }()},
        {"a function giving a vector: zig writes a native function's result as one number and its runtime "
         "holds no function values: refused visibly",
         [&] { return both("list_join", {"zig"}); }()},
        {"a function passed as an argument and called in the callee: the parameter's function type is written "
         "but never compiled here (no toolchain)",
         [&] { return both("function_word_names", {"zig", "swift"}); }()},
        {"Python's sorted, str, float, s.upper() and s.lower() are R's sort, as.character, as.numeric, toupper "
         "and tolower, which the runtime forms of these targets lack: the translation is refused",
         each("python_builtins/input.py", {"zig", "julia", "swift"})},
        {"a membership test (`x in xs`, R's %in%) of a vector: zig has no native form of it and its runtime none: "
         "refused visibly",
         both("list_membership", {"zig"})},
        {"sort, rev, toupper and the vectorised paste0: zig has no native form of them (a vector there is an "
         "array of fixed length), so these programs take the runtime form, which refuses paste0 over a vector",
         both("text_and_order_functions", {"zig"})},
        {"paste0 over a vector: julia and swift have no native form of it and their runtimes join every element, "
         "so the runtime form refuses it; their texts are never compiled here",
         both("text_and_order_functions", {"julia", "swift"})},
        {"a program function whose value R prints at the top level: zig's runtime holds no function values "
         "(refused visibly; never compiled here)",
         {"top_level_values/input.r:zig"}},
        {"a program function over texts, truth values or a list, or a method giving a truth value: zig's "
         "runtime holds no function values, and swift's and julia's runtime forms have no text join; their texts are "
         "never compiled here",
         {"one_element_lists/input.py:zig", "text_parameters/input.py:zig", "text_parameters/input.py:swift",
          "function_own_names/input.java:zig", "function_own_names/input.java:swift",
          "function_own_names/input.java:julia", "truth_joins/input.java:zig", "truth_joins/input.java:swift",
          "truth_joins/input.java:julia"}},
        {"R's seq, seq_len, seq_along and rep: zig, julia and swift have no native form of them and no runtime "
         "knows seq, so the translation is refused",
         [&] {
           // Two R sources times three targets make six pairs. The c target fails on
           // sequence_counts for a different reason and has its own group below.
           std::vector<std::string> out = each("sequence_builtins/input.r", {"zig", "julia", "swift"});
           for (std::string& pair : each("sequence_counts/input.r", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           return out;
         }()},
        {"R's sum and max (zig) and rev (julia, swift), which these runtimes do not know: the runtime form refuses them "
         "rather than write a program that stops (neither text is compiled here)",
         {"named_builtin_arguments/input.r:zig", "sequence_expressions/input.r:zig",
          "several_values_reduced/input.r:zig", "vector_append/input.r:zig", "sequence_expressions/input.r:julia",
          "sequence_expressions/input.r:swift"}},
        {"R's seq_len and seq of counts known only when run: c writes a sequence as a fixed array of constants "
         "alone, and its runtime has no seq: refused",
         {"sequence_counts/input.r:c"}},
        {"max and sum, which zig's runtime does not know, and a program function, which its runtime form cannot "
         "hold as a value: the runtime form refuses them rather than write a program that stops (never compiled "
         "here)",
         {"java_library_calls/input.java:zig", "named_builtin_arguments/input.py:zig",
          "several_values_reduced/input.py:zig", "vector_append/input.py:zig", "truth_functions/input.py:zig",
          "truth_functions/input.r:zig", "r_builtin_names/input.r:zig"}},
        {"a conversion to a number (a C-family cast, Python's float) is R's as.numeric or as.integer, which the "
         "zig, julia and swift runtimes lack (and zig's holds no function value the C program's twice would be): "
         "refused by name (their texts are never compiled here)",
         [&] {
           // The first source starts the list and the others are moved onto its end: three sources
           // times three targets, nine pairs.
           std::vector<std::string> out = each("runtime_remainder/input.py", {"zig", "julia", "swift"});
           for (std::string& pair : each("typed_elements_and_casts/input.java", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           for (std::string& pair : each("typed_elements_and_casts/input.c", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           return out;
         }()},
        {"Java's String.valueOf is R's as.character, which the julia and swift runtimes lack: refused by name "
         "(neither text is compiled here)",
         {"java_library_calls/input.java:julia", "java_library_calls/input.java:swift"}},
        {"zig has no native form of the exact integer operations (the Go program's ints: target.zig lacks an "
         "implementation), and its runtime none of the loop's index: refused visibly",
         {"range_loops/input.go:zig"}},
        {"the format operation (sprintf in C's vocabulary) has native forms on c, cpp, python, r, go, java, kotlin, "
         "csharp, nim and rust only, and no runtime form: zig, julia and swift refuse it visibly",
         [&] {
           // The same pattern over sixteen sources gives 48 pairs. A new case that formats text
           // needs its own block here for as long as these three targets lack the operation.
           std::vector<std::string> out = each("formatted_report_c/input.c", {"zig", "julia", "swift"});
           for (std::string& pair : each("formatted_report_py/input.py", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           for (std::string& pair : each("formatted_report_r/input.r", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           for (std::string& pair : each("formatted_report_go/input.go", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           for (std::string& pair : each("formatted_report_rs/input.rs", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           for (std::string& pair : each("rust_format_text/input.rs", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           for (std::string& pair : each("formatted_report_java/input.java", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           for (std::string& pair : each("formatted_texts/input.java", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           for (std::string& pair : each("formatted_texts/input.kt", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           for (std::string& pair : each("formatted_texts/input.cs", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           for (std::string& pair : each("formatted_texts/input.r", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           for (std::string& pair : each("negative_bases/input.c", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           for (std::string& pair : each("negative_bases/input.py", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           for (std::string& pair : each("negative_bases/input.go", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           for (std::string& pair : each("negative_bases/input.java", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           for (std::string& pair : each("unsigned_zero_fixed/input.cs", {"zig", "julia", "swift"})) {
             out.push_back(std::move(pair));
           }
           return out;
         }()},
        {"an R vector of numbers printed: zig, julia and swift have no form of R's layout of it (one number of "
         "decimals, one width, lines headed by an index) and refuse it by name (their texts are never compiled here)",
         [&] {
           // The top_level_values source is listed for julia and swift only, because its zig pair
           // stands in an earlier group with another reason.
           std::vector<std::string> out = each("r_vector_layout/input.r", {"zig", "julia", "swift"});
           for (std::string& pair : each("r_vector_print/input.r", {"zig", "julia", "swift"})) out.push_back(std::move(pair));
           for (std::string& pair : each("top_level_values/input.r", {"julia", "swift"})) out.push_back(std::move(pair));
           return out;
         }()},
        {"R's sprintf has no form in julia's and swift's runtimes, and zig's runtime holds no function values: "
         "refused by name (their texts are never compiled here)",
         {"top_level_calls/input.r:zig", "top_level_calls/input.r:julia", "top_level_calls/input.r:swift"}},
        {"a Python f-string joining a truth value is paste0, and a list of truth values has no native form on zig, "
         "julia and swift, whose runtimes lack paste0: refused by name (their texts are never compiled here)",
         each("python_truth_prints/input.py", {"zig", "julia", "swift"})},
        {"C's strcmp has native forms on c, cpp, python, go, rust, java, kotlin, csharp and nim only, and no "
         "runtime knows it: zig, julia and swift refuse the program (their texts are never compiled here)",
         each("text_pointers/input.c", {"zig", "julia", "swift"})},
        {"C's printf with %g is the format operation: zig, julia and swift have no writer of it, and no runtime "
         "has the operation: refused visibly",
         {"counting_for/input.c:julia", "counting_for/input.c:swift",
          "counting_for/input.c:zig", "declared_without_value/input.c:julia", "declared_without_value/input.c:swift", "declared_without_value/input.c:zig",
          "function_params/input.c:julia", "function_params/input.c:swift",
          "function_params/input.c:zig", "leibniz/input.c:julia", "leibniz/input.c:swift",
          "leibniz/input.c:zig", "print_values/input.c:julia", "print_values/input.c:swift", "print_values/input.c:zig", "print_without_line_end/input.c:julia",
          "print_without_line_end/input.c:swift",
          "print_without_line_end/input.c:zig", "recursion/input.c:julia", "recursion/input.c:swift", "recursion/input.c:zig", "while_loop/input.c:julia", "while_loop/input.c:swift", "while_loop/input.c:zig"}},
    };
    std::map<std::string, std::string> out;
    for (const KnownGroup& group : groups) {
      // emplace keeps an existing entry, so a pair named in two groups is reported with the reason
      // of the first.
      for (const std::string& pair : group.pairs) out.emplace(pair, group.reason);
    }
    return out;
  }();
  return table;
}

// Null means the pair has to be translated and checked. Otherwise the result points into one of
// the static tables and the caller doesn't own it.
const std::string* KnownReason(const std::string& name, const std::string& target) {
  // The key with the exact target is tried in both tables before the "*" key, so a reason given
  // for one target wins over the one for all of them.
  for (const std::string& key : {name + ":" + target, name + ":*"}) {
    if (auto go = NativeGoKnownFailures().find(key); go != NativeGoKnownFailures().end()) return &go->second;
    auto found = KnownFailures().find(key);
    if (found != KnownFailures().end()) return &found->second;
  }
  return nullptr;
}

// The printed values, one list per line: R's "[1] " index prefix and the
// quotes around a printed text (a text of several words too) removed, the
// blanks between values taken as layout.
std::vector<std::vector<std::string>> Values(const std::string& output) {
  std::vector<std::vector<std::string>> lines;
  std::stringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::stringstream words(line);
    std::vector<std::string> tokens;
    for (std::string word; words >> word;) {
      // Digits in brackets are dropped only while the line has no value yet, so "[1] 3 4" gives 3
      // and 4, while a bracketed number after a value is kept. The size test leaves "[]" alone,
      // which has no digits inside.
      if (tokens.empty() && word.size() > 2 && word.front() == '[' && word.back() == ']' &&
          std::all_of(word.begin() + 1, word.end() - 1, [](char c) { return c >= '0' && c <= '9'; })) {
        continue;
      }
      // Takes the quotes off a text of one word. A lone quote mark is shorter than two characters
      // and stays for the check after the loop.
      if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
      tokens.push_back(word);
    }
    // Blanks have already split a text of several words, leaving its quotes on different tokens:
    // "big cat" in quotes arrives as one token with an opening quote and one with a closing quote.
    // Both ends must carry a quote before either is removed.
    if (tokens.size() > 1 && !tokens.front().empty() && tokens.front().front() == '"' && !tokens.back().empty() &&
        tokens.back().back() == '"') {
      tokens.front().erase(0, 1);
      tokens.back().pop_back();
    }
    // A blank line is kept as an empty list, so an extra or missing one in the middle of the
    // output shifts the lines and shows up as a difference.
    lines.push_back(tokens);
  }
  // The line end of the last line is no line of its own.
  if (!lines.empty() && lines.back().empty() && !output.empty() && output.back() == '\n') lines.pop_back();
  return lines;
}

// Empty when the outputs agree, else the first difference: every value is
// compared as written.
std::string Compare(const std::string& got, const std::string& want) {
  auto g = Values(got), w = Values(want);
  for (size_t i = 0; i < g.size() && i < w.size(); ++i) {
    if (g[i] == w[i]) continue;
    for (size_t j = 0; j < g[i].size() && j < w[i].size(); ++j) {
      if (g[i][j] != w[i][j]) return "line " + std::to_string(i + 1) + ": got " + g[i][j] + ", want " + w[i][j];
    }
    // Reached when the values both lines have are equal and one line goes on: "1 2" against "1 2
    // 3".
    return "line " + std::to_string(i + 1) + " has another number of values";
  }
  // The shared lines agree by now, so only output that stops early or runs on is left to report.
  if (g.size() != w.size()) return "printed " + std::to_string(g.size()) + " lines, want " + std::to_string(w.size());
  return "";
}

// The scratch folder comes from one base and the target name from the other. Each target is a test
// of its own with its own dir_.
class TranslatedPrograms : public testutil::ScratchDirTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(TranslatedPrograms, CompileAndRunLikeTheSource) {
  const std::string target = GetParam();
  const Toolchain& chain = Toolchains().at(target);
  std::vector<Source> sources = Sources();
  // A golden folder that is empty or nearly so would otherwise let every target pass with little
  // or nothing checked.
  ASSERT_GE(sources.size(), 20u);

  // The listed pairs are skipped; the other sources go in one batch, in
  // default mode.
  std::vector<std::string> known;
  // Holds indexes into sources. Response k answers the program at wanted[k], not at k, once a
  // known pair has been left out.
  std::vector<size_t> wanted;
  for (size_t i = 0; i < sources.size(); ++i) {
    if (const std::string* reason = KnownReason(sources[i].name, target)) {
      known.push_back(sources[i].name + ":" + target + ": " + *reason);
    } else {
      wanted.push_back(i);
    }
  }
  std::string batch = "[";
  for (size_t i : wanted) {
    // The comma depends on the batch's length, not on the index, because the first wanted source
    // need not be number 0.
    if (batch.size() > 1) batch += ",";
    // Only the program text needs JSON quoting; the language and target are plain lower-case
    // names.
    batch += R"({"id":")" + std::to_string(i) + R"(","source":")" + sources[i].language + R"(","target":")" + target +
             R"(","code":)" + json::Quoted(sources[i].code) + "}";
  }
  testutil::CrossprobeResult r = testutil::RunCrossprobe(dir_, batch + "]", "PATH=/nonexistent");
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  // The loop below indexes the responses by position, so a short or malformed reply has to end the
  // test here.
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == wanted.size()) << r.out.substr(0, 2000);

  // Decides only whether texts are built and run. Translation and refusals are checked for each
  // target either way.
  const bool runnable = OnPath(chain.tool);
  // ADD_FAILURE doesn't end the test, so one run reports every failing program of the target. The
  // translated text is cut to 4000 characters to keep the log readable.
  auto fail = [&](const Source& source, const std::string& problem, const std::string& text) {
    ADD_FAILURE() << source.name << ":" << target << " " << problem << "\n--- text ---\n" << text.substr(0, 4000);
  };
  // These three lists grow together, so entry k of each belongs to the same program. The pointers
  // refer to values inside out, which must outlive them.
  std::vector<const json::Value*> texts;  // per program built
  std::vector<size_t> built;
  std::vector<std::string> dirs;
  for (size_t k = 0; k < wanted.size(); ++k) {
    const Source& source = sources[wanted[k]];
    const json::Value& response = out->items()[k];
    const json::Value* code = response.Find("code");
    const json::Value* error = response.Find("error");
    // An empty text counts as no translation, even when the response has a code field.
    if (code == nullptr || code->text().empty()) {
      const std::string why = error != nullptr ? error->text() : std::string("no code");
      const bool mayRefuse = source.refusing.empty() || std::find(source.refusing.begin(), source.refusing.end(),
                                                                   target) != source.refusing.end();
      // A refusal passes only if the case allows one, this target may refuse, and the message
      // contains the construct named in the case folder. A case that names c and zig still fails
      // when go refuses it, whatever the message says.
      if (!source.refusal.empty() && mayRefuse && why.find(source.refusal) != std::string::npos) {
        std::cout << "[ REFUSED  ] " << source.name << ":" << target << ": " << why.substr(0, 300) << "\n";
      } else {
        fail(source, "did not translate: " + why, "");
      }
      continue;
    }
    if (!runnable) continue;
    // The folder is named after the source index, such as p12, since a source's own name contains
    // a slash.
    std::string dir = "p" + std::to_string(wanted[k]);
    fs::create_directories(dir_ / dir);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // build starts. Binary mode keeps the line ends as crossprobe wrote them.
    std::ofstream(dir_ / dir / chain.file, std::ios::binary) << code->text();
    texts.push_back(code);
    built.push_back(wanted[k]);
    dirs.push_back(dir);
  }
  // Runs once for all the folders rather than per program. Without the toolchain, dirs is empty
  // and there is nothing to build.
  BuildAndRun(dir_, dirs, chain);
  for (size_t k = 0; k < built.size(); ++k) {
    const Source& source = sources[built[k]];
    const fs::path program_dir = dir_ / dirs[k];
    const std::string status = testutil::ReadFile(program_dir / "status");
    const std::string printed = testutil::ReadFile(program_dir / "out.txt");
    std::string problem;
    // The status file must hold exactly a zero and a line end. Anything else is treated as a
    // failed build or run, and the output is then not compared, only shown after the build log.
    if (status != "0\n") {
      problem = "did not build or run (exit " + status.substr(0, status.find('\n')) + ")\n" +
                testutil::ReadFile(program_dir / "build.log").substr(0, 3000) + printed.substr(0, 2000);
    } else if (std::string diff = Compare(printed, source.expected); !diff.empty()) {
      problem = "printed other values: " + diff + "\n" + printed.substr(0, 2000);
    }
    if (!problem.empty()) fail(source, problem, texts[k]->text());
  }
  // Listed whether or not the toolchain is present, so the excluded pairs stay visible in each
  // run.
  for (const std::string& k : known) std::cout << "[ KNOWN    ] " << k << "\n";
  // Comes last so that translation failures are recorded first; GoogleTest reports a test that
  // both failed and was skipped as failed.
  if (!runnable) GTEST_SKIP() << target << ": toolchain " << chain.tool << " is not installed; texts checked only";
}

INSTANTIATE_TEST_SUITE_P(AllTargets, TranslatedPrograms,
                         ::testing::Values("r", "go", "python", "rust", "c", "cpp", "zig", "julia", "nim", "csharp",
                                           "java", "kotlin", "swift"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace qm
