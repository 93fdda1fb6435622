// The frontend registry, the candidate combinator and LowerSource.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/frontend/lower_source.h"
#include "backend/frontend/modern_frontend.h"
#include "support/format.h"

namespace qm {
namespace {

using ProgramResult = Result<std::shared_ptr<SemanticProgram>>;

// A frontend double that records its calls and answers with a program
// (carrying a UAST, or none, with `route` in both metadata maps) or an error.
modernFrontend Double(std::vector<std::string>& calls, std::string name, std::string error, std::string route = "",
                      bool uast = true) {
  // The lambda keeps `calls` by reference and everything else by value, so the vector must outlive
  // each frontend built here. The call is logged before the outcome is chosen, which is why
  // failing candidates appear in the log as well.
  return [&calls, name, error, route, uast](std::string_view file, std::string_view source) -> ProgramResult {
    calls.push_back(name + "(" + std::string(file) + "," + std::string(source) + ")");
    // An error text takes priority: `route` and `uast` then have no effect, and success needs an
    // empty `error`.
    if (!error.empty()) return Error::New(error);
    auto p = std::make_shared<SemanticProgram>();
    // The program carries the double's name, so a test can tell which candidate produced the
    // result it got back.
    p->Evaluation = name;
    // An empty route leaves the key absent instead of storing an empty value, and the same holds
    // for the UAST's map below.
    if (!route.empty()) p->Metadata["frontend_route"] = route;
    if (uast) {
      p->UniversalAST = std::make_shared<UniversalASTDocument>();
      if (!route.empty()) p->UniversalAST->Metadata["frontend_route"] = route;
    }
    return p;
  };
}

// Each case checks two strings: the log of calls, which shows who ran and in what order, and a
// one-line summary of the outcome.
TEST(FirstModernFrontend, CandidatesInTurn) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, std::string, std::string, bool>> candidates;  // name, error, route, uast
    // Adds a null entry even when there are no candidates, so that a list of nothing but null can
    // be told apart from an empty list.
    bool skip_empty;
    // Each call is followed by one space. A candidate that is configured but missing here must not
    // have run, as with "table" in the first case.
    std::string calls;
    // A "-" stands for a missing UAST or for a program without a route.
    std::string result;  // program name, UAST route and program route, or the error text
  };
  // A success after a failure is a rescue: "native" fails, "table" answers with CANONICALIZE_ONLY,
  // and both maps end up as NATIVE_ORACLE_RESCUE. A first-try success keeps its own route. Without
  // a UAST the program's route is left alone too, hence "table - TABLE".
  const std::vector<Case> cases = {
      {"first succeeds: untouched",
       {{"native", "", "NATIVE_GO", true}, {"table", "", "TABLE", true}}, false, "native(f.go,src) ", "native NATIVE_GO NATIVE_GO"},
      {"rescue by the second",
       {{"native", "no go", "", true}, {"table", "", "CANONICALIZE_ONLY", true}}, false,
       "native(f.go,src) table(f.go,src) ", "table NATIVE_ORACLE_RESCUE NATIVE_ORACLE_RESCUE"},
      {"rescue without a UAST: nothing to mark", {{"native", "no go", "", true}, {"table", "", "TABLE", false}}, false,
       "native(f.go,src) table(f.go,src) ", "table - TABLE"},
      {"all fail: the last leads, earlier ones follow in call order",
       {{"a", "first failed", "", true}, {"b", "second failed", "", true}, {"c", "third failed", "", true}}, false,
       "a(f.go,src) b(f.go,src) c(f.go,src) ",
       "error: third failed; earlier frontend: first failed; earlier frontend: second failed"},
      {"one candidate fails", {{"a", "only", "", true}}, false, "a(f.go,src) ", "error: only"},
      {"no candidates", {}, false, "", "error: no modern frontend registered"},
      {"only empty candidates", {}, true, "", "error: no modern frontend registered"},
  };
  for (const Case& c : cases) {
    // Fresh for each case so the log starts empty, and declared before `list` because the doubles
    // in it refer to this vector.
    std::vector<std::string> calls;
    std::vector<modernFrontend> list;
    if (c.skip_empty) list.push_back(nullptr);
    for (const auto& [name, error, route, uast] : c.candidates) {
      // A null entry stands before every candidate and must be passed over without counting as a
      // failure. If it counted, the first case would come back marked as a rescue instead of
      // NATIVE_GO.
      list.push_back(nullptr);
      list.push_back(Double(calls, name, error, route, uast));
    }
    auto program = firstModernFrontend(list)("f.go", "src");
    std::string joined;
    for (const auto& call : calls) joined += call + " ";
    EXPECT_EQ(joined, c.calls) << c.name;
    std::string result;
    if (!program.ok()) {
      result = "error: " + program.error().Text();
    } else {
      // The first star opens the result, the second the shared pointer, so this is valid only in
      // the success branch.
      const auto& p = **program;
      auto route = p.Metadata.find("frontend_route");
      // The UAST sits behind a shared pointer, so its map may be read with [] although `p` is
      // const. The program's own map is const here and needs find().
      result = p.Evaluation + " " + (p.UniversalAST ? p.UniversalAST->Metadata["frontend_route"] : "-") + " " +
               (route == p.Metadata.end() ? "-" : route->second);
    }
    EXPECT_EQ(result, c.result) << c.name;
  }
  // The last error is the wrapped cause.
  std::vector<std::string> calls;
  // The full text would join both errors, while Cause() must give the last candidate's error
  // alone.
  auto program = firstModernFrontend({Double(calls, "a", "one", ""), Double(calls, "b", "two", "")})("x", "y");
  ASSERT_FALSE(program.ok());
  EXPECT_EQ(program.error().Cause().Text(), "two");
}

