// The renderer harvest, the obligation relation with its greedy and exact
// covers, and the cached analysis: on the shipped registry (the figures the
// catalogue generator also checks, and the cover equal to the stored recipe
// seeds) and on small hand-made relations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "backend/codegen/assembly/emission_recipes.h"
#include "backend/codegen/capability/projection_obligations.h"
#include "backend/codegen/capability/renderer_harvest.h"

namespace qm {
namespace {

using Rows = std::map<std::string, std::set<std::string>>;

// One line per primitive: the ID, a blank, then the key, which is the archetypes joined by ";", a
// "|", and the obligations joined by ";". Candidates and greedy picks carry no ID yet, so their
// lines begin with the blank; the expected texts below depend on that.
std::string Describe(const std::vector<ProjectionObligationPrimitive>& primitives) {
  std::string out;
  for (const auto& p : primitives) out += p.ID + " " + primitiveKey(p) + "\n";
  return out;
}

TEST(RendererHarvest, BuiltInCatalogueAndBindings) {
  auto catalog = HarvestProjectionRenderers();
  ASSERT_TRUE(catalog.ok());
  std::vector<std::string> ids;
  for (const auto& e : *catalog) {
    ids.push_back(e.RendererID);
    EXPECT_EQ(e.SourceFile, "uast_target_codegen");
    EXPECT_EQ(e.SyntacticCategory, "syntax_support");
    EXPECT_EQ(e.TargetScope, "shared");
    EXPECT_EQ(e.ReturnsDocOrSource, "doc");
    EXPECT_TRUE(e.Reusable);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"uast.aggregate", "uast.atomic.direct", "uast.core",
                                           "uast.declaration_group", "uast.fallback.runtime", "uast.metadata",
                                           "uast.statement.direct", "uast.variable"}));
  // Dereferenced without a check, so a missing binding for this ID would break the test here
  // instead of reporting a mismatch; the next line shows that an unknown ID yields an empty
  // result.
  EXPECT_EQ(generatedProjectionRendererBinding("uast.fallback.runtime")->Function,
            "(*targetGen).uastFallbackStatement/uastFallbackExpression");
  EXPECT_FALSE(generatedProjectionRendererBinding("uast.unimplemented"));
}

// The rules are tried in order and several names match more than one. The cases fix that
// expression comes before statement, and that expression, statement and projector all come before
// target support; "(*UniversalTargetProjector).ProjectDirect" holds "Target" too, yet counts as a
// projector.
TEST(RendererHarvest, SyntaxCategoryOfDecoratedNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(*targetGen).uastExpressionStatement", "expression"},  // the first rule wins
      {"lower.expr", "expression"},
      {"(*targetGen).uastStatement", "statement"},
      {"emit.stmt", "statement"},
      {"(*UniversalTargetProjector).ProjectDirect", "projector"},
      {"(*targetGen).line", "target_support"},  // the receiver name holds "target"
      {"targetPreludeExisting", "target_support"},
      {"RenderPrelude", "target_support"},
      {"helperText", "syntax_support"},
  };
  for (const auto& [name, category] : cases) EXPECT_EQ(rendererSyntaxCategory(name), category) << name;
}

// Everything that enters a signature is held constant except the fields, so two contracts made
// here differ in signature only through the use that FieldUse gives their field names. Kind, class
// and form do not appear in the signature.
StructureProjectionContract Contract(std::string kind, std::string cls, std::string form,
                                     std::vector<std::string> fields = {"name"}) {
  StructureProjectionContract c;
  c.StructureKind = std::move(kind);
  c.ProjectionClass = std::move(cls);
  c.ProjectionForm = std::move(form);
  c.SyntacticCategory = "structure.expression";
  c.RequiredFields = std::move(fields);
  c.PrecedenceRole = "EXPRESSION";
  c.BlockPolicy = "NONE";
  c.TerminatorPolicy = "TARGET_SPEC";
  c.Implemented = true;
  return c;
}

