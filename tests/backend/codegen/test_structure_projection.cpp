// The structure projection registry on the shipped basis and execution
// analysis, checked against the figures the catalogue generator expects
// (data/catalogue/projection_reference.json) so that neither can drift; its
// rules on their own; and the cache that keeps a failed build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "backend/codegen/capability/structure_projection.h"
#include "support/json.h"

namespace qm {
namespace {

// Gives tests the shared registry as a plain reference. ASSERT macros cannot be used in a function
// that returns a value, so a failed build is recorded with ADD_FAILURE and a static empty registry
// is returned, which stays valid after the call.
const UASTStructureProjectionRegistry& Registry() {
  auto registry = UniversalStructureProjectionRegistry();
  if (!registry.ok()) {
    ADD_FAILURE() << registry.error().Text();
    static const UASTStructureProjectionRegistry kEmpty;
    return kEmpty;
  }
  return **registry;
}

using json::Value;

// Reads the reference file from the source tree at run time. A parse error is recorded as a test
// failure and yields a default value; an absent "expected" member yields the same value without a
// failure here, and the comparisons that follow have to catch it.
Value Expected() {
  std::ifstream in(std::filesystem::path(QM_SOURCE_DIR) / "data/catalogue/projection_reference.json");
  std::stringstream text;
  text << in.rdbuf();
  auto value = json::Parse(text.str());
  if (!value.ok()) {
    ADD_FAILURE() << value.error().Text();
    return Value();
  }
  const Value* expected = value->Find("expected");
  // The member is returned as a copy, because the parsed document it points into is destroyed when
  // this function returns.
  return expected ? *expected : Value();
}

// Turns a map from names to uses into a tally of uses: {a: X, b: X, c: Y} becomes {X: 2, Y: 1}. A
// use that nobody has gets no entry, which matters when whole tallies are compared.
std::map<std::string, int64_t> Counts(const std::map<std::string, std::string>& uses) {
  std::map<std::string, int64_t> out;
  for (const auto& [_, use] : uses) ++out[use];
  return out;
}

// A member of the expectations (null when absent).
const Value& At(const Value& object, std::string_view key) {
  // Static, so that the reference returned for an absent key does not dangle. When the key is
  // found, the result points into the object, which the caller must keep alive.
  static const Value kNull;
  const Value* v = object.Find(key);
  return v ? *v : kNull;
}

// Absent or non-integer members give -1. No count can equal that, so a missing expectation fails
// its comparison instead of passing as zero.
int64_t Int(const Value& object, std::string_view key) { return At(object, key).integer().value_or(-1); }

// Uses the same -1 marker as Int, so a malformed figure cannot match a real tally.
std::map<std::string, int64_t> CountsOf(const Value& object) {
  std::map<std::string, int64_t> out;
  for (const auto& [key, value] : object.members()) out[key] = value.integer().value_or(-1);
  return out;
}

std::vector<std::string> Strings(const Value& list) {
  std::vector<std::string> out;
  for (const Value& v : list.items()) out.push_back(v.text());
  return out;
}

TEST(StructureProjection, AgreesWithTheGeneratorFigures) {
  const UASTStructureProjectionRegistry& r = Registry();
  const Value expected = Expected();
  EXPECT_EQ(r.Schema, "quillmorph.uast-structure-projection.v1");
  EXPECT_EQ(r.Contracts.size(), 109u);
  EXPECT_EQ(static_cast<int64_t>(r.Classes.size()), Int(expected, "classes"));
  int64_t projectable = 0;
  for (const auto& [_, yes] : r.ClassProjectable) projectable += yes ? 1 : 0;
  EXPECT_EQ(projectable, Int(expected, "projectable"));
  std::map<std::string, std::string> forms, emissions;
  // Both maps are keyed by kind, so tallying them gives the number of kinds per form and per
  // policy. Two contracts with the same kind would collapse into one entry and lower the tally.
  for (const StructureProjectionContract& c : r.Contracts) {
    forms[c.StructureKind] = c.ProjectionForm;
    emissions[c.StructureKind] = c.EmissionPolicy;
    EXPECT_TRUE(c.Implemented) << c.StructureKind;
    EXPECT_EQ(c.TerminatorPolicy, "TARGET_SPEC");
  }
  // Whole maps are compared, so a form present on only one side fails as surely as a wrong number.
  EXPECT_EQ(Counts(forms), CountsOf(At(expected, "forms")));
  // Counts returns a temporary map, so operator[] is allowed here and gives 0 if no kind has the
  // policy.
  EXPECT_EQ(Counts(emissions)["METADATA_ONLY"], Int(expected, "metadata_only"));
  EXPECT_EQ(Counts(r.FieldUse), CountsOf(At(expected, "field_uses")));
  EXPECT_EQ(Counts(r.RelationUse), CountsOf(At(expected, "relation_uses")));
  EXPECT_EQ(r.FieldUse.size(), 57u);
  EXPECT_EQ(r.RelationUse.size(), 55u);

  // The contract examples: each listed member must agree.
  for (const auto& [kind, fields] : At(expected, "contracts").members()) {
    const StructureProjectionContract* c = r.contractFor(kind);
    ASSERT_NE(c, nullptr) << kind;
    for (const auto& [field, value] : fields.members()) {
      // Each member name in the reference file needs a branch here. A name without one ends in
      // ADD_FAILURE, so a member added to the file cannot go unchecked.
      if (field == "class")
        EXPECT_EQ(c->ProjectionClass, value.text()) << kind;
      else if (field == "form")
        EXPECT_EQ(c->ProjectionForm, value.text()) << kind;
      else if (field == "category")
        EXPECT_EQ(c->SyntacticCategory, value.text()) << kind;
      else if (field == "precedence")
        EXPECT_EQ(c->PrecedenceRole, value.text()) << kind;
      else if (field == "block")
        EXPECT_EQ(c->BlockPolicy, value.text()) << kind;
      else if (field == "emission")
        EXPECT_EQ(c->EmissionPolicy, value.text()) << kind;
      else if (field == "relations")
        EXPECT_EQ(c->ChildRelations, Strings(value)) << kind;
      else if (field == "primitives")
        EXPECT_EQ(c->ExecutionPrimitives, Strings(value)) << kind;
      else
        ADD_FAILURE() << "unchecked expectation " << kind << "." << field;
    }
  }
  // The set collapses equal class names, so a group of three kinds in one class leaves exactly one
  // element. That one name then leads to the class's member list.
  for (const Value& group : At(expected, "same_class").items()) {
    std::set<std::string> classes;
    for (const std::string& kind : Strings(group)) classes.insert(r.contractFor(kind)->ProjectionClass);
    EXPECT_EQ(classes.size(), 1u);
    // Members are listed sorted.
    const std::vector<std::string>& members = r.Classes.at(*classes.begin());
    EXPECT_TRUE(std::is_sorted(members.begin(), members.end()));
  }
}

TEST(StructureProjection, ShippedEdgeCases) {
  const UASTStructureProjectionRegistry& r = Registry();
  ASSERT_FALSE(r.Contracts.empty());
  EXPECT_EQ(r.Contracts.front().StructureKind, "ABIContract");
  EXPECT_EQ(r.Contracts.front().ProjectionClass, "PROJ_001");
  // The last key is the highest class because the numbers are padded to three digits, which makes
  // text order match numeric order.
  EXPECT_EQ(r.Classes.rbegin()->first, "PROJ_073");
  // Classes are numbered by their first kind in basis order.
  int seen = 0;
  for (const StructureProjectionContract& c : r.Contracts) {
    // Drops the five characters of "PROJ_", so "PROJ_073" leaves "073", read as 73.
    const int number = std::stoi(c.ProjectionClass.substr(5));
    // A class is either one met before or the next new number. With seen at 4, numbers up to 5
    // pass and 6 would mean that a class was skipped.
    EXPECT_LE(number, seen + 1) << c.StructureKind;
    seen = std::max(seen, number);
  }
  const StructureProjectionContract* fn = r.contractFor("FunctionDecl");
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn->ProjectionForm, "uast.fallback.runtime");
  // Form and emission policy are separate answers: this kind has an ordinary direct form and is
  // still metadata-only.
  const StructureProjectionContract* nil = r.contractFor("NilLiteral");
  ASSERT_NE(nil, nullptr);
  EXPECT_EQ(nil->ProjectionForm, "uast.atomic.direct");
  EXPECT_EQ(nil->EmissionPolicy, "METADATA_ONLY");
  const StructureProjectionContract* group = r.contractFor("VariableDeclGroup");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->ProjectionForm, "uast.statement.direct");
  const StructureProjectionContract* scope = r.contractFor("Scope");
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->SyntacticCategory, "binding.scope");
  EXPECT_EQ(scope->ChildRelations, (std::vector<std::string>{"scope.parent"}));
  EXPECT_EQ(scope->ExecutionPrimitives, (std::vector<std::string>{"binding"}));
  EXPECT_EQ(scope->ProjectionForm, "uast.statement.direct");
  EXPECT_EQ(r.contractFor("IfStmt")->ProjectionClass, r.contractFor("LoopStmt")->ProjectionClass);
  EXPECT_EQ(r.contractFor("AggregateExpr")->ProjectionForm, "uast.aggregate.runtime_list");
  EXPECT_EQ(r.contractFor("OperationExpr")->ProjectionForm, "uast.core.syntax");
  EXPECT_EQ(r.contractFor("IndexExpr")->ProjectionClass, r.contractFor("OperationExpr")->ProjectionClass);

  for (const char* f : {"lowering", "runtime_contract"}) EXPECT_EQ(r.FieldUse.at(f), "TARGET_DEPENDENT") << f;
  for (const char* f : {"source_span", "semantic_facets"}) EXPECT_EQ(r.FieldUse.at(f), "VALIDATION_ONLY") << f;
  for (const char* rel : {"syntax.child", "call.calls", "data.def_use", "data.operand", "operation.kind"}) {
    EXPECT_EQ(r.RelationUse.at(rel), "SYNTAX_STRUCTURAL") << rel;
  }
  EXPECT_EQ(r.RelationUse.at("evaluation.before"), "EVALUATION_ORDER");

  struct Case {
    std::string kind;
    bool metadataOnly, fallback;
  };
  // Unknown and empty kinds answer false to both questions; they are not treated as errors.
  for (const Case& c : std::vector<Case>{{"NilLiteral", true, false},
                                         {"Visibility", true, false},
                                         {"AssignStmt", false, false},
                                         {"FunctionDecl", false, true},
                                         {"NoSuchKind", false, false},
                                         {"", false, false}}) {
    EXPECT_EQ(isMetadataOnlyProjectionStructure(c.kind), c.metadataOnly) << c.kind;
    EXPECT_EQ(isFallbackProjectionStructure(c.kind), c.fallback) << c.kind;
  }
  // One record for every caller.
  EXPECT_EQ(*UniversalStructureProjectionRegistry(), *UniversalStructureProjectionRegistry());
}

