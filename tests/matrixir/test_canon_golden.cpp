// Golden programs of all thirteen languages through the canonicaliser: the
// canonical R text, the action nodes and the semantic events are compared
// with the files in tests/matrixir/golden (set QM_UPDATE_GOLDEN=1 to rewrite
// them after a deliberate change, then review the difference), and the R
// text is checked by R's own parser where Rscript is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "matrixir/canonicalize.h"
#include "matrixir/analyze.h"
#include "support/format.h"
#include "../testing/program_run.h"

namespace qm::matrixir {
namespace {

struct GoldenCase {
  const char* language;
  const char* file;
};

constexpr GoldenCase kCases[] = {
    {"r", "r.R"},          {"go", "go.go"},           {"rust", "rust.rs"},      {"cpp", "cpp.cpp"},
    {"c", "c.c"},          {"python", "python.py"},   {"zig", "zig.zig"},       {"julia", "julia.jl"},
    {"nim", "nim.nim"},    {"csharp", "csharp.cs"},   {"java", "java.java"},    {"kotlin", "kotlin.kt"},
    {"swift", "swift.swift"},
};

std::string GoldenDir() { return std::string(QM_SOURCE_DIR) + "/tests/matrixir/golden/"; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Dump(const CanonicalProgram& p) {
  std::string out = "== R\n" + p.R + "== nodes\n";
  for (std::size_t i = 0; i < p.Nodes.size(); ++i) {
    const CanonicalNode& n = p.Nodes[i];
    out += Sprintf("%d %s @%d parent=%d close=%d", static_cast<int64_t>(i), canonicalActionName(n.Action), n.Source,
                   n.Parent, n.Close);
    if (!n.Post.empty()) out += Sprintf(" post=%q", n.Post);
    if (!n.Branch.empty()) out += Sprintf(" branch=%s", n.Branch);
    out += Sprintf(" %q\n", n.Text);
  }
  out += "== semantic events\n";
  for (const auto& e : p.SemanticEvents) {
    out += Sprintf("%d %s/%s @%d parent=%d", e.ID, e.Action, e.StructureKind, e.SourceOffset, e.ParentID);
    if (!e.Text.empty()) out += Sprintf(" text=%q", e.Text);
    if (!e.FactFamily.empty()) out += " family=" + e.FactFamily;
    for (const auto& [k, v] : e.Fields) {
      if (k == "normalized_text") continue;  // the node's text, shown above
      out += Sprintf(" %s=%q", k, v);
    }
    for (const auto& r : e.Roles) out += Sprintf(" %s#%d->%d", r.Role, r.Ordinal, r.ChildNodeID);
    out += "\n";
  }
  return out;
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, MatchesExpectedDump) {
  const GoldenCase& c = GetParam();
  const std::string code = ReadFile(GoldenDir() + c.file);
  ASSERT_FALSE(code.empty()) << c.file;
  auto program = Canonicalize(c.language, code);
  ASSERT_TRUE(program.ok()) << program.error().Text();
  const std::string dump = Dump(program.value());
  const std::string expected_path = GoldenDir() + c.language + ".expected";
  if (std::getenv("QM_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(expected_path, std::ios::binary) << dump;
  }
  EXPECT_EQ(dump, ReadFile(expected_path)) << "golden " << expected_path;
}

// Ids are list positions, every role belongs to its holder and points to an
// earlier event, every R line has one line event, and each event carries
// its statement's action semantics.
TEST_P(Golden, StructuralInvariants) {
  const GoldenCase& c = GetParam();
  auto program = Canonicalize(c.language, ReadFile(GoldenDir() + c.file));
  ASSERT_TRUE(program.ok()) << program.error().Text();
  const CanonicalProgram& p = program.value();
  const auto& events = p.SemanticEvents;
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].ID, static_cast<int64_t>(i));
    EXPECT_EQ(events[i].Semantic.size(), 48u);
    EXPECT_FALSE(events[i].Action.empty());
    EXPECT_LT(events[i].ParentID, static_cast<int64_t>(i));
    for (const auto& r : events[i].Roles) {
      EXPECT_EQ(r.OwnerNodeID, static_cast<int64_t>(i));
      EXPECT_GE(r.ChildNodeID, 0);
      EXPECT_LT(r.ChildNodeID, static_cast<int64_t>(i));
    }
  }
  std::string joined;
  for (const auto& e : p.Events) joined += e.Text + "\n";
  EXPECT_EQ(joined, p.R);
  EXPECT_EQ(p.Actions.Rows, static_cast<int64_t>(p.Nodes.size()));
  ASSERT_NE(p.Graph, nullptr);
  EXPECT_EQ(p.Graph->Nodes.size(), p.Nodes.size() + 1);
  EXPECT_EQ(p.Roles.Rows, static_cast<int64_t>(p.Lexemes.size()));
}

TEST_P(Golden, RTextParsesInR) {
  if (std::system("command -v Rscript >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "Rscript is not installed; the R text of the golden programs is not checked";
  }
  const GoldenCase& c = GetParam();
  auto program = Canonicalize(c.language, ReadFile(GoldenDir() + c.file));
  ASSERT_TRUE(program.ok()) << program.error().Text();
  // The process id keeps runs of this suite in several checkouts apart.
  const std::string path = ::testing::TempDir() + "canon_golden_" + c.language + "_" +
                           std::to_string(::getpid()) + ".R";
  std::ofstream(path, std::ios::binary) << program.value().R;
  const std::string command = std::string(testutil::kRscript) + " -e 'invisible(parse(file=\"" + path + "\"))' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << "R rejects the canonical text of " << c.file << ":\n"
                                               << program.value().R;
  std::remove(path.c_str());
}

// Everything a canonicalisation answers beyond the dump: the lexemes with
// their vectors, every event's facts, the line events and the matrices.
std::string FullDump(const CanonicalProgram& p) {
  auto numbers = [](const std::vector<double>& v) {
    std::string out = "[";
    for (double x : v) out += Sprintf("%g ", x);
    return out + "]";
  };
  std::string out = Dump(p) + "== lexemes\n";
  for (const Lexeme& l : p.Lexemes) {
    out += Sprintf("%d %d-%d depth=%d %q ", static_cast<int64_t>(l.Class), l.Start, l.End, l.Depth, l.Text) +
           numbers(l.Axes.values()) + numbers(l.Semantic.values()) + "\n";
  }
  out += "== facts\n";
  for (const auto& e : p.SemanticEvents) {
    out += Sprintf("%d ", e.ID) + numbers(e.Semantic.values());
    for (int64_t c : e.ChildIDs) out += Sprintf(" child=%d", c);
    for (const auto& o : e.Operands) {
      out += Sprintf(" operand=%d/%d/%d/%d/%d/%s", o.ID, o.OwnerNodeID, o.ReferencedNodeID, o.ReferencedSymbolID,
                     o.ReferencedTypeID, o.Role);
    }
    for (const auto& s : e.Symbols) out += Sprintf(" symbol=%d/%d/%s/%s/%d", s.ID, s.NodeID, s.Name, s.Kind, s.ScopeID);
    for (const auto& b : e.Bindings) {
      out += Sprintf(" binding=%d/%d/%d/%d/%d/%s", b.ID, b.DeclarationNodeID, b.ReferenceNodeID, b.SymbolID, b.ScopeID,
                     b.Kind);
    }
    for (const auto& r : e.Relations) out += Sprintf(" relation=%s/%d/%d/%s", r.Kind, r.FromNodeID, r.ToNodeID, r.Role);
    for (const auto& x : e.Evidence) out += " evidence=" + x;
    for (const auto& [k, v] : e.LanguageFacts) out += Sprintf(" %s=%q", k, v);
    out += "\n";
  }
  out += "== lines\n";
  for (const auto& e : p.Events) out += Sprintf("@%d %q\n", e.Source, e.Text);
  out += "== matrices\n" + numbers(p.Actions.Data.values()) + numbers(p.Roles.Data.values()) +
         numbers(p.Grammar.values()) + "\n";
  return out;
}

// What the canonicaliser answers for a program does not depend on what the
// process canonicalised before (the lexer keeps vectors per process and per
// thread): every golden program canonicalised again after all the others,
// in reverse order, and on a thread that canonicalised nothing before
// answers as it did the first time.
TEST(GoldenOrder, AnswersDoNotDependOnEarlierRequests) {
  std::vector<std::string> codes, first;
  for (const GoldenCase& c : kCases) {
    codes.push_back(ReadFile(GoldenDir() + c.file));
    auto program = Canonicalize(c.language, codes.back());
    ASSERT_TRUE(program.ok()) << c.file << ": " << program.error().Text();
    first.push_back(FullDump(program.value()));
  }
  const std::size_t n = std::size(kCases);
  for (std::size_t k = n; k-- > 0;) {
    auto program = Canonicalize(kCases[k].language, codes[k]);
    ASSERT_TRUE(program.ok()) << kCases[k].file << ": " << program.error().Text();
    EXPECT_EQ(FullDump(program.value()), first[k]) << kCases[k].file << " after the others";
  }
  for (std::size_t k = 0; k < n; ++k) {
    std::string fresh;
    std::thread([&] {
      auto program = Canonicalize(kCases[k].language, codes[k]);
      fresh = program.ok() ? FullDump(program.value()) : program.error().Text();
    }).join();
    EXPECT_EQ(fresh, first[k]) << kCases[k].file << " on a thread of its own";
  }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, Golden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           return std::string(info.param.language);
                         });

}  // namespace
}  // namespace qm::matrixir