// Classes that are not projectable are grouped by the multiset of their contracts' signatures:
// equal multisets share an archetype, whatever the order of the contracts.
TEST(RendererHarvest, ArchetypesOfAHandMadeRegistry) {
  UASTStructureProjectionRegistry r;
  // The two names have different uses, so a contract requiring "name" and one requiring "symbol"
  // get different signatures.
  r.FieldUse = {{"name", "SYNTAX_REQUIRED"}, {"symbol", "SEMANTIC_ONLY"}};
  // P1 and P3 have the same multiset of signatures (in different orders);
  // P2 has one contract of the signature P4 has twice; P5 is projectable.
  r.Contracts = {
      Contract("A", "P1", "uast.core.syntax"),      Contract("B", "P1", "uast.core.syntax", {"symbol"}),
      Contract("C", "P2", "uast.fallback.runtime"), Contract("D", "P3", "uast.core.syntax", {"symbol"}),
      Contract("E", "P3", "uast.core.syntax"),      Contract("F", "P4", "uast.fallback.runtime"),
      Contract("G", "P4", "uast.fallback.runtime"), Contract("H", "P5", "uast.core.syntax"),
  };
  r.ClassProjectable = {{"P1", false}, {"P2", false}, {"P3", false}, {"P4", false}, {"P5", true}};
  EXPECT_EQ(rendererArchetypeSignature(r.Contracts[1], r),
            "structure.expression||SEMANTIC_ONLY||EXPRESSION|NONE|TARGET_SPEC");
  ProjectionRendererHarvest h = projectionRendererHarvestFrom(r, generatedRendererCatalog());
  // Five classes give three archetypes: P1 and P3 share one, P2 and P4 have one each, and P5 is
  // left out because it is projectable.
  ASSERT_EQ(h.Archetypes.size(), 3u);
  // Class signatures in byte order: P2's single signature is a prefix of the
  // others, and the name field sorts before an empty one.
  EXPECT_EQ(h.Assignments, (std::map<std::string, std::string>{
                               {"P1", "ARCH_003"}, {"P2", "ARCH_001"}, {"P3", "ARCH_003"}, {"P4", "ARCH_002"}}));
  EXPECT_EQ(h.Archetypes[2].ProjectionClasses, (std::vector<std::string>{"P1", "P3"}));
  EXPECT_TRUE(h.Archetypes[2].Implemented);
  // All eight entries of the built-in catalogue qualify, as each is reusable and comes from
  // uast_target_codegen.
  EXPECT_EQ(h.Archetypes[2].ExistingRenderers.size(), 8u);
  EXPECT_FALSE(h.Archetypes[0].Implemented);  // fallback forms have no renderer
  EXPECT_TRUE(h.Archetypes[0].ExistingRenderers.empty());
  EXPECT_NE(h.Archetypes[0].Signature, h.Archetypes[1].Signature);  // one S against two S
  // One match per pair of archetype and renderer: 3 archetypes times 8 catalogue entries.
  EXPECT_EQ(h.Matches.size(), 24u);
  // Matches run archetype by archetype, each in catalogue order, so index 8 is the first entry of
  // the second archetype.
  EXPECT_EQ(h.Matches[8].ArchetypeID, "ARCH_002");
  EXPECT_EQ(h.Matches[8].RendererID, "uast.aggregate");

  // The same archetypes whatever the catalogue; only the matches change.
  std::vector<ProjectionRendererCatalogEntry> other = generatedRendererCatalog();
  // Only the source file changes. An entry from another file no longer counts as an existing
  // renderer, so the third archetype stops being implemented while the grouping stays as it was.
  for (auto& e : other) e.SourceFile = "elsewhere";
  ProjectionRendererHarvest h2 = projectionRendererHarvestFrom(r, other);
  EXPECT_EQ(h2.Assignments, h.Assignments);
  EXPECT_FALSE(h2.Archetypes[2].Implemented);

  // Every class projectable: no archetypes, no matches.
  for (auto& [cls, projectable] : r.ClassProjectable) projectable = true;
  ProjectionRendererHarvest none = projectionRendererHarvestFrom(r, generatedRendererCatalog());
  EXPECT_TRUE(none.Archetypes.empty());
  EXPECT_TRUE(none.Matches.empty());
  EXPECT_TRUE(none.Assignments.empty());
  // The catalogue is handed through even when there is nothing to match it against.
  EXPECT_EQ(none.Catalog.size(), 8u);
}

