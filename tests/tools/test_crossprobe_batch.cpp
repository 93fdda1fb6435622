// End-to-end tests: real batches fed to the built crossprobe binary.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "lang/language.h"
#include "support/json.h"
#include "../testing/crossprobe_run.h"

namespace {

namespace fs = std::filesystem;

using qm::testutil::CrossprobeResult;
using qm::testutil::ReadFile;

class Crossprobe : public qm::testutil::ScratchDirTest {};

TEST_F(Crossprobe, EmptyAndNullBatches) {
  for (const char* input : {"[]", "null", "  [ ]  ", "[] trailing garbage {", "null\n[1,2"}) {
    CrossprobeResult r = Run(input);
    EXPECT_EQ(r.status, 0) << input;
    EXPECT_EQ(r.out, "[]\n") << input;
    EXPECT_EQ(r.err, "") << input;
  }
}

TEST_F(Crossprobe, UnreadableBatchesFail) {
  const char* inputs[] = {
      "",                             // no value at all
      "{}",                           // not an array
      "[1]",                          // not request objects
      "[\"x\"]",                      //
      "[{\"max_tokens\":\"5\"}]",     // wrong JSON type for a key
      "[{\"id\":7}]",                 //
      "[{\"targets\":\"go\"}]",       //
      "[{\"include_semantic\":1}]",   //
      "[{\"id\":\"a\"",               // truncated
      "[{\"max_tokens\":2.5}]",       // not an integer
  };
  for (const char* input : inputs) {
    CrossprobeResult r = Run(input);
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.out, "") << input;
    ASSERT_FALSE(r.err.empty()) << input;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line expected: " << r.err;
  }
}

TEST_F(Crossprobe, DeepNestingIsAnErrorNotACrash) {
  // Nesting far beyond any reader bound, at the top and inside an unknown key.
  const std::string deep_array(200000, '[');
  std::string deep_member = R"([{"unknown":)";
  for (int i = 0; i < 100000; ++i) deep_member += R"({"a":)";
  for (const std::string& input : {deep_array, deep_member}) {
    CrossprobeResult r = Run(input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line expected: " << r.err;
  }
}

TEST_F(Crossprobe, UnwritableOutputFailsWithOneLine) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  fs::path in = dir_ / "in.json", err = dir_ / "err.txt";
  std::ofstream(in, std::ios::binary) << R"([{"id":"a"},{"id":"b"}])";
  std::string cmd = std::string("'") + QM_CROSSPROBE + "' < '" + in.string() + "' > /dev/full 2> '" + err.string() + "'";
  int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  std::string text = ReadFile(err);
  ASSERT_FALSE(text.empty()) << "a failed write must say so on standard error";
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line expected: " << text;
  EXPECT_EQ(text.rfind("write standard output: ", 0), 0u) << text;
}

TEST_F(Crossprobe, IdAlwaysWrittenAndKeysCaseInsensitive) {
  CrossprobeResult r = Run(R"([{"source":"cobol","code":""},{"ID":"a<b>&c","Source":"cobol","Unknown":[1,{"x":2}]}])");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "[{\"id\":\"\",\"error\":\"unsupported source language \\\"cobol\\\"\"},"
            "{\"id\":\"a\\u003cb\\u003e\\u0026c\",\"error\":\"unsupported source language \\\"cobol\\\"\"}]\n");
}

TEST_F(Crossprobe, ModeIsComparedExactly) {
  // "Analyze" and " analyze" are not the analyze mode: they translate.
  CrossprobeResult r = Run(R"([{"id":"a","mode":"Analyze","source":"cobol","code":"x"},)"
                           R"({"id":"b","mode":" analyze","source":"cobol","code":"x"}])");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "[{\"id\":\"a\",\"error\":\"unsupported source language \\\"cobol\\\"\"},"
            "{\"id\":\"b\",\"error\":\"unsupported source language \\\"cobol\\\"\"}]\n");
}