TEST(ModernFrontends, EveryLanguageReachesTheMatrixFrontendWithItsId) {
  std::vector<std::string> seen;
  // The matrix frontend receives a language name and the source but no file name, so "ignored.txt"
  // never shows up in `seen`.
  ModernFrontendTable table = buildModernFrontends([&seen](std::string_view language, std::string_view source) {
    seen.push_back(std::string(language) + ":" + std::string(source));
    return ProgramResult(Error::New("stop"));
  });
  // The table is indexed by the numeric value of the id, while kMatrixOrder fixes the order of the
  // calls and so the order of names expected below.
  for (LanguageId id : kMatrixOrder) {
    // A missing entry ends the test here and names the language, before the next line would call
    // it.
    ASSERT_TRUE(table[static_cast<std::size_t>(id)]) << Info(id).name;
    auto program = table[static_cast<std::size_t>(id)]("ignored.txt", "code");
    // With no native frontend there is a single candidate, so its error text must arrive with
    // nothing added.
    EXPECT_EQ(program.error().Text(), "stop");
  }
  std::string all;
  for (const auto& s : seen) all += s + " ";
  // Comparing the whole log also proves that each language made exactly one call and passed its
  // own name.
  EXPECT_EQ(all,
            "r:code go:code rust:code cpp:code c:code python:code zig:code julia:code nim:code csharp:code java:code "
            "kotlin:code swift:code ");
}

TEST(ModernFrontends, ANativeFrontendComesBeforeTheMatrixFrontend) {
  std::vector<std::string> calls;
  ModernFrontendTable natives;
  // Only Go gets a native frontend, and it always fails, which forces the step on to the matrix
  // frontend.
  natives[static_cast<std::size_t>(LanguageId::Go)] = Double(calls, "native", "no native form");
  ModernFrontendTable table = buildModernFrontends(
      [&calls](std::string_view language, std::string_view source) -> ProgramResult {
        calls.push_back("matrix(" + std::string(language) + "," + std::string(source) + ")");
        auto p = std::make_shared<SemanticProgram>();
        p->UniversalAST = std::make_shared<UniversalASTDocument>();
        p->UniversalAST->Metadata["frontend_route"] = "CANONICALIZE_ONLY";
        return p;
      },
      natives);
  auto go = table[static_cast<std::size_t>(LanguageId::Go)]("main.go", "package main");
  ASSERT_TRUE(go.ok());
  // The matrix double wrote CANONICALIZE_ONLY. Finding another value shows that the table entry
  // runs through the combinator, which marked the rescue.
  EXPECT_EQ((*go)->UniversalAST->Metadata["frontend_route"], "NATIVE_ORACLE_RESCUE");
  // Python has no native entry, so the matrix frontend is the first real candidate and its route
  // stays as written.
  auto python = table[static_cast<std::size_t>(LanguageId::Python)]("a.py", "x = 1");
  ASSERT_TRUE(python.ok());
  EXPECT_EQ((*python)->UniversalAST->Metadata["frontend_route"], "CANONICALIZE_ONLY");
  std::string joined;
  for (const auto& call : calls) joined += call + " ";
  // The native frontend sees the file name, the matrix frontend the language name. Go logs both
  // calls in that order, Python only the second.
  EXPECT_EQ(joined, "native(main.go,package main) matrix(go,package main) matrix(python,x = 1) ");
}