// One line per catalogue entry: id, file, function, category, children,
// fields, relations, scope, doc or source, reusable.
std::vector<std::string> RenderCatalog(const std::vector<ProjectionRendererCatalogEntry>& catalog) {
  auto list = [](const std::vector<std::string>& values) {
    std::string out;
    for (const auto& v : values) out += (out.empty() ? "" : ",") + v;
    return out;
  };
  std::vector<std::string> out;
  for (const auto& e : catalog) {
    // Lists stand in brackets so that an empty one still shows as [] and the positions stay
    // readable; "reusable" is added only when the flag is set.
    out.push_back(e.RendererID + " " + e.SourceFile + " " + e.SourceFunction + " " + e.SyntacticCategory + " [" +
                  list(e.RequiredChildren) + "] [" + list(e.RequiredFields) + "] [" + list(e.RequiredRelations) +
                  "] " + e.TargetScope + " " + e.ReturnsDocOrSource + (e.Reusable ? " reusable" : ""));
  }
  return out;
}

// Built from the source directory set at compile time, so the fixtures are found whatever
// directory the test runs in.
std::filesystem::path RendererFixtures() {
  return std::filesystem::path(QM_SOURCE_DIR) / "tests/backend/codegen/renderer_sources";
}

TEST(RendererHarvest, CatalogueFromEmissionSourceFiles) {
  auto catalog = HarvestProjectionRenderersFrom(backendRendererSourceFilesIn(RendererFixtures().string()));
  ASSERT_TRUE(catalog.ok()) << catalog.error().Text();
  // Class bodies, macros, comments, declarations without a body, lambdas,
  // operators and names without a renderer keyword are left out; overloads
  // make one entry; a namespace qualifier is no receiver.
  EXPECT_EQ(RenderCatalog(*catalog),
            (std::vector<std::string>{
                // A value receiver's "(" stays: only "(*" and ")" are taken out.
                "renderer.(Projector.uastProjectExpression universal_target_projector "
                "(Projector).uastProjectExpression expression [] [name] [] shared doc reusable",
                "renderer.(Target.emitPrelude targets (Target).emitPrelude target_support [] [] [] shared source",
                "renderer.(targetGen.uastExpression uast_target_codegen (targetGen).uastExpression expression "
                "[operand,u8\"wide] [operation] [operand.order] shared source reusable",
                "renderer.Projector.ProjectUniversal universal_target_projector (*Projector).ProjectUniversal "
                "projector [items] [] [] shared doc",
                "renderer.collectExpr uast_target_codegen collectExpr syntax_support [] [name] [] shared source",
                "renderer.emitExpression codegen_generic emitExpression expression [left,right] [name] [] shared "
                "source",
                "renderer.projectStmt codegen_generic projectStmt syntax_support [] [] [flow.next] shared doc",
                "renderer.rPrelude uast_r_writer rPrelude target_support [] [] [] all_registered_targets source",
                "renderer.targetGen.targetGen uast_target_codegen (*targetGen).targetGen target_support [] [] [] "
                "shared source",
                "renderer.targetGen.uastStatement uast_target_codegen (*targetGen).uastStatement statement "
                "[R\"(then),body,condition,else] [kind] [] all_registered_targets source reusable",
                "renderer.uastWriteStatement uast_r_writer uastWriteStatement statement [stmt\\\"quoted\\] [] [] "
                "shared source reusable",
            }));

  // Only the reusable renderers of the bound file implement an archetype.
  UASTStructureProjectionRegistry r;
  r.Contracts = {Contract("A", "P1", "uast.core.syntax"), Contract("B", "P2", "uast.fallback.runtime", {})};
  r.ClassProjectable = {{"P1", false}, {"P2", false}};
  ProjectionRendererHarvest h = projectionRendererHarvestFrom(r, *catalog);
  ASSERT_EQ(h.Archetypes.size(), 2u);
  // Finds the archetype by class, so the checks do not depend on which of the two signatures sorts
  // first. Mapping every ID other than ARCH_001 to index 1 is right only because exactly two
  // archetypes were asserted above.
  auto of = [&](const std::string& cls) -> const ProjectionRendererArchetype& {
    return h.Archetypes[h.Assignments.at(cls) == "ARCH_001" ? 0 : 1];
  };
  // The file's other two entries, collectExpr and targetGen.targetGen, are not reusable and so are
  // missing here.
  EXPECT_EQ(of("P1").ExistingRenderers,
            (std::vector<std::string>{"renderer.(targetGen.uastExpression", "renderer.targetGen.uastStatement"}));
  EXPECT_TRUE(of("P2").ExistingRenderers.empty());
  // 11 catalogue entries times 2 archetypes.
  EXPECT_EQ(h.Matches.size(), 22u);
}