TEST_F(Crossprobe, ParseModesReportTheUnsupportedLanguage) {
  // Translation (the empty mode) says it as the others do.
  for (const char* mode :
       {"", "semantic", "canonical", "semantic-document", "semantic-snapshot", "function-flow", "fanout"}) {
    CrossprobeResult r =
        Run(std::string(R"([{"id":"p","mode":")") + mode + R"(","source":"co\"bol","target":"go","code":"x"}])");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[{\"id\":\"p\",\"error\":\"unsupported source language \\\"co\\\\\\\"bol\\\"\"}]\n") << mode;
  }
}

TEST_F(Crossprobe, EmbeddedModeKeepsTheOutputBeforeAnError) {
  CrossprobeResult r = Run(R"j([{"id":"e","mode":"embedded","code":"cat(\"<a>&\")\nstop(\"boom\")"},)j"
                           R"j({"id":"f","mode":"embedded","code":"x <- 1"},)j"
                           R"j({"id":"g","mode":"embedded","code":"print(2)"}])j");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "[{\"id\":\"e\",\"code\":\"\\u003ca\\u003e\\u0026\",\"error\":\"boom\"},"
            "{\"id\":\"f\"},"
            "{\"id\":\"g\",\"code\":\"2\\n\"}]\n");
}

TEST_F(Crossprobe, FanoutWithoutTargets) {
  CrossprobeResult r = Run(R"([{"id":"f","mode":"fanout","source":"cobol","targets":[]}])");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[{\"id\":\"f\",\"error\":\"unsupported source language \\\"cobol\\\"\"}]\n");
}

// No targets named is every target, each answered in the language table's
// order (before, such a request answered with no result at all).
TEST_F(Crossprobe, FanoutWithoutTargetsAnswersEveryTarget) {
  CrossprobeResult r = Run(R"([{"id":"f","mode":"fanout","source":"python","code":"print(1)\n","targets":[]},)"
                           R"({"id":"g","mode":"fanout","source":"python","code":"print(1)\n"}])");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* id : {"f", "g"}) {
    std::size_t from = r.out.find(std::string("{\"id\":\"") + id + "\"");
    ASSERT_NE(from, std::string::npos) << r.out;
    std::size_t at = from;
    for (const qm::LanguageInfo& info : qm::AllLanguages()) {
      at = r.out.find(std::string("\"id\":\"") + std::string(info.name) + "\"", at);
      EXPECT_NE(at, std::string::npos) << id << " has no answer for " << info.name << ": " << r.out;
      if (at == std::string::npos) break;
    }
  }
}

}  // namespace

