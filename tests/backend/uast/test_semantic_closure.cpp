// The semantic closure: the model built from the construct forms, the
// direct-structure table, the projected relations and the compiler evidence
// (checked as facts of the shipped tables, so an edit of a table shows), and
// the closure stage that checks a document's relations and stamps its
// extensions.
#include "backend/uast/semantic_closure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "uast_builders.h"
#include "support/json.h"

namespace qm {
namespace {
namespace semantic_closure_test {

using namespace testuast;
using Names = std::vector<std::string>;

// Hands out the shared model by reference, so no test may change it. The check is an EXPECT
// because an ASSERT can only stand in a function that returns void.
const SemanticClosureMatrix& Model() {
  auto [model, error] = SemanticClosureMatrices();
  EXPECT_FALSE(error) << error.Text();
  return *model;
}

// A missing member gives the single text "<absent>" and an empty array gives an empty list, so a
// comparison with Names{} proves that the member is there and holds nothing.
Names Texts(const json::Value* list) {
  Names out;
  if (list == nullptr) return {"<absent>"};
  for (const json::Value& item : list->items()) out.push_back(item.text());
  return out;
}

// The names of the cells set in row r of m.
Names RowNames(const matrixir::SparseMatrix& m, int64_t r, const Names& columns) {
  Names out;
  // Names come out in column order, so an expected list must follow the order of the column
  // labels, which need not be alphabetical. The label list must have at least m.Cols entries, as
  // it is indexed without a check.
  for (int64_t c = 0; c < m.Cols; ++c) {
    if (m.At(r, c) != 0) out.push_back(columns[static_cast<std::size_t>(c)]);
  }
  return out;
}

// The position in Languages serves as the row number in matrices with one row per language. A name
// that is not listed fails the expectation, but the function still returns, with the size of the
// list as the row.
int64_t LanguageRow(const SemanticClosureMatrix& m, std::string_view language) {
  auto it = std::find(m.Languages.begin(), m.Languages.end(), language);
  EXPECT_NE(it, m.Languages.end()) << language;
  return it - m.Languages.begin();
}

// ------------------------------------------------------------ the model

TEST(ClosureModel, SizesOfTheShippedTables) {
  const SemanticClosureMatrix& m = Model();
  EXPECT_EQ(m.Languages.size(), 13u);
  EXPECT_EQ(m.CanonicalForms, semanticClosureForms());
  EXPECT_EQ(m.CanonicalForms.size(), 57u);
  EXPECT_EQ(m.CanonicalForms.front(), "address");
  EXPECT_EQ(m.CanonicalForms.back(), "while");
  EXPECT_TRUE(std::is_sorted(m.CanonicalForms.begin(), m.CanonicalForms.end()));
  EXPECT_EQ(std::count(m.CanonicalForms.begin(), m.CanonicalForms.end(), "unknown"), 0);
  EXPECT_EQ(m.Features.size(), 161u);
  EXPECT_TRUE(std::is_sorted(m.Features.begin(), m.Features.end()));
  // These are 12 patterns with names of their own plus 21 numbered compiler patterns, the same 21
  // as in FrontendRelations below. A row added to that table should move both numbers.
  EXPECT_EQ(m.RelationPatterns.size(), 33u);
  EXPECT_EQ(m.Relations,
            (Names{"binding.declares", "binding.refers", "call.calls", "control.false", "control.next", "control.true",
                   "data.def_use", "data.operand", "effect.has", "evaluation.before", "evidence.exception_edge",
                   "evidence.module_dependency", "evidence.suspension_edge", "name.resolves", "operation.kind",
                   "scope.parent", "syntax.child", "type.has", "type.origin"}));
  EXPECT_EQ(m.Composition.size(), 4u);
  EXPECT_EQ(m.DependencyKinds.size(), 10u);
  EXPECT_EQ(m.PhaseKinds.size(), 5u);
  EXPECT_EQ(m.CompilerEvidence.size(), 55u);
  EXPECT_EQ(m.FrontendFeatures.size(), 216u);
  EXPECT_EQ(m.FrontendPhases.size(), 55u);
  EXPECT_EQ(m.FrontendRelations.size(), 21u);
  EXPECT_EQ(m.CompilerSources.size(), 47u);

  const auto F = static_cast<int64_t>(m.CanonicalForms.size());
  const auto N = static_cast<int64_t>(m.Features.size());
  const auto P = static_cast<int64_t>(m.RelationPatterns.size());
  // MLang has one row for each pair of language and form, grouped by language: 13 * 57 = 741 rows.
  // The row of form f in language l is f + F * l, which the seed test below relies on.
  EXPECT_EQ(m.MLang.Rows, 13 * F);
  EXPECT_EQ(m.MLang.Cols, N);
  // MUAST lies the other way round from MLang: features are its rows and forms its columns.
  EXPECT_EQ(m.MUAST.Rows, N);
  EXPECT_EQ(m.MUAST.Cols, F);
  EXPECT_EQ(m.MFrontend.NonZeros(), 13 * F);  // every form seeds every language
  EXPECT_EQ(m.MRel.Rows, P);
  EXPECT_EQ(m.MRel.NonZeros(), P);
  EXPECT_EQ(m.MObserved.NonZeros(), P);
  // Together with the count of P cells above, this pins the whole matrix: each of the 33 patterns
  // has its one cell in column 1, and no other column holds anything.
  for (int64_t p = 0; p < P; ++p) EXPECT_EQ(m.MObserved.At(p, 1), 1);
  EXPECT_EQ(m.MCompose.NonZeros(), 12);
  // 13 * 6 = 78 cells, which is an average of six of the ten dependency kinds for a language. The
  // next test names the six of row 0.
  EXPECT_EQ(m.MDep.NonZeros(), 13 * 6);
  // These five matrices only mark membership, so a stored value other than 1.0, such as a sum from
  // adding the same cell twice, would be an error.
  for (const matrixir::SparseMatrix* s : {&m.MLang, &m.MUAST, &m.MFrontend, &m.MRel, &m.MPhase}) {
    s->Each([](int64_t, int64_t, double v) { EXPECT_EQ(v, 1.0); });
  }
}

TEST(ClosureModel, PatternsPhasesAndSeeds) {
  const SemanticClosureMatrix& m = Model();
  EXPECT_EQ(m.RelationPatterns[0].ID, "parent_child");
  EXPECT_EQ(m.RelationPatterns[11].ID, "type");
  // The numbered patterns follow the 12 named ones without a gap: i = 0 expects compiler_r0001 at
  // index 12, and i = 20 expects compiler_r0021 at index 32, the last of the 33.
  for (int i = 0; i < 21; ++i) {
    char id[32];
    std::snprintf(id, sizeof id, "compiler_r%04d", i + 1);
    EXPECT_EQ(m.RelationPatterns[static_cast<std::size_t>(12 + i)].ID, id);
  }
  // Index 13 is compiler_r0002, the second numbered pattern. It is looked at in full to show that
  // a compiler pattern carries both its relation and its evidence state.
  const SemanticRelationPattern& r2 = m.RelationPatterns[13];
  EXPECT_EQ(r2.Relation, "evidence.exception_edge");
  EXPECT_EQ(r2.EvidenceState, "EMPIRICALLY_PROVEN");

  // The three languages are chosen because their phases differ: r has PARSE_ONLY, c has
  // COMPILETIME_ONLY in its place, and cpp has neither. All three share the last two phases.
  EXPECT_EQ(RowNames(m.MPhase, LanguageRow(m, "r"), m.PhaseKinds),
            (Names{"PARSE_ONLY", "RUNTIME_OBSERVABLE", "MIXED"}));
  EXPECT_EQ(RowNames(m.MPhase, LanguageRow(m, "c"), m.PhaseKinds),
            (Names{"COMPILETIME_ONLY", "RUNTIME_OBSERVABLE", "MIXED"}));
  EXPECT_EQ(RowNames(m.MPhase, LanguageRow(m, "cpp"), m.PhaseKinds), (Names{"RUNTIME_OBSERVABLE", "MIXED"}));
  EXPECT_EQ(RowNames(m.MDep, 0, m.DependencyKinds),
            (Names{"LOCAL_SOURCE", "SAME_LANGUAGE_PACKAGE", "STANDARD_LIBRARY", "COMPILETIME_ONLY",
                   "RUNTIME_DEPENDENCY", "UNRESOLVED_EXTERNAL"}));

  // The seed of "function" for every language: its three features.
  const auto F = static_cast<int64_t>(m.CanonicalForms.size());
  const int64_t function = std::find(m.CanonicalForms.begin(), m.CanonicalForms.end(), "function") -
                           m.CanonicalForms.begin();
  // Features are rows here, so RowNames can't be used and the column of "function" is walked by
  // hand. Rows follow the sorted feature list, so the names come out sorted as well.
  Names uast;
  for (int64_t n = 0; n < m.MUAST.Rows; ++n) {
    if (m.MUAST.At(n, function) != 0) uast.push_back(m.Features[static_cast<std::size_t>(n)]);
  }
  EXPECT_EQ(uast, (Names{"closure", "function", "scope"}));
  // A form without features ("address") has no MLang cells from the seed;
  // observed evidence alone may add some.
  for (int64_t l = 0; l < 13; ++l) {
    // With F = 57, the rows of language 2 start at 114, and the row of "function" is that far into
    // the block. Only membership is checked, because observed evidence may add further features to
    // the same row.
    Names seeded = RowNames(m.MLang, function + F * l, m.Features);
    for (const char* n : {"closure", "function", "scope"}) {
      EXPECT_NE(std::find(seeded.begin(), seeded.end(), n), seeded.end()) << l << " " << n;
    }
  }
}

TEST(ClosureModel, FormEvidenceMatchesAndRelationVerbs) {
  struct Case {
    const char* form;
    const char* feature;
    bool match;
  };
  // The pairs show that matching is decided for each form and does not follow from the meaning of
  // the words: "loop" counts for "for" but not for "while". The false rows matter as much as the
  // true ones, since a matcher that is too generous would pass the rest.
  const Case cases[] = {
      {"module", "include", true},   {"module", "import", true},    {"for", "loop", true},
      {"iteration", "range", true},  {"function", "lambda", true},  {"exception", "try", true},
      {"concurrency", "yield", true}, {"binary", "EQ", true},       {"call", "print", true},
      {"while", "loop", false},      {"if", "conditional", true},   {"literal", "module", false},
      {"return", "return", true},    {"address", "deref", false},
  };
  for (const Case& c : cases) EXPECT_EQ(formEvidenceMatches(c.form, c.feature), c.match) << c.form << " " << c.feature;

  // The verbs cover the spellings that must be accepted: upper and lower case, blanks around the
  // word, and a blank inside it where other verbs have an underscore, as in " Module Dependency ".
  const std::pair<const char*, const char*> verbs[] = {
      {"CALL", "call.calls"},         {" type_dependency ", "type.has"}, {"CAPTURE", "binding.refers"},
      {"LOOP_BACKEDGE", "control.next"}, {"SCOPE_CONTAINS", "scope.parent"}, {"EXCEPTION_EDGE", "evidence.exception_edge"},
      {" Module Dependency ", "evidence.module_dependency"},
  };
  for (const auto& [verb, kind] : verbs) EXPECT_EQ(compilerEvidenceRelation(verb), kind) << verb;
}

TEST(ClosureModel, BuiltOnceWhenManyAskAtOnce) {
  std::vector<std::thread> threads;
  // The vector has its full size before any thread starts, so each thread writes a slot of its own
  // and no lock is needed. Growing it while the threads run would move the slots under them.
  std::vector<const SemanticClosureMatrix*> seen(8);
  for (int i = 0; i < 8; ++i) {
    // The index is captured by value because the loop changes i while earlier threads may still be
    // running. The slots are read only after every thread is joined.
    threads.emplace_back([&seen, i] { seen[static_cast<std::size_t>(i)] = SemanticClosureMatrices().first; });
  }
  for (std::thread& t : threads) t.join();
  for (const SemanticClosureMatrix* m : seen) EXPECT_EQ(m, seen[0]);
  // The count belongs to the whole process, so it must be 1 even if another test asked for the
  // model earlier.
  EXPECT_EQ(semanticClosureMatricesBuildCount(), 1);
  // The uncached builder gives the same model again.
  SemanticClosureMatrix fresh;
  ASSERT_FALSE(buildSemanticClosureMatrices(fresh));
  EXPECT_EQ(fresh.Features, seen[0]->Features);
  EXPECT_EQ(fresh.MLang.NonZeros(), seen[0]->MLang.NonZeros());
}

// The record a document's closure stage reads is the full model without
// its matrices: the same labels, patterns and evidence rows, and so the
// same stamped counts and per-language evidence.
TEST(ClosureModel, RecordIsTheModelWithoutItsMatrices) {
  SemanticClosureMatrix full;
  ASSERT_FALSE(buildSemanticClosureMatrices(full));
  SemanticClosureMatrix record;
  ASSERT_FALSE(buildSemanticClosureRecord(record));
  EXPECT_EQ(record.Languages, full.Languages);
  EXPECT_EQ(record.CanonicalForms, full.CanonicalForms);
  EXPECT_EQ(record.Features, full.Features);
  EXPECT_EQ(record.Relations, full.Relations);
  EXPECT_EQ(record.DependencyKinds, full.DependencyKinds);
  EXPECT_EQ(record.PhaseKinds, full.PhaseKinds);
  ASSERT_EQ(record.RelationPatterns.size(), full.RelationPatterns.size());
  // The sizes are asserted equal first, so the index is valid in both lists. Patterns are compared
  // by their relation and position only.
  for (std::size_t i = 0; i < full.RelationPatterns.size(); ++i) {
    EXPECT_EQ(record.RelationPatterns[i].Relation, full.RelationPatterns[i].Relation) << i;
  }
  EXPECT_EQ(record.Composition.size(), full.Composition.size());
  EXPECT_EQ(record.CompilerEvidence.size(), full.CompilerEvidence.size());
  EXPECT_EQ(record.FrontendFeatures.size(), full.FrontendFeatures.size());
  EXPECT_EQ(record.FrontendPhases.size(), full.FrontendPhases.size());
  EXPECT_EQ(record.FrontendRelations.size(), full.FrontendRelations.size());
  EXPECT_EQ(record.CompilerSources.size(), full.CompilerSources.size());
  // The pair of checks shows that the record really leaves its matrix empty while the full model
  // fills it. Without the second line, two empty matrices would pass.
  EXPECT_EQ(record.MLang.NonZeros(), 0);
  EXPECT_GT(full.MLang.NonZeros(), 0);
  for (const std::string& language : full.Languages) {
    // The evidence is compared as written JSON, so a difference in values, in repeats or in the
    // order of a list would show for any of the languages.
    EXPECT_EQ(json::Write(compilerEvidenceForLanguage(record, language)).value(),
              json::Write(compilerEvidenceForLanguage(full, language)).value())
        << language;
  }
}

// ------------------------------------------------------------ compiler evidence per language

TEST(ClosureEvidence, PerLanguageLists) {
  const SemanticClosureMatrix& m = Model();
  json::Value python = compilerEvidenceForLanguage(m, "python");
  EXPECT_EQ(python.Find("schema")->text(), "compiler-frontend-evidence.v1");
  EXPECT_EQ(python.Find("language")->text(), "python");
  EXPECT_EQ(Texts(python.Find("evidence_ids")), (Names{"E0001", "E0002", "E0003", "E0004", "E0005", "E0006", "E0007"}));
  EXPECT_EQ(python.Find("observed_features")->items().size(), 29u);
  // The list keeps repeats: the seven evidence ids above give seven phases, with LOWERING, MIXED
  // and SEMANTIC each twice. Removing duplicates would shorten it to four.
  EXPECT_EQ(Texts(python.Find("phase_evidence")),
            (Names{"LOWERING", "LOWERING", "MIXED", "MIXED", "PARSE", "SEMANTIC", "SEMANTIC"}));
  EXPECT_EQ(Texts(python.Find("relation_evidence")),
            (Names{"evidence.exception_edge", "evidence.suspension_edge", "scope.parent"}));
  ASSERT_EQ(python.Find("sources")->items().size(), 7u);
  // Members come in ascending key order, sources as objects of five texts.
  Names keys;
  for (const auto& [key, value] : python.members()) keys.push_back(key);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  const json::Value& first = python.Find("sources")->items()[0];
  EXPECT_EQ(first.members().size(), 5u);
  for (const char* key : {"compiler", "repository", "area", "url", "license_policy"}) {
    // The ASSERT guards the next line, which would otherwise follow a null pointer when the key is
    // absent.
    ASSERT_NE(first.Find(key), nullptr) << key;
    EXPECT_TRUE(first.Find(key)->is_string());
  }

  // Aliases and case give the same lists with the normalised language.
  for (const char* alias : {"Python", "py", " PYTHON "}) {
    json::Value other = compilerEvidenceForLanguage(m, alias);
    EXPECT_EQ(other, python) << alias;
  }
  EXPECT_EQ(Texts(compilerEvidenceForLanguage(m, "c").Find("relation_evidence")), Names{});
  // Repeats are kept here too, with name.resolves listed twice, while c above has the member with
  // an empty list.
  EXPECT_EQ(Texts(compilerEvidenceForLanguage(m, "kotlin").Find("relation_evidence")),
            (Names{"name.resolves", "name.resolves", "type.has"}));
  // A language without evidence still gets all five lists, as empty arrays rather than null or
  // missing members, so a reader can go through them without a special case.
  json::Value universal = compilerEvidenceForLanguage(m, "universal");
  for (const char* list : {"evidence_ids", "observed_features", "phase_evidence", "relation_evidence", "sources"}) {
    ASSERT_NE(universal.Find(list), nullptr) << list;
    EXPECT_TRUE(universal.Find(list)->is_array()) << list;
    EXPECT_TRUE(universal.Find(list)->items().empty()) << list;
  }
}

// ------------------------------------------------------------ the closure stage

UniversalASTDocument ValidDoc(std::string_view language = "python") {
  // The smallest document the tests build on: scope 0 holds call 1, which holds literal 2. The
  // syntax.child and data.operand relations from 1 to 2 share both ends but differ in kind, so
  // they are no repeat. Later tests count on its three nodes and four relations, with scope.parent
  // as the last.
  UniversalASTDocument doc = NewDoc(language);
  doc.Nodes = {Node(0, "Scope", {{"kind", Text("block")}}),
               Node(1, "CallExpr", {{"kind", Text("call")}, {"name", Text("print")}}),
               Node(2, "LiteralExpr", {{"kind", Text("literal")}, {"value", J(R"({"text":"1.0"})")}})};
  doc.Relations = {Child(0, 1, "statement", 0), Child(1, 2, "argument", 0), Rel("data.operand", 1, "node", "2"),
                   Rel("scope.parent", 0, "scope", "0")};
  return doc;
}

TEST(ApplySemanticClosure, StampsTheSummaryAndTheEvidence) {
  UniversalASTDocument doc = ValidDoc();
  ASSERT_FALSE(ApplySemanticClosure(&doc)) << ApplySemanticClosure(&doc).Text();
  const json::Value& summary = doc.Extensions.at("semantic_closure");
  // A missing member or one that is no integer reads as -1, which none of the expected counts
  // equals, so such a case fails the comparison instead of following a null pointer.
  auto number = [&](const char* key) {
    const json::Value* v = summary.Find(key);
    return v != nullptr && v->integer() ? *v->integer() : -1;
  };
  EXPECT_EQ(summary.Find("schema")->text(), "semantic-closure.v1");
  EXPECT_EQ(summary.Find("language")->text(), "python");
  EXPECT_EQ(number("language_rows"), 13);
  EXPECT_EQ(number("canonical_forms"), 57);
  EXPECT_EQ(number("relation_patterns"), 33);
  EXPECT_EQ(number("composition_recipes"), 4);
  EXPECT_EQ(number("dependency_kinds"), 10);
  EXPECT_EQ(number("phase_kinds"), 5);
  // This count and the next come from the document, while the other numbers are sizes of the
  // shared model and are the same for every document.
  EXPECT_EQ(number("relation_count"), 4);
  EXPECT_EQ(number("node_count"), 3);
  EXPECT_EQ(number("compiler_evidence_rows"), 55);
  EXPECT_EQ(number("compiler_feature_rows"), 216);
  EXPECT_EQ(number("compiler_phase_rows"), 55);
  EXPECT_EQ(number("compiler_relation_rows"), 21);
  EXPECT_EQ(number("compiler_source_rows"), 47);
  EXPECT_TRUE(summary.Find("runtime_forbidden")->bool_value());
  // The 13 numbers plus schema, language and runtime_forbidden make 16, so a member added to the
  // summary fails here until the test names it.
  EXPECT_EQ(summary.members().size(), 16u);
  EXPECT_EQ(doc.Extensions.at("frontend_compiler_evidence"), compilerEvidenceForLanguage(Model(), "python"));
  EXPECT_EQ(doc.Extensions.count("dependency_closure"), 0u);

  // The written document carries the three members in key order.
  auto text = json::Marshal(doc);
  ASSERT_TRUE(text.ok());
  EXPECT_NE(text->find(R"("semantic_closure":{"canonical_forms":57,"compiler_evidence_rows":55,)"), std::string::npos);

  // A second run replaces the values with fresh ones.
  doc.Extensions["semantic_closure"] = json::Value::String("stale");
  // Dropping one relation takes the count from 4 to 3, so the result can only come from a fresh
  // count and not from the first run.
  doc.Relations.pop_back();
  ASSERT_FALSE(ApplySemanticClosure(&doc));
  EXPECT_EQ(doc.Extensions.at("semantic_closure").Find("relation_count")->integer(), 3);
}

TEST(ApplySemanticClosure, LanguageProfileAsStoredAndUniversal) {
  UniversalASTDocument zig = ValidDoc("zig");  // no basis language: profile "universal"
  ASSERT_EQ(zig.LanguageProfile, "universal");
  ASSERT_FALSE(ApplySemanticClosure(&zig));
  EXPECT_EQ(zig.Extensions.at("semantic_closure").Find("language")->text(), "universal");
  const json::Value& evidence = zig.Extensions.at("frontend_compiler_evidence");
  EXPECT_EQ(evidence.Find("language")->text(), "universal");
  EXPECT_TRUE(evidence.Find("evidence_ids")->items().empty());
  EXPECT_TRUE(evidence.Find("sources")->items().empty());
}

TEST(ApplySemanticClosure, ModulesAreSortedIntoTheDependencyClosure) {
  UniversalASTDocument doc = ValidDoc();
  // The repeated "zeta" shows that the list is sorted but not stripped of duplicates. The check of
  // Origin.Modules at the end shows that the document's own order stays as it was.
  doc.Origin.Modules = {"zeta", "alpha", "zeta", "mid"};
  ASSERT_FALSE(ApplySemanticClosure(&doc));
  const json::Value& closure = doc.Extensions.at("dependency_closure");
  EXPECT_EQ(Texts(closure.Find("modules")), (Names{"alpha", "mid", "zeta", "zeta"}));
  EXPECT_EQ(closure.Find("resolution")->text(), "structured-or-unresolved");
  EXPECT_EQ(doc.Origin.Modules, (Names{"zeta", "alpha", "zeta", "mid"}));

  // Without modules an earlier closure is neither replaced nor removed.
  UniversalASTDocument kept = ValidDoc();
  kept.Extensions["dependency_closure"] = json::Value::String("earlier");
  ASSERT_FALSE(ApplySemanticClosure(&kept));
  EXPECT_EQ(kept.Extensions.at("dependency_closure"), json::Value::String("earlier"));
}

// Each case changes a fresh valid document through a plain function pointer, so its lambda can
// capture nothing. A refusal must leave only what was in the extensions before, and a pass must
// add the summary.
TEST(ApplySemanticClosure, RefusalsLeaveTheExtensionsUntouched) {
  struct Case {
    const char* name;
    void (*change)(UniversalASTDocument&);
    std::string error;  // "" passes
  };
  const Case cases[] = {
      {"attributes take no part",
       [](UniversalASTDocument& d) { d.Relations.push_back(Child(0, 1, "body", 0)); },
       "semantic closure: duplicate relation syntax.child:0:node:1"},
      {"exact repeat",
       [](UniversalASTDocument& d) { d.Relations.push_back(Rel("data.operand", 1, "node", "2")); },
       "semantic closure: duplicate relation data.operand:1:node:2"},
      {"another target domain is no repeat",
       [](UniversalASTDocument& d) { d.Relations.push_back(Rel("scope.parent", 0, "node", "0")); }, ""},
      {"no relations", [](UniversalASTDocument& d) { d.Relations.clear(); }, ""},
      // The key is a text: domain "scope:x" with id "1" and domain "scope"
      // with id "x:1" make the same key.
      {"keys compared as texts",
       [](UniversalASTDocument& d) {
         // Both relations give the key scope.parent:0:scope:x:1, since the parts are joined with
         // colons. The second one is therefore refused, although its domain and id differ from
         // those of the first.
         d.Relations.push_back(Rel("scope.parent", 0, "scope:x", "1"));
         d.Relations.push_back(Rel("scope.parent", 0, "scope", "x:1"));
       },
       "semantic closure: duplicate relation scope.parent:0:scope:x:1"},
      {"same length, other split",
       [](UniversalASTDocument& d) {
         // The keys here end in x:1 and x:2. They have the same length and differ in the last
         // character alone, so a check that compared less than the full text would refuse them
         // wrongly.
         d.Relations.push_back(Rel("scope.parent", 0, "scope:x", "1"));
         d.Relations.push_back(Rel("scope.parent", 0, "scope", "x:2"));
       },
       ""},
      {"the document check comes first",
       [](UniversalASTDocument& d) {
         // The document has two faults at once, a repeated relation and an unknown structural
         // kind. Only the second is reported, which fixes the order of the two checks.
         d.Relations.push_back(Rel("data.operand", 1, "node", "2"));
         d.Nodes[1].StructuralKind = "callexpr";
       },
       "unknown structural kind \"callexpr\""},
  };
  for (const Case& c : cases) {
    UniversalASTDocument doc = ValidDoc();
    // With the marker in place, a size of one after a refusal means that no stamp was added, not
    // even one written before the error was found.
    doc.Extensions["marker"] = json::Value::Int(1);
    c.change(doc);
    Error error = ApplySemanticClosure(&doc);
    // An error that is not set has an empty text, so the same comparison serves the cases that
    // pass.
    EXPECT_EQ(error.Text(), c.error) << c.name;
    if (!c.error.empty()) {
      EXPECT_EQ(doc.Extensions.size(), 1u) << c.name;
    } else {
      EXPECT_EQ(doc.Extensions.count("semantic_closure"), 1u) << c.name;
    }
  }
  EXPECT_EQ(ApplySemanticClosure(nullptr).Text(), "semantic closure: nil UAST");
}

TEST(ApplySemanticClosure, ManyRelationsAreCheckedByKey) {
  // A long chain of statements: each relation distinct, then one repeat at
  // the very end is still found.
  UniversalASTDocument doc = NewDoc("go");
  doc.Nodes.push_back(Node(0, "Scope", {{"kind", Text("block")}}));
  // Ids start at 1 because the scope is node 0. All 2000 relations share their kind, source and
  // target domain, so their keys differ in the target id alone.
  for (int64_t i = 1; i <= 2000; ++i) {
    doc.Nodes.push_back(Node(i, "CallExpr", {{"kind", Text("call")}, {"name", Text("f")}}));
    doc.Relations.push_back(Child(0, i, "statement", i - 1));
  }
  ASSERT_FALSE(ApplySemanticClosure(&doc)) << ApplySemanticClosure(&doc).Text();
  EXPECT_EQ(doc.Extensions.at("semantic_closure").Find("relation_count")->integer(), 2000);
  // The first relation to node 1 had ordinal 0 and this one has 7. It is still a repeat, because
  // attributes are no part of the key, and it is found although 1999 other relations lie between
  // the two.
  doc.Relations.push_back(Child(0, 1, "statement", 7));
  EXPECT_EQ(ApplySemanticClosure(&doc).Text(), "semantic closure: duplicate relation syntax.child:0:node:1");
}

}  // namespace semantic_closure_test
}  // namespace
}  // namespace qm