TEST(RendererHarvest, MissingOrBrokenEmissionSourceFiles) {
  // A failed harvest counts as 0, so the comparison with 8 fails cleanly instead of reading a
  // value that is not there.
  const auto size = [](const Result<std::vector<ProjectionRendererCatalogEntry>>& c) {
    return c.ok() ? c->size() : std::size_t{0};
  };
  // No build location: the built-in catalogue.
  EXPECT_EQ(size(HarvestProjectionRenderersFrom(std::nullopt)), 8u);
  // This tree's emission code lives elsewhere: built-in as well.
  EXPECT_EQ(RenderCatalog(*HarvestProjectionRenderers()), RenderCatalog(generatedRendererCatalog()));

  // The cases overwrite and delete a file, so they work on a copy and leave the fixtures in the
  // source tree alone.
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "renderer_sources_copy";
  // Files left by an interrupted run would make the copy fail, since std::filesystem::copy does
  // not overwrite by default.
  std::filesystem::remove_all(dir);
  std::filesystem::copy(RendererFixtures(), dir);
  // Taken once, while every file is present; the list still names targets.cpp after that file is
  // deleted, which is what the last check needs.
  const std::vector<std::string> files = backendRendererSourceFilesIn(dir.string());
  // A file that does not parse fails the harvest with the file and line.
  const std::vector<std::pair<std::string, std::string>> broken = {
      {"\nvoid f() { return \"open; }\n", "targets.cpp:2: unterminated string literal"},
      {"void f() {\n/* open\n", "targets.cpp:2: unterminated comment"},
      {"void f() { g(); \n", "targets.cpp:1: \"{\" is never closed"},
      {"void f() { g(]; }\n", "targets.cpp:1: unbalanced \"]\""},
      {"auto s = R\"x(open)\";\n", "targets.cpp:1: unterminated raw string literal"},
  };
  for (const auto& [text, error] : broken) {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the harvest reads it. Truncation drops the previous case, leaving one defect at a
    // time.
    std::ofstream(dir / "targets.cpp", std::ios::trunc) << text;
    auto catalog = HarvestProjectionRenderersFrom(files);
    ASSERT_FALSE(catalog.ok()) << text;
    EXPECT_EQ(catalog.error().Text(), error);
  }
  // One of the five missing: the built-in catalogue, no error.
  std::filesystem::remove(dir / "targets.cpp");
  EXPECT_EQ(RenderCatalog(*HarvestProjectionRenderersFrom(files)), RenderCatalog(generatedRendererCatalog()));
  std::filesystem::remove_all(dir);
}

// Contract signatures are joined by "||" and each has seven fields separated by "|". Every field
// value becomes a prefixed obligation, and repeats collapse: the two SEMANTIC_ONLY roles below
// give one entry.
TEST(ProjectionObligations, SignatureExpansion) {
  EXPECT_EQ(obligationSetForSignature("cat|operands;value|SEMANTIC_ONLY;SEMANTIC_ONLY|CONTROL|EXPRESSION|NONE|T"),
            (std::set<std::string>{"category=cat", "child=operands", "child=value", "field_role=SEMANTIC_ONLY",
                                   "relation_role=CONTROL", "precedence=EXPRESSION", "block=NONE", "terminator=T"}));
  // An empty children field splits at "||" into short pieces: nothing.
  EXPECT_TRUE(obligationSetForSignature("cat||SEMANTIC_ONLY|CONTROL|EXPRESSION|NONE|T").empty());
  // Splits into "|a" and three empty pieces, none with seven fields.
  EXPECT_EQ(obligationSetForSignature("|a||||||").size(), 0u);
  // The pieces are "c|x", two empty ones, "c|y" and "|P|B|T"; the longest has four fields, so
  // nothing is produced.
  EXPECT_EQ(obligationSetForSignature("c|x||||||c|y|||P|B|T").size(), 0u);
}