TEST(StructureProjection, Rules) {
  // Names within a list are joined by ";" and lists by "|". The empty second list keeps its place
  // between two bars, so moving a name from one list to another changes the signature.
  EXPECT_EQ(structureProjectionSignature({"a", "b"}, {}, {"f"}, {"p", "q"}), "a;b||f|p;q");
  // The callback receives the index, and a name is kept when the value is not zero. Here index 1
  // gives 0.0, so "y" drops out while 0.5 keeps the other two.
  EXPECT_EQ(projectionNames({"x", "y", "z"}, [](int64_t i) { return i == 1 ? 0.0 : 0.5; }),
            (std::vector<std::string>{"x", "z"}));

  struct Form {
    std::string kind;
    bool metadataOnly;
    std::string form;
  };
  // The rows fix the precedence of the rules. TupleExpr and SymbolRef keep their own forms even
  // when metadata-only, so those rules come before the metadata rule. FunctionDecl has no such
  // form: the flag gives it the metadata form, and without the flag it falls back to the runtime.
  const std::vector<Form> forms = {
      {"TupleExpr", true, "uast.aggregate.runtime_list"},
      {"VariableDecl", false, "uast.declaration.mutable"},
      {"VariableDeclGroup", false, "uast.statement.direct"},
      {"BindingPattern", false, "uast.statement.direct"},
      {"SymbolRef", true, "uast.atomic.direct"},
      {"Effect", false, "uast.metadata.none"},
      {"FunctionDecl", true, "uast.metadata.none"},
      {"IfStmt", false, "uast.core.syntax"},
      {"FunctionDecl", false, "uast.fallback.runtime"},
  };
  for (const Form& f : forms) EXPECT_EQ(projectionFormForStructure(f.kind, f.metadataOnly), f.form) << f.kind;
  for (const char* kind : {"NilLiteral", "ClosureExpr", "ParameterDecl", "Visibility", "ComprehensionExpr"}) {
    EXPECT_TRUE(projectionImplementedStructure(kind)) << kind;
  }
  // This predicate is not the contract's Implemented flag. FunctionDecl answers false here, while
  // its shipped contract is implemented through the fallback form.
  for (const char* kind : {"FunctionDecl", "SwitchMatchStmt", ""}) EXPECT_FALSE(projectionImplementedStructure(kind));

  const std::map<std::string, std::string> fieldUse = {
      {"value", "SYNTAX_REQUIRED"}, {"lowering", "TARGET_DEPENDENT"}, {"note", "SEMANTIC_ONLY"}};
  const std::map<std::string, std::string> relationUse = {{"syntax.child", "SYNTAX_STRUCTURAL"}, {"type.has", "TYPE"}};
  // The "type.value" layer makes a structure value metadata, which stops its fields and relations
  // from counting as required syntax.
  const std::vector<std::string> valueMeta = {"effect", "type.value"};
  EXPECT_TRUE(structureSyntaxFieldRequired("value", {"structure.expression"}, fieldUse));
  // A target-dependent field counts as required just like a SYNTAX_REQUIRED one; a SEMANTIC_ONLY
  // field does not.
  EXPECT_TRUE(structureSyntaxFieldRequired("lowering", {"structure.expression"}, fieldUse));
  EXPECT_FALSE(structureSyntaxFieldRequired("note", {"structure.expression"}, fieldUse));
  EXPECT_FALSE(structureSyntaxFieldRequired("value", valueMeta, fieldUse));
  // Layers without "type.value" are not value metadata.
  EXPECT_TRUE(structureSyntaxFieldRequired("value", {"effect", "evaluation"}, fieldUse));
  EXPECT_TRUE(structureSyntaxRelationRequired("syntax.child", {}, relationUse));
  EXPECT_FALSE(structureSyntaxRelationRequired("syntax.child", valueMeta, relationUse));
  EXPECT_FALSE(structureSyntaxRelationRequired("type.has", {}, relationUse));

  // The metadata-only test, in its order.
  EXPECT_FALSE(metadataOnlyProjection({}, {"value"}, {}, {"types"}, fieldUse, relationUse));
  EXPECT_FALSE(metadataOnlyProjection({}, {}, {"syntax.child"}, {"types"}, fieldUse, relationUse));
  // Neither "note" nor "type.has" requires syntax, yet the answer is false: with no execution
  // primitive there is nothing to mark the structure as metadata.
  EXPECT_FALSE(metadataOnlyProjection({}, {"note"}, {"type.has"}, {}, fieldUse, relationUse));
  // The "value" field that ruled out the first case no longer does, because these layers make it
  // value metadata.
  EXPECT_TRUE(metadataOnlyProjection(valueMeta, {"value"}, {}, {"runtime"}, fieldUse, relationUse));
  EXPECT_TRUE(metadataOnlyProjection({"x"}, {}, {}, {"types", "abi", "compiletime"}, fieldUse, relationUse));
  // One primitive outside the metadata set is enough to refuse: "types" alone would pass, "call"
  // beside it does not.
  EXPECT_FALSE(metadataOnlyProjection({"x"}, {}, {}, {"types", "call"}, fieldUse, relationUse));
  EXPECT_FALSE(metadataOnlyProjection({"x"}, {}, {}, {"lowering"}, fieldUse, relationUse));
}

TEST(StructureProjection, FailedBuildIsKeptForEveryCaller) {
  // Declared before the cache because the builder holds a reference to it.
  int builds = 0;
  StructureProjectionRegistryCache cache([&](UASTStructureProjectionRegistry&) {
    ++builds;
    return Error::New("basis unavailable");
  });
  auto first = structureProjectionRegistryOf(cache);
  auto second = structureProjectionRegistryOf(cache);
  ASSERT_FALSE(first.ok());
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(first.error().Text(), "basis unavailable");
  EXPECT_EQ(second.error().Text(), "basis unavailable");
  // Two reads, one build: the failure is stored and handed out again, and the second caller does
  // not trigger a retry.
  EXPECT_EQ(builds, 1);
  // With no registry the question is answered with false, even for a kind that is metadata-only in
  // the shipped one. The count below stays at 1, so this path uses the stored failure too.
  EXPECT_FALSE(isMetadataOnlyProjectionStructureIn(cache, "NilLiteral"));
  EXPECT_EQ(builds, 1);
}

}  // namespace
}  // namespace qm