namespace {

TEST_F(Crossprobe, AnalyzeAndTokenBudget) {
  CrossprobeResult r = Run(R"([{"id":"a","mode":"analyze","source":"python","code":"x = 1"},)"
                           R"({"id":"b","mode":"analyze","source":"python","code":"x = 1","max_tokens":2},)"
                           R"({"id":"c","mode":"analyze","source":"python","code":"x = 1","max_tokens":3},)"
                           R"({"id":"d","mode":"analyze","source":"klingon","code":"x"},)"
                           R"({"id":"e","mode":"analyze","source":"python","code":"x = (1"}])");
  ASSERT_EQ(r.status, 0) << r.err;
  // A program the frontend reads has no graph error; one it refuses carries
  // the frontend's error.
  EXPECT_NE(r.out.find(R"({"id":"a","analysis":{"semantic":[)"), std::string::npos) << r.out;
  const std::size_t a = r.out.find(R"({"id":"a")"), b = r.out.find(R"({"id":"b")");
  ASSERT_LT(a, b);
  EXPECT_NE(r.out.substr(a, b - a).find(R"("relation_counts":[1,0,0,0,0],"relation_known":[1,1,1,1,1],"node_count":2,"lexical_node_matrix":{"Rows":)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"({"id":"e","analysis":{"semantic":[)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"("relation_counts":[0,0,0,0,0],"relation_known":[0,0,0,0,0],"node_count":0,)"
                       R"("graph_error":"unclosed delimiter \"(\" at 4","lexical_node_matrix":{"Rows":)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"("token_classes":[)"), std::string::npos);
  EXPECT_NE(r.out.find(R"({"id":"b","error":"RESOURCE_LIMIT: lexical matrix has 3 tokens, audit limit 2"})"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"({"id":"c","analysis":{)"), std::string::npos);
  EXPECT_NE(r.out.find(R"({"id":"d","error":"unknown matrix language \"klingon\""})"), std::string::npos) << r.out;
}

TEST_F(Crossprobe, FailedTranslationWritesTheFailTrace) {
  fs::path trace = dir_ / "missing" / "deeper" / "trace.json";
  CrossprobeResult r = Run(R"([{"id":"t","source":"cobol","target":"go","code":"x"}])",
                           "UAST_SEMANTIC_TRACE_OUT='" + trace.string() + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[{\"id\":\"t\",\"error\":\"unsupported source language \\\"cobol\\\"\"}]\n");
  ASSERT_TRUE(fs::exists(trace));
  std::string text = ReadFile(trace);
  EXPECT_EQ(text, qm::testutil::kUnparsedFailTrace);
  EXPECT_NE(text.back(), '\n');
  int entries = 0;
  for (const auto& e : fs::directory_iterator(trace.parent_path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "no temporary file may be left beside the trace";
}

TEST_F(Crossprobe, ARequestPastTheSizeBoundIsRefusedAlone) {
  // The second request is larger than one request may be (by a member no
  // request has): it alone is refused, under its id; the others are answered.
  const std::string huge(size_t{32} << 20, 'x');
  CrossprobeResult r = Run(R"j([{"id":"a","mode":"embedded","code":"print(1)"},)j"
                           R"j({"id":"big","mode":"embedded","code":"print(2)","unknown":")j" + huge + R"j("},)j"
                           R"j({"id":"c","mode":"embedded","code":"print(3)"}])j");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "[{\"id\":\"a\",\"code\":\"1\\n\"},"
            "{\"id\":\"big\",\"error\":\"RESOURCE_LIMIT: request has 33554493 bytes, limit 33554432 bytes\"},"
            "{\"id\":\"c\",\"code\":\"3\\n\"}]\n");
}

TEST_F(Crossprobe, UnknownMembersArePassedOver) {
  // Members no request has, of every JSON type, before, between and after
  // the ones it has.
  std::string numbers = "[0";
  for (int i = 0; i < 100000; ++i) numbers += ",1";
  numbers += "]";
  CrossprobeResult r = Run(R"j([{"pad":)j" + numbers + R"j(,"id":"a","x":{"y":[true,false,null,"}\"",-1.5e3]},)j"
                           R"j("mode":"embedded","z":{},"code":"print(1)","w":[]}])j");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[{\"id\":\"a\",\"code\":\"1\\n\"}]\n");
}

TEST_F(Crossprobe, ABatchUnreadableAfterItsFirstRequestKeepsTheAnswersBefore) {
  // Requests are answered as they are read: those before the unreadable
  // one stay written, in an array left open, and the failure is one line.
  const char* inputs[] = {
      R"j([{"id":"a","mode":"embedded","code":"print(1)"},{"id":7}])j",
      R"j([{"id":"a","mode":"embedded","code":"print(1)"},{"id":"b","x":[1,}])j",
  };
  for (const char* input : inputs) {
    CrossprobeResult r = Run(input);
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.out, "[{\"id\":\"a\",\"code\":\"1\\n\"}") << input;
    ASSERT_FALSE(r.err.empty()) << input;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line expected: " << r.err;
  }
}

TEST_F(Crossprobe, CodePastItsBoundIsRefusedInEveryMode) {
  const std::string code(size_t{4} << 20, ' ');
  const std::string document(size_t{16} << 20, ' ');
  std::string batch = "[";
  for (const char* mode : {"canonical", "semantic", "analyze", "fanout", ""}) {
    batch += R"j({"id":"m","mode":")j" + std::string(mode) + R"j(","source":"python","target":"c","code":"#)j" + code +
             "\"},";
  }
  batch += R"j({"id":"d","mode":"from-semantic-document","target":"c","code":"#)j" + document + "\"},";
  batch += R"j({"id":"e","mode":"embedded","code":"print(1)"}])j";
  CrossprobeResult r = Run(batch);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string want = "[";
  for (int i = 0; i < 5; ++i) {
    want += "{\"id\":\"m\",\"error\":\"RESOURCE_LIMIT: code has 4194305 bytes, limit 4194304 bytes\"},";
  }
  want += "{\"id\":\"d\",\"error\":\"RESOURCE_LIMIT: code has 16777217 bytes, limit 16777216 bytes\"},";
  want += "{\"id\":\"e\",\"code\":\"1\\n\"}]\n";
  EXPECT_EQ(r.out, want);
}

TEST_F(Crossprobe, ADocumentOfTooManyValuesIsRefused) {
  // Small values are large once read: a document is refused at a count of
  // them, before it is built whole.
  std::string many = "[1";
  for (int i = 0; i < 2000000; ++i) many += ",1";
  many += "]";
  CrossprobeResult r = Run(R"j([{"id":"d","mode":"from-semantic-document","target":"c","code":")j" + many +
                           R"j("},{"id":"e","mode":"embedded","code":"print(1)"}])j");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "[{\"id\":\"d\",\"error\":\"semantic document JSON: more than 2000000 values\"},"
            "{\"id\":\"e\",\"code\":\"1\\n\"}]\n");
}

// A checker that runs out of its time gives no verdict: the text is refused
// with a message naming the check and its limit, never an empty one, and a
// checker that answers in time decides as before. The refusal ends the
// request's checks: the later rungs of the ladder are refused with the same
// message without starting the tool again.
TEST_F(Crossprobe, ASyntaxCheckPastItsLimitIsARefusalNamingTheLimit) {
  const fs::path tools = dir_ / "tools";
  fs::create_directories(tools);
  const fs::path starts = dir_ / "starts";
  const std::string batch = R"([{"id":"a","source":"python","target":"c","code":"print(1+2)\n"}])";
  struct Case {
    const char* what;
    const char* checker;  // the body of the fake gcc
    const char* answer;   // the whole printed answer
    int starts;           // how many times the fake gcc was started
  };
  const Case cases[] = {
      {"sleeps past the limit", "exec /bin/sleep 30",
       R"([{"id":"a","error":"RUNTIME_ROUTE_FAILED (stage=runtime-reparse): compatibility target reparse failed: )"
       R"(target syntax failed: syntax check of c timed out after 0.25 s"}])",
       1},
      {"writes, then sleeps past the limit", "echo started; exec /bin/sleep 30",
       R"([{"id":"a","error":"RUNTIME_ROUTE_FAILED (stage=runtime-reparse): compatibility target reparse failed: )"
       R"(target syntax failed: syntax check of c timed out after 0.25 s: started"}])",
       1},
      {"accepts in time", "exit 0",
       R"([{"id":"a","code":"#include \u003cstdio.h\u003e\n#include \u003cstdbool.h\u003e\n#include )"
       R"(\u003cmath.h\u003e\n\n\nint main(void) {\n    printf(\"%lld\\n\", (long long)((1.0 + 2.0)));\n)"
       R"(    return 0;\n}\n"}])",
       1},
  };
  for (const Case& c : cases) {
    const fs::path gcc = tools / "gcc";
    std::ofstream(gcc) << "#!/bin/sh\necho >> '" << starts.string() << "'\n" << c.checker << "\n";
    fs::permissions(gcc, fs::perms::owner_all);
    fs::remove(starts);
    CrossprobeResult r =
        Run(batch, "PATH='" + tools.string() + "' QUILLMORPH_SYNTAX_CHECK_SECONDS=0.25");
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, std::string(c.answer) + "\n") << c.what;
    std::ifstream counted(starts);
    const std::string lines((std::istreambuf_iterator<char>(counted)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), c.starts) << c.what;
  }
}