// A primitive is a rectangle: each of its archetypes has each of its obligations. Rectangles may
// overlap; in the first example two of four pairs cover seven pairs, sharing ARCH_001 with b. In
// the second the greedy cover keeps ARCH_001|b;c although the other two already cover it, and the
// exact cover drops it.
TEST(ProjectionObligations, WorkedExamples) {
  struct Case {
    Rows rows;
    std::string greedy;
    std::string exact;
  };
  const std::vector<Case> cases = {
      {{{"ARCH_001", {"a", "b", "c"}}, {"ARCH_002", {"a", "b"}}, {"ARCH_003", {"b", "c"}}},
       " ARCH_001;ARCH_002|a;b\n ARCH_001;ARCH_003|b;c\n",
       "PRIM_001 ARCH_001;ARCH_002|a;b\nPRIM_002 ARCH_001;ARCH_003|b;c\n"},
      {{{"ARCH_001", {"b", "c"}}, {"ARCH_002", {"b"}}, {"ARCH_003", {"c"}}},
       " ARCH_001;ARCH_002|b\n ARCH_001;ARCH_003|c\n ARCH_001|b;c\n",
       "PRIM_001 ARCH_001;ARCH_002|b\nPRIM_002 ARCH_001;ARCH_003|c\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> archetypes;
    for (const auto& [a, _] : c.rows) archetypes.push_back(a);
    const auto candidates = obligationCandidates(c.rows);
    EXPECT_EQ(Describe(greedyPrimitiveCover(archetypes, c.rows, candidates)), c.greedy);
    auto analysis = projectionObligationAnalysisFromRows(c.rows);
    ASSERT_TRUE(analysis.ok()) << analysis.error().Text();
    EXPECT_EQ(Describe(analysis->Primitives), c.exact);
  }
  // The candidates of the first example in their sorted order.
  const auto candidates = obligationCandidates(cases[0].rows);
  // The order here goes by pairs covered: 4, 4, 3, 3. Each candidate is maximal: ARCH_002 with a;b
  // is not listed alone because ARCH_001 has both obligations too.
  EXPECT_EQ(Describe(candidates),
            " ARCH_001;ARCH_002|a;b\n ARCH_001;ARCH_003|b;c\n ARCH_001|a;b;c\n"
            " ARCH_001;ARCH_002;ARCH_003|b\n");
}

TEST(ProjectionObligations, EmptyRowsAndFailures) {
  // An archetype without obligations is listed, in no primitive, with an
  // empty composition.
  auto analysis = projectionObligationAnalysisFromRows({{"ARCH_001", {"a"}}, {"ARCH_002", {}}});
  ASSERT_TRUE(analysis.ok()) << analysis.error().Text();
  EXPECT_EQ(analysis->Archetypes, (std::vector<std::string>{"ARCH_001", "ARCH_002"}));
  EXPECT_EQ(analysis->Primitives.size(), 1u);
  // One composition per archetype, in the order of the analysis, including the archetype that no
  // primitive covers.
  const auto compositions = projectionRendererCompositionsOf(*analysis);
  ASSERT_EQ(compositions.size(), 2u);
  EXPECT_EQ(compositions[0].Primitives, (std::vector<std::string>{"PRIM_001"}));
  EXPECT_TRUE(compositions[1].Primitives.empty());

  // With no pair at all, whether from no rows or only empty ones, the analysis is an error and not
  // an empty cover. One pair anywhere is enough to succeed, as above.
  for (const Rows& rows : {Rows{}, Rows{{"ARCH_001", {}}}}) {
    auto none = projectionObligationAnalysisFromRows(rows);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().Text(), "projection obligation matrix has no exact rectangle cover");
  }

  ProjectionObligationAnalysis wrong = *analysis;
  // The primitive now claims ARCH_001 with b, a pair its requirements lack: covering too much is a
  // mismatch.
  wrong.Primitives[0].Obligations.push_back("b");
  wrong.Obligations.push_back("b");
  EXPECT_EQ(ValidateExact(wrong).Text(), "projection obligation factorization mismatch at ARCH_001 × b");
  wrong = *analysis;
  // The opposite direction: the required pair ARCH_001 with a is covered by nothing.
  wrong.Primitives.clear();
  EXPECT_EQ(ValidateExact(wrong).Text(), "projection obligation factorization mismatch at ARCH_001 × a");
}