// A source too deeply nested, or hiding its rest in a block comment never
// closed, is refused before any frontend of its language runs, the native
// one included.
TEST(ModernFrontends, NestingAndUnclosedCommentsAreRefusedBeforeAnyFrontend) {
  std::vector<std::string> calls;
  ModernFrontendTable natives;
  // The native double is here to catch a check placed too late: if Go's source reached it, the
  // call would be logged.
  natives[static_cast<std::size_t>(LanguageId::Go)] = Double(calls, "native", "no native form");
  ModernFrontendTable table = buildModernFrontends(
      [&calls](std::string_view language, std::string_view) -> ProgramResult {
        calls.push_back("matrix(" + std::string(language) + ")");
        return Error::New("stop");
      },
      natives);
  const std::string deep = "x = " + std::string(1001, '(') + "1" + std::string(1001, ')') + "\n";
  struct Case {
    LanguageId language;
    std::string source;
    std::string error;
  } cases[] = {
      {LanguageId::Go, "package main\n" + deep, "program nested too deeply: more than 1000 levels of brackets at line 2"},
      {LanguageId::C, deep, "program nested too deeply: more than 1000 levels of brackets at line 1"},
      {LanguageId::Go, "package main\n\n/* never closed\n", "unterminated block comment \"/*\" at line 3"},
      {LanguageId::Julia, "x = 1\n#= never closed\n", "unterminated block comment \"#=\" at line 2"},
  };
  for (const Case& c : cases) {
    auto program = table[static_cast<std::size_t>(c.language)]("main.src", c.source);
    ASSERT_FALSE(program.ok());
    EXPECT_EQ(program.error().Text(), c.error) << Info(c.language).name;
  }
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(calls.empty()) << calls.front();
}

TEST(ModernFrontends, RegistrationClosesOnceTheRegistryIsBuilt) {
  (void)modernFrontends();
  // The call above forces the registry to be built, so the refusal does not depend on which tests
  // ran earlier in the process.
  EXPECT_EQ(RegisterNativeFrontend(LanguageId::Go, nullptr).Text(), "frontend registry already built");
}

TEST(LowerSource, NamesAreNormalisedAndUnknownOnesRefused) {
  EXPECT_EQ(LowerSource("cobol", "a.cob", "x").error().Text(), "unsupported source language \"cobol\"");
  // An empty name is refused like an unknown one, with the empty text still shown between quotes.
  EXPECT_EQ(LowerSource("", "a", "x").error().Text(), "unsupported source language \"\"");
  // Thirteen entries match the thirteen languages listed in the matrix order test.
  EXPECT_EQ(modernFrontends().size(), 13u);
}

TEST(LowerSource, RegisteredLanguagesReachTheMatrixFrontend) {
  struct Case {
    const char* language;
    const char* source;
    const char* error;  // empty: a program is expected
  };
  // "Python" and " go " must both be accepted, so letter case and surrounding blanks do not
  // matter. In the R source the open bracket is at offset 5, counted from zero.
  const Case cases[] = {
      {"Python", "x = 1\nprint(x)\n", ""},
      {" go ", "package main\nfunc main() { x := 1\n  _ = x }\n", ""},
      {"r", "x <- (", "unclosed delimiter \"(\" at 5"},
  };
  for (const Case& c : cases) {
    auto program = LowerSource(c.language, "ignored.txt", c.source);
    // A failing case has no program to inspect, so it checks the error text and moves on.
    if (*c.error != '\0') {
      ASSERT_FALSE(program.ok()) << c.language;
      EXPECT_EQ(program.error().Text(), c.error);
      continue;
    }
    ASSERT_TRUE(program.ok()) << c.language << ": " << program.error().Text();
    // Both pointers are checked first because the lines below dereference them.
    ASSERT_TRUE(*program && (*program)->UniversalAST) << c.language;
    const auto& p = **program;
    // CANONICALIZE_ONLY also shows that no earlier candidate failed, since a rescue would have
    // rewritten the route in both maps.
    EXPECT_EQ(p.Metadata.at("frontend_route"), "CANONICALIZE_ONLY") << c.language;
    EXPECT_EQ(p.UniversalAST->Metadata.at("frontend_route"), "CANONICALIZE_ONLY") << c.language;
    EXPECT_EQ(p.UniversalAST->Projection, "frontend_facts.v1") << c.language;
    EXPECT_FALSE(p.UniversalAST->Nodes.empty()) << c.language;
  }
}

}  // namespace
}  // namespace qm