// The golden sources (tests/golden/**), each with the language its file
// extension names, in path order.
struct GoldenSource {
  std::string name;
  std::string language;
  std::string code;
};

std::vector<GoldenSource> GoldenSources() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(QM_SOURCE_DIR) / "tests/golden")) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<GoldenSource> out;
  for (const fs::path& file : files) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const qm::LanguageInfo& info : qm::AllLanguages()) {
      bool named = false;
      for (std::string_view e : info.extensions) {
        std::string lower(e);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        named = named || lower == ext;
      }
      if (!named) continue;
      out.push_back({fs::relative(file, fs::path(QM_SOURCE_DIR) / "tests/golden").string(), std::string(info.name),
                     ReadFile(file)});
      break;
    }
  }
  return out;
}

// Each answer of a printed batch by its id, as written alone.
std::map<std::string, std::string> AnswersById(const std::string& out) {
  std::map<std::string, std::string> answers;
  auto parsed = qm::json::Parse(out);
  if (!parsed.ok() || !parsed->is_array()) return answers;
  for (const qm::json::Value& answer : parsed->items()) {
    const qm::json::Value* id = answer.Find("id");
    auto text = qm::json::Write(answer);
    if (id != nullptr && text.ok()) answers[id->text()] = *text;
  }
  return answers;
}