TEST(ProjectionObligations, MaskKeysCompareWordByWord) {
  // 65 one-obligation rows: the edge numbered 63 lies in the first word and
  // the one numbered 64 in the second; the cover needs all 65 singles and
  // stays exact.
  Rows rows;
  for (int i = 0; i < 65; ++i) {
    // Zero padding makes the map's byte order equal the numeric order; unpadded, "ARCH_10" would
    // sort before "ARCH_2" and the rows would no longer follow i.
    char id[16];
    std::snprintf(id, sizeof id, "ARCH_%03d", i + 1);
    // No two rows share an obligation, so no rectangle can hold two pairs and the smallest cover
    // has exactly 65.
    rows[id] = {"o" + std::to_string(i)};
  }
  auto analysis = projectionObligationAnalysisFromRows(rows);
  ASSERT_TRUE(analysis.ok()) << analysis.error().Text();
  EXPECT_EQ(analysis->Primitives.size(), 65u);
  // An Error converts to true when it holds a failure, so false means the cover reproduces the
  // rows exactly.
  EXPECT_FALSE(ValidateExact(*analysis));
}

TEST(ProjectionObligations, ShippedRelationEqualsTheStoredSeeds) {
  auto harvest = UniversalProjectionRendererHarvest();
  ASSERT_TRUE(harvest.ok()) << harvest.error().Text();
  auto analysis = UniversalProjectionObligationAnalysis();
  ASSERT_TRUE(analysis.ok()) << analysis.error().Text();
  const ProjectionObligationAnalysis& a = **analysis;
  int64_t pairs = 0;
  int64_t withObligations = 0;
  for (const auto& [_, have] : a.Requirements) {
    pairs += static_cast<int64_t>(have.size());
    // Rows without obligations are legal, so they are left out of this count.
    withObligations += have.empty() ? 0 : 1;
  }
  EXPECT_EQ(withObligations, 24);
  EXPECT_EQ(a.Obligations.size(), 38u);
  EXPECT_EQ(pairs, 295);
  // The greedy cover needs 24 primitives where the exact one below needs 19.
  EXPECT_EQ(greedyPrimitiveCover(a.Archetypes, a.Requirements, obligationCandidates(a.Requirements)).size(), 24u);
  ASSERT_EQ(a.Primitives.size(), 19u);
  const auto& seeds = generatedEmissionRecipeSeeds();
  ASSERT_EQ(seeds.size(), 19u);
  // Compared by position, since the numbered IDs depend on the order of the cover. Archetypes must
  // also agree in order, obligations only as a set.
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    EXPECT_EQ(a.Primitives[i].ID, seeds[i].ID);
    EXPECT_EQ(a.Primitives[i].Archetypes, seeds[i].Archetypes) << seeds[i].ID;
    EXPECT_TRUE(sameStringSet(a.Primitives[i].Obligations, seeds[i].Obligations)) << seeds[i].ID;
  }
  // The same address shows that a later call returns the kept analysis and does not build another.
  EXPECT_EQ(&**UniversalProjectionObligationAnalysis(), &a);
}

// A failure is cached like a success: later calls return the first error without running the
// builder again.
TEST(ProjectionObligations, FailedBuildIsKept) {
  int runs = 0;
  // The builder fills its argument and returns an empty Error on success. Here the empty rows make
  // it fail, so the argument is never assigned.
  ProjectionObligationCache cache([&runs](ProjectionObligationAnalysis& out) {
    ++runs;
    auto built = projectionObligationAnalysisFromRows({});
    if (!built.ok()) return built.error();
    out = *built;
    return Error();
  });
  auto first = projectionObligationAnalysisOf(cache);
  auto second = projectionObligationAnalysisOf(cache);
  ASSERT_FALSE(second.ok());
  EXPECT_TRUE(second.error().Is(first.error()));
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace qm