// What a request leaves behind in the process (kept checks, kept graphs,
// kept answers of the checkers) never changes the answer of a later one:
// every fifth golden program, each to another target (every fifth a fanout
// to three), answers the same byte for byte in a batch, in the reversed
// batch and alone.
TEST_F(Crossprobe, AnswersDoNotDependOnTheRequestsBefore) {
  std::vector<GoldenSource> sources;
  {
    const std::vector<GoldenSource> all = GoldenSources();
    ASSERT_GE(all.size(), 100u);
    for (size_t i = 0; i < all.size(); i += 5) sources.push_back(all[i]);
  }
  const auto& languages = qm::AllLanguages();
  std::vector<std::string> requests;
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string id = std::to_string(i);
    const std::string target(languages[(i * 5) % std::size(languages)].name);
    std::string request = R"({"id":")" + id + R"(","source":")" + sources[i].language + R"(",)";
    if (i % 5 == 0) {
      request += R"("mode":"fanout","targets":[")" + target + R"(",")" +
                 std::string(languages[(i * 5 + 1) % std::size(languages)].name) + R"(",")" +
                 std::string(languages[(i * 5 + 7) % std::size(languages)].name) + R"("],)";
    } else {
      request += R"("target":")" + target + R"(",)";
    }
    requests.push_back(request + R"("code":)" + qm::json::Quoted(sources[i].code) + "}");
  }
  auto batchOf = [](const std::vector<std::string>& list) {
    std::string batch = "[";
    for (const std::string& r : list) batch += (batch.size() > 1 ? "," : "") + r;
    return batch + "]";
  };
  const std::string env = "PATH=/nonexistent";
  CrossprobeResult forward = Run(batchOf(requests), env);
  ASSERT_EQ(forward.status, 0) << forward.err;
  std::vector<std::string> reversed(requests.rbegin(), requests.rend());
  CrossprobeResult backward = Run(batchOf(reversed), env);
  ASSERT_EQ(backward.status, 0) << backward.err;
  const std::map<std::string, std::string> in_order = AnswersById(forward.out);
  const std::map<std::string, std::string> in_reverse = AnswersById(backward.out);
  ASSERT_EQ(in_order.size(), requests.size()) << forward.out.substr(0, 2000);
  ASSERT_EQ(in_reverse.size(), requests.size()) << backward.out.substr(0, 2000);
  size_t translated = 0;
  for (size_t i = 0; i < requests.size(); ++i) {
    const std::string id = std::to_string(i);
    EXPECT_EQ(in_order.at(id), in_reverse.at(id)) << sources[i].name;
    translated += in_order.at(id).find(R"("code":)") != std::string::npos;
  }
  // Most of them translate: the comparison is of texts, not of refusals.
  EXPECT_GE(translated * 2, requests.size());
  // Alone, every sixth (a process each costs more than a request).
  for (size_t i = 0; i < requests.size(); i += 6) {
    CrossprobeResult alone = Run("[" + requests[i] + "]", env);
    ASSERT_EQ(alone.status, 0) << alone.err;
    const std::map<std::string, std::string> answer = AnswersById(alone.out);
    ASSERT_EQ(answer.size(), 1u) << sources[i].name;
    EXPECT_EQ(answer.begin()->second, in_order.at(std::to_string(i))) << sources[i].name << " alone";
  }
}

}  // namespace

namespace {

// A program nested past the bounds answers an error in every mode, never a
// crash: 10,000 brackets or blocks, and a chain of 10,000 additions (which
// nests as deep in every tree made of it), are refused before a frontend
// reads them. A chain of 999 additions passes that bound and reaches the
// emission's own (it overflowed the stack of a sanitizer build before that
// bound was reached).
TEST_F(Crossprobe, DeeplyNestedProgramsAreErrorsInEveryMode) {
  const int n = 10000;
  const std::string parens = "x = " + std::string(n, '(') + "1" + std::string(n, ')') + "\nprint(x)\n";
  std::string ifs = "int main(void) { ";
  for (int i = 0; i < n; ++i) ifs += "if (1) { ";
  ifs += "return 1;";
  for (int i = 0; i < n; ++i) ifs += " }";
  ifs += " return 0; }\n";
  auto chainOf = [](const char* head, int terms, const char* tail) {
    std::string out = head;
    for (int i = 0; i < terms; ++i) out += " + 1";
    return out + tail;
  };
  const std::string chain = chainOf("x = 1", 999, "\nprint(x)\n");
  const std::string long_chain = chainOf("x = 1", n, "\nprint(x)\n");
  const std::string r_chain = chainOf("x <- 1", n, "\nprint(x)\n");
  const std::string c_chain = chainOf("#include <stdio.h>\nint main(void) {\n  int x = 1", n,
                                      ";\n  printf(\"%d\\n\", x);\n  return 0;\n}\n");
  struct Case {
    const char* mode;     // "" for a translation
    const char* source;
    std::string code;
    std::string error;    // the whole error
  };
  const std::string brackets = "program nested too deeply: more than 1000 levels of brackets at line 1";
  const std::string operators = "program nested too deeply: more than 1000 levels of operators at line ";
  const Case cases[] = {
      {"", "python", parens, "FRONTEND_PARSE_BUG (stage=frontend): program nested too deeply: more than 1000 levels "
                             "of brackets at line 1"},
      {"semantic", "python", parens, brackets},
      {"canonical", "c", ifs, brackets},
      {"fanout", "c", ifs, brackets},
      {"analyze", "python", parens,
       "RESOURCE_LIMIT: lexical graph has 20010 nodes, dense analysis limit 67108864 cells"},
      {"", "python", chain, "RUNTIME_ROUTE_FAILED (stage=runtime): target text nesting deeper than 1000 levels at "
                            "node 2"},
      {"", "python", long_chain, "FRONTEND_PARSE_BUG (stage=frontend): " + operators + "1"},
      {"", "r", r_chain, "FRONTEND_PARSE_BUG (stage=frontend): " + operators + "1"},
      {"", "c", c_chain, "FRONTEND_PARSE_BUG (stage=frontend): " + operators + "3"},
      {"semantic", "python", long_chain, operators + "1"},
      {"canonical", "r", r_chain, operators + "1"},
      {"fanout", "c", c_chain, operators + "3"},
  };
  std::string batch = "[";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    batch += std::string(i > 0 ? "," : "") + R"({"id":")" + std::to_string(i) + R"(","source":")" + c.source + "\"";
    if (*c.mode != '\0') batch += R"(,"mode":")" + std::string(c.mode) + "\"";
    if (std::string(c.mode) == "fanout") batch += R"(,"targets":["python","go"])";
    if (*c.mode == '\0') batch += R"(,"target":"c")";
    batch += R"(,"code":)" + qm::json::Quoted(c.code) + "}";
  }
  CrossprobeResult r = Run(batch + "]", "PATH=/nonexistent");
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = qm::json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == std::size(cases)) << r.out.substr(0, 2000);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const qm::json::Value* error = out->items()[i].Find("error");
    ASSERT_NE(error, nullptr) << i << ": " << r.out.substr(0, 2000);
    EXPECT_EQ(error->text(), cases[i].error) << i << " " << cases[i].mode;
  }
}

}  // namespace
