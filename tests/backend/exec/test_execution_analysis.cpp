// The execution registry, the primitives' payload validators and the cached
// execution analysis with its contract check, look-ups and facet modes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "backend/exec/execution_analysis.h"
#include "backend/exec/execution_handlers.h"
#include "backend/exec/execution_registry.h"
#include "backend/uast/basis.h"
#include "support/json.h"

namespace qm {
namespace {

using Names = std::vector<std::string>;

json::Value Text(std::string s) { return json::Value::String(std::move(s)); }
// A value that does not write as JSON (an empty number text).
json::Value Broken() { return json::Value::NumberText(""); }

// Keys come back in the map's own iteration order. The comparisons with Sorted lists in
// MapsCoverTheCatalogueLabels therefore pass only while the requirement map iterates in ascending
// key order.
std::vector<std::string> Keys(const UASTExecutionRequirementMap& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

// Takes the list by value, so sorting works on a copy and the catalogue's own order stays as it
// was.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(ExecutionRegistry, PrimitivesInTableOrderAllImplemented) {
  const UASTExecutionRegistry r = DefaultUASTExecutionRegistry();
  ASSERT_EQ(r.Primitives.size(), 28u);
  // These positions matter beyond this test. A primitive's index in Primitives is also its column
  // in the requirement matrices, so later tests write 7 for control, 18 for lowering, 24 for
  // syntax and 27 for validation. A primitive inserted in the middle shifts every later number.
  EXPECT_EQ(r.Primitives[0].ID, "abi");
  EXPECT_EQ(r.Primitives[18].ID, "lowering");
  EXPECT_EQ(r.Primitives[24].ID, "syntax");
  EXPECT_EQ(r.Primitives[26].ID, "types");
  EXPECT_EQ(r.Primitives[27].ID, "validation");
  for (const UASTExecutionPrimitiveSpec& p : r.Primitives) {
    EXPECT_TRUE(p.Implemented) << p.ID;
    EXPECT_FALSE(p.Handler.empty()) << p.ID;
    EXPECT_EQ(p.Consumers, executionPrimitiveConsumers(p.ID)) << p.ID;
  }
  EXPECT_EQ(r.Primitives[5].Handler, "runState.uastPrimitiveExpression/validateUASTCompileTimeExecutionContract");
}

// The lists are compared as vectors, so the order of the kinds counts as well as their content.
// The last case fixes the fallback: an unknown id is no error but gets the runtime and validation
// kinds, the same pair as "syntax".
TEST(ExecutionRegistry, ConsumerKinds) {
  const std::vector<std::pair<std::string, Names>> cases = {
      {"types", {"TYPE_SYSTEM_CONSUMED", "VALIDATION_CONSUMED"}},
      {"syntax", {"RUNTIME_CONSUMED", "VALIDATION_CONSUMED"}},
      {"control", {"RUNTIME_CONSUMED", "CONTROL_FLOW_CONSUMED"}},
      {"lowering", {"TARGET_PROJECTION_CONSUMED", "REQUIREMENT_CONSUMED"}},
      {"runtime", {"RUNTIME_CONSUMED", "REQUIREMENT_CONSUMED"}},
      {"compiletime", {"COMPILETIME_CONSUMED", "VALIDATION_CONSUMED"}},
      {"metadata", {"VALIDATION_CONSUMED", "REQUIREMENT_CONSUMED"}},
      {"no-such-primitive", {"RUNTIME_CONSUMED", "VALIDATION_CONSUMED"}},
  };
  for (const auto& [id, want] : cases) EXPECT_EQ(executionPrimitiveConsumers(id), want) << id;
}

TEST(ExecutionRegistry, MapsCoverTheCatalogueLabels) {
  // The basis has to load without an error before uastEmbedded().Basis is read. An Error converts
  // to true when it holds a failure, hence ASSERT_FALSE.
  ASSERT_FALSE(loadUniversalASTBasis());
  const UniversalASTBasis& b = uastEmbedded().Basis;
  const UASTExecutionRegistry r = DefaultUASTExecutionRegistry();
  // Equality works in both directions: a catalogue label without a map entry fails, and so does a
  // map entry that the catalogue does not list. Since map keys are unique, a label listed twice in
  // the catalogue would fail too.
  EXPECT_EQ(Keys(r.SemanticAxis), Sorted(b.SemanticAxes));
  EXPECT_EQ(Keys(r.RelationAxis), Sorted(b.RelationAxes));
  EXPECT_EQ(Keys(r.StructuralLayer), Sorted(b.Layers));
  EXPECT_EQ(Keys(r.Relation), Sorted(b.ConcreteRelations));
  EXPECT_EQ(Keys(r.Field), Sorted(b.Fields));
  for (const auto* map : {&r.SemanticAxis, &r.RelationAxis, &r.StructuralLayer, &r.Relation, &r.Field}) {
    for (const auto& [label, primitives] : *map) {
      // This one structural layer names three primitives, so it is left out of the
      // single-primitive rule and compared in full after the loop.
      if (label == "lowering.runtime.validation") continue;
      EXPECT_EQ(primitives.size(), 1u) << label;
    }
  }
  EXPECT_EQ(r.StructuralLayer.at("lowering.runtime.validation"), (Names{"lowering", "runtime", "validation"}));
  EXPECT_EQ(r.SemanticAxis.at("effects.control"), Names{"control"});
  EXPECT_EQ(r.SemanticAxis.at("coroutine.state_machine"), Names{"concurrency"});
  EXPECT_EQ(r.Relation.at("memory.owns"), Names{"lifetime"});
  EXPECT_EQ(r.Field.at("semantic_facets"), Names{"validation"});
}

// A signature has one character per matrix column, '1' where the row requires that primitive. The
// structural layer sets columns 18, 23 and 27 (lowering, runtime, validation) of row 0, and the
// string must show ones at exactly those places.
TEST(ExecutionRegistry, RequirementsAndSignatures) {
  const UASTExecutionRegistry r = DefaultUASTExecutionRegistry();
  std::unordered_map<std::string, int64_t> index;
  // Requirement lists hold primitive names while the matrix wants columns; this index turns one
  // into the other, using the position in Primitives as the column.
  for (std::size_t p = 0; p < r.Primitives.size(); ++p) index[r.Primitives[p].ID] = static_cast<int64_t>(p);
  matrix::SparseMatrix m = matrix::NewSparseMatrix(2, 28);
  EXPECT_EQ(capabilityExecutionSignature(m, 0), std::string(28, '0'));
  addExecutionRequirements(&m, 0, r.StructuralLayer.at("lowering.runtime.validation"), index);
  // The unknown name has no column and is skipped, and "lowering" is already set from the call
  // before. Neither changes the row, so the count of non-zero cells stays at 3.
  addExecutionRequirements(&m, 0, {"no-such-primitive", "lowering"}, index);
  std::string want(28, '0');
  want[18] = want[23] = want[27] = '1';
  EXPECT_EQ(capabilityExecutionSignature(m, 0), want);
  EXPECT_EQ(m.NonZeros(), 3);
  // With no columns there are no characters to write, so the signature is the empty string and not
  // an error.
  EXPECT_EQ(capabilityExecutionSignature(matrix::NewSparseMatrix(1, 0), 0), "");
}

// Two ways to lack a handler are told apart. An erased entry leaves the primitive without a
// handler name, while an entry whose validator is null keeps its name. Both count as not
// implemented, so a name alone is not enough.
TEST(ExecutionRegistry, MissingHandlerEntry) {
  UASTExecutionHandlerTable handlers = executionPrimitiveHandlers();
  handlers.erase("capture");
  handlers["memory"].validate = nullptr;
  const UASTExecutionRegistry r = buildUASTExecutionRegistry(handlers);
  EXPECT_FALSE(r.Primitives[4].Implemented);
  EXPECT_EQ(r.Primitives[4].Handler, "");
  EXPECT_FALSE(r.Primitives[19].Implemented);
  EXPECT_EQ(r.Primitives[19].Handler, "runState.uastPrimitiveExpression");
  auto text = json::Marshal(r.Primitives[4]);
  ASSERT_TRUE(text.ok());
  // The handler key is left out of the JSON when the name is empty, whereas "implemented" is
  // written even when it is false.
  EXPECT_EQ(*text, R"({"id":"capture","implemented":false,"consumers":["VALIDATION_CONSUMED","REQUIREMENT_CONSUMED"]})");
}

TEST(ExecutionRegistry, RegistriesShareNothing) {
  UASTExecutionRegistry a = DefaultUASTExecutionRegistry();
  const UASTExecutionRegistry b = DefaultUASTExecutionRegistry();
  a.Field["new.field"] = {"abi"};
  // Appending to an existing list, and not only adding a key, shows that the inner vectors are
  // separate as well: b still sees the single entry "call".
  a.Relation.at("call.calls").push_back("abi");
  EXPECT_EQ(b.Field.count("new.field"), 0u);
  EXPECT_EQ(b.Relation.at("call.calls"), Names{"call"});
}

// ---------------------------------------------------------------- validators

UniversalASTNode N(int64_t id, std::string structural, JSONMap fields) {
  UniversalASTNode n;
  n.ID = id;
  n.StructuralKind = std::move(structural);
  n.Fields = std::move(fields);
  return n;
}

// Builds a relation whose target is a pair of domain and id. The id is text even when it names a
// node, so callers pass "2" for node 2, and empty strings give the incomplete targets used in
// PayloadChecks.
UniversalASTRelation R(std::string kind, int64_t from, std::string domain, std::string id, JSONMap attributes = {}) {
  UniversalASTRelation r;
  r.Kind = std::move(kind);
  r.From = from;
  r.To = {std::move(domain), std::move(id)};
  r.Attributes = std::move(attributes);
  return r;
}

// An argument is a syntax.child relation that carries its role and ordinal as attributes. The
// "missing" attribute is added only for a placeholder; for ordinary arguments it is absent and not
// written as false.
UniversalASTRelation Arg(int64_t call, int64_t argument, int64_t ordinal, bool missing = false) {
  JSONMap attributes{{"role", Text("argument")}, {"ordinal", json::Value::Int(ordinal)}};
  if (missing) attributes.emplace("missing", json::Value::Bool(true));
  return R("syntax.child", call, "node", std::to_string(argument), std::move(attributes));
}

// Runs one primitive's validator alone, without the requirement look-up that the full contract
// check does first. The validator is also given the primitive's name, and at() throws when the
// table has no such primitive.
Error Validate(std::string_view primitive, const UniversalASTDocument& doc) {
  const UASTExecutionHandlerTable handlers = executionPrimitiveHandlers();
  return handlers.at(std::string(primitive)).validate(&doc, primitive);
}

TEST(ExecutionHandlers, TableHasEveryPrimitive) {
  const UASTExecutionHandlerTable handlers = executionPrimitiveHandlers();
  ASSERT_EQ(handlers.size(), 28u);
  for (const auto& [id, handler] : handlers) {
    EXPECT_FALSE(handler.name.empty()) << id;
    EXPECT_NE(handler.validate, nullptr) << id;
  }
  EXPECT_EQ(handlers.at("effects").name, "runState.uastStmt");
  // A document with no nodes and no relations gives a validator nothing to refuse, so every entry
  // in the table must accept it.
  UniversalASTDocument empty;
  for (const auto& [id, handler] : handlers) EXPECT_FALSE(handler.validate(&empty, id)) << id;
}

TEST(ExecutionHandlers, PayloadChecks) {
  struct Case {
    const char* name;
    UniversalASTDocument doc;
    std::vector<std::pair<std::string, std::string>> want;  // primitive -> error text ("" passes)
  };
  UniversalASTDocument bad_callee;
  bad_callee.Nodes = {N(3, "CallExpr", {{"kind", Text("call")}, {"callee", Broken()}})};
  UniversalASTDocument bad_abi;
  // Node 1 has no fields and passes, so the error has to name node 4, where the value that cannot
  // be written sits. The "types" validator accepts the same document because it does not check
  // abi_contract.
  bad_abi.Nodes = {N(1, "X", {}), N(4, "X", {{"abi_contract", Broken()}})};
  UniversalASTDocument incomplete;
  incomplete.Relations = {R("abi.calls", 1, "node", "")};
  UniversalASTDocument unnamed;
  unnamed.Relations = {R("layout.field", 1, "node", "2", {{"", json::Value::Int(1)}})};
  UniversalASTDocument role_true;
  // The role is a boolean instead of text and no node 99 exists, yet "abi" accepts the relation.
  // The validator checks that the target is filled in and the attributes are well formed, not that
  // the target can be found.
  role_true.Relations = {R("layout.field", 1, "node", "99", {{"role", json::Value::Bool(true)}})};
  UniversalASTDocument empty_targets;
  empty_targets.Relations = {R("syntax.child", 1, "", ""), R("abi.calls", 1, "", "")};
  const std::vector<Case> cases = {
      {"a callee that is no JSON fails call and syntax only", bad_callee,
       {{"call", "node 3 field \"callee\": "}, {"syntax", "node 3 field \"callee\": "}, {"data", ""}, {"abi", ""}}},
      {"abi field", bad_abi, {{"abi", "node 4 field \"abi_contract\": "}, {"types", ""}}},
      {"incomplete target", incomplete, {{"abi", "relation \"abi.calls\" has incomplete target"}, {"call", ""}}},
      {"unnamed attribute", unnamed, {{"abi", "relation \"layout.field\" has invalid attribute \"\""}}},
      {"a target naming no node passes", role_true, {{"abi", ""}}},
      {"metadata checks no relation", empty_targets,
       {{"metadata", ""}, {"syntax", "relation \"syntax.child\" has incomplete target"}}},
  };
  for (const Case& c : cases) {
    for (const auto& [primitive, want] : c.want) {
      Error err = Validate(primitive, c.doc);
      if (want.empty()) {
        EXPECT_FALSE(err) << c.name << " / " << primitive << ": " << err.Text();
      } else {
        // Only the beginning is compared. The field errors end in the JSON writer's own message,
        // which the expected texts stop short of.
        EXPECT_EQ(err.Text().substr(0, want.size()), want) << c.name << " / " << primitive;
      }
    }
  }
}

// An argument passes when its structural kind gives it a value contract: the same literal is
// accepted as LiteralExpr and refused with an empty structural kind. A tuple may be a TupleExpr or
// an AggregateExpr but not a LiteralExpr. The missing flag lifts the demand, so even a block
// without structural kind passes.
TEST(ExecutionHandlers, CallArguments) {
  struct Case {
    const char* name;
    std::string kind;        // the argument's semantic kind
    std::string structural;  // its structural kind
    bool missing_placeholder;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"literal", "literal", "LiteralExpr", false, ""},
      {"literal without structural kind", "literal", "", false,
       "CALL_ARGUMENT: node 1 argument 2 has no structured value contract"},
      {"tuple as tuple", "tuple", "TupleExpr", false, ""},
      {"tuple as aggregate", "tuple", "AggregateExpr", false, ""},
      {"tuple as something else", "tuple", "LiteralExpr", false,
       "CALL_ARGUMENT: node 1 argument 2 has no structured value contract"},
      {"placeholder of any kind", "block", "", true, ""},
  };
  for (const Case& c : cases) {
    UniversalASTDocument doc;
    doc.Nodes = {N(1, "CallExpr", {{"kind", Text("call")}}), N(2, c.structural, {{"kind", Text(c.kind)}})};
    doc.Relations = {Arg(1, 2, 0, c.missing_placeholder)};
    EXPECT_EQ(validateCallArgumentContractDimensions(&doc).Text(), c.want) << c.name;
    // The "call" entry of the handler table must give the same text as the direct call, which
    // shows that the argument check is part of that validator and that its error is passed on
    // unchanged.
    EXPECT_EQ(Validate("call", doc).Text(), c.want) << c.name;
  }
  UniversalASTDocument missing;
  missing.Nodes = {N(1, "CallExpr", {{"kind", Text("call")}}), N(2, "LiteralExpr", {{"kind", Text("literal")}})};
  // Argument 2 is valid, so the check must go on to the second argument, whose node 7 is not in
  // the document.
  missing.Relations = {Arg(1, 2, 0), Arg(1, 7, 1)};
  EXPECT_EQ(validateCallArgumentContractDimensions(&missing).Text(),
            "CALL_ARGUMENT: node 1 references missing argument node 7");
  UniversalASTDocument not_call;
  // The parent here decodes as an index, not a call, so its argument is not held to the contract
  // although that argument has no structural kind.
  not_call.Nodes = {N(1, "IndexExpr", {{"kind", Text("index")}}), N(2, "", {{"kind", Text("block")}})};
  not_call.Relations = {Arg(1, 2, 0)};
  EXPECT_FALSE(validateCallArgumentContractDimensions(&not_call));
  UniversalASTDocument undecodable;
  // Without a "kind" field the node cannot be decoded, and the decoding error comes back as it is,
  // without the CALL_ARGUMENT prefix.
  undecodable.Nodes = {N(1, "CallExpr", {})};
  EXPECT_EQ(validateCallArgumentContractDimensions(&undecodable).Text(), "universal node 1 lacks semantic kind crosswalk");
}

// ---------------------------------------------------------------- analysis

const UASTExecutionAnalysis& Shipped() {
  // The result holds a pointer, hence the double dereference. The returned reference stays valid
  // after the local result is gone because the analysis is computed once and kept, as
  // ComputedOnceAndShared checks.
  auto analysis = UniversalExecutionAnalysis();
  EXPECT_TRUE(analysis.ok()) << analysis.error().Text();
  return **analysis;
}

// The summed vectors hold flags of 0 or 1, so the sum is the number of flags set. A sum equal to
// the row count, such as 334 for Executable, means that no entry is left out.
double Sum(const matrix::Vector& v) {
  double s = 0;
  for (double x : v) s += x;
  return s;
}

TEST(ExecutionAnalysis, ShippedRegistryImplementsEverything) {
  const UASTExecutionAnalysis& a = Shipped();
  EXPECT_EQ(a.Schema, "quillmorph.uast-execution-matrix.v1");
  EXPECT_EQ(a.BasisSHA256, uastEmbedded().BasisSHA256);
  EXPECT_EQ(a.Capabilities.size(), 334u);
  EXPECT_EQ(a.MCE.Rows, 334);
  EXPECT_EQ(a.MCE.Cols, 28);
  EXPECT_EQ(a.MSE.Rows, 109);
  EXPECT_EQ(a.MRE.Rows, 55);
  EXPECT_EQ(a.MDE.Rows, 57);
  EXPECT_EQ(Sum(a.Implemented), 28);
  EXPECT_EQ(Sum(a.Executable), 334);
  EXPECT_EQ(Sum(a.ExecutableStructures), 109);
  EXPECT_EQ(Sum(a.ExecutableRelations), 55);
  EXPECT_EQ(Sum(a.ExecutableFields), 57);
  EXPECT_EQ(a.Missing.NonZeros(), 0);
  EXPECT_TRUE(a.GlobalMissing.empty());
  EXPECT_EQ(a.ProductiveLegacyRelations, 0);
  // Every relation and field requires exactly its map's primitives.
  EXPECT_EQ(a.MRE.At(indexOf(a.Relations, "syntax.child"), 24), 1);
  // Column 27 is "validation", the primitive that the registry maps to semantic_facets.
  EXPECT_EQ(a.MDE.At(indexOf(a.Fields, "semantic_facets"), 27), 1);
  // There are 55 relations and 55 non-zero cells, and each relation maps to a single primitive, so
  // no row is empty and none has an extra cell. The 57 fields work out the same way.
  EXPECT_EQ(a.MRE.NonZeros(), 55);
  EXPECT_EQ(a.MDE.NonZeros(), 57);
}

// A class collects the capabilities whose matrix rows have the same signature. As the signatures
// differ from class to class, a capability can belong to only one of them, and the set of members
// must add up to all 334.
TEST(ExecutionAnalysis, ClassesGroupEqualSignatures) {
  const UASTExecutionAnalysis& a = Shipped();
  ASSERT_FALSE(a.EquivalenceClasses.empty());
  std::set<std::string> members;
  std::string previous;
  for (std::size_t j = 0; j < a.EquivalenceClasses.size(); ++j) {
    const UASTExecutionClass& c = a.EquivalenceClasses[j];
    std::string id = std::to_string(j + 1);
    // The number is padded to three digits: j = 0 gives "1", two zeros and so EXEC_001. The min
    // keeps the unsigned subtraction from wrapping round when a number has more than three digits.
    EXPECT_EQ(c.ID, "EXEC_" + std::string(3 - std::min<std::size_t>(3, id.size()), '0') + id);
    // Strictly less means that the classes are sorted by signature and that no signature occurs
    // twice.
    EXPECT_LT(previous, c.ExecutionSignature);
    previous = c.ExecutionSignature;
    int64_t last_row = -1;
    for (const std::string& label : c.UASFMembers) {
      const int64_t row = indexOf(a.Capabilities, label);
      // Members must follow the row order of Capabilities. Starting from -1 lets row 0 pass, and a
      // label listed twice fails because its row does not grow.
      EXPECT_GT(row, last_row);
      last_row = row;
      EXPECT_EQ(capabilityExecutionSignature(a.MCE, row), c.ExecutionSignature);
      members.insert(label);
    }
    std::size_t ones = std::count(c.ExecutionSignature.begin(), c.ExecutionSignature.end(), '1');
    EXPECT_EQ(c.RequiredPrimitives.size(), ones);
  }
  EXPECT_EQ(members.size(), 334u);
  // Coverage: exactly the capabilities requiring something, kinds sorted.
  for (std::size_t f = 0; f < a.Capabilities.size(); ++f) {
    const bool requires_any = !a.MCE.RowCells(static_cast<int64_t>(f)).empty();
    // Requiring something and being consumed coincide here because the shipped registry implements
    // every primitive. UnimplementedPrimitive below shows a capability that requires control and
    // still counts as not consumed.
    EXPECT_EQ(a.ProductivelyConsumed[f] != 0, requires_any) << a.Capabilities[f];
    auto it = a.ConsumerCoverage.find(a.Capabilities[f]);
    EXPECT_EQ(it != a.ConsumerCoverage.end(), requires_any);
    if (it != a.ConsumerCoverage.end()) {
      EXPECT_TRUE(std::is_sorted(it->second.begin(), it->second.end()));
    }
  }
}

TEST(ExecutionAnalysis, ComputedOnceAndShared) {
  auto first = UniversalExecutionAnalysis();
  auto second = UniversalExecutionAnalysis();
  ASSERT_TRUE(first.ok() && second.ok());
  // Compares the pointers and not the contents, so two equal but separately built analyses would
  // fail.
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(universalExecutionAnalysisComputeCount(), 1);
}

TEST(ExecutionAnalysis, UnimplementedPrimitive) {
  ASSERT_FALSE(loadUniversalASTBasis());
  UASTExecutionRegistry r = DefaultUASTExecutionRegistry();
  r.Primitives[7].Implemented = false;  // control
  // Computes straight from the altered registry and does not ask for the shared analysis, so the
  // result reflects the missing primitive.
  const UASTExecutionAnalysis a =
      computeUniversalExecutionAnalysisFrom(uastEmbedded().Basis, uastEmbedded().BasisSHA256, r);
  int64_t requiring = 0;
  for (int64_t f = 0; f < a.MCE.Rows; ++f) {
    const bool needs = a.MCE.At(f, 7) != 0;
    requiring += needs;
    // Both sides are conditions, so this checks two things at once: rows that need control are not
    // executable, and rows that do not need it still are.
    EXPECT_EQ(a.Executable[static_cast<std::size_t>(f)] == 0, needs);
    EXPECT_EQ(a.Missing.At(f, 7) != 0, needs);
    if (needs) {
      // One unimplemented primitive is enough to take the capability out of the coverage map
      // entirely, even if its other primitives are implemented.
      EXPECT_EQ(a.ConsumerCoverage.count(a.Capabilities[static_cast<std::size_t>(f)]), 0u);
      EXPECT_EQ(a.ProductivelyConsumed[static_cast<std::size_t>(f)], 0);
    }
  }
  // Without this guard the loop would prove nothing if no capability required control.
  ASSERT_GT(requiring, 0);
  EXPECT_EQ(a.GlobalMissing, (std::map<std::string, int64_t>{{"control", requiring}}));
  EXPECT_EQ(a.ExecutableRelations[static_cast<std::size_t>(indexOf(a.Relations, "control.next"))], 0);
  EXPECT_EQ(a.ExecutableFields[static_cast<std::size_t>(indexOf(a.Fields, "body"))], 0);
  // "name" does not depend on control and stays executable, so the gap spreads only along the
  // requirements.
  EXPECT_EQ(a.ExecutableFields[static_cast<std::size_t>(indexOf(a.Fields, "name"))], 1);
  EXPECT_EQ(a.ExecutableStructures[static_cast<std::size_t>(indexOf(a.Structures, "IfStmt"))], 0);
}

TEST(ExecutionAnalysis, ContractCheck) {
  UniversalASTDocument empty;
  EXPECT_FALSE(validateUniversalExecutionContracts(&empty));

  // Unknown structural kinds add nothing: only the fields require "abi" and
  // "types"; "abi" runs first and is reported.
  UniversalASTDocument both;
  both.Nodes = {N(4, "NoSuchKind", {{"type_ref", Broken()}, {"abi_contract", Broken()}})};
  Error err = validateUniversalExecutionContracts(&both);
  EXPECT_EQ(err.Text().substr(0, 48), "execution primitive \"abi\": node 4 field \"abi_con");
  // The outer error adds the name of the primitive, and its cause keeps the message of the
  // validator that failed.
  EXPECT_NE(err.Cause().Text().find("node 4 field \"abi_contract\""), std::string::npos);

  UniversalASTDocument types_only;
  types_only.Nodes = {N(4, "NoSuchKind", {{"type_ref", Broken()}})};
  // The mask names abi_contract, but the node holds no value for it. There is nothing for "abi" to
  // refuse, so the error comes from "types".
  types_only.Nodes[0].FieldMask = {"abi_contract"};
  EXPECT_EQ(validateUniversalExecutionContracts(&types_only).Text().substr(0, 28), "execution primitive \"types\":");

  UASTExecutionHandlerTable handlers = executionPrimitiveHandlers();
  handlers.erase("types");
  // The shipped analysis still counts "types" as implemented, but the handler table passed in has
  // no entry for it. A required primitive without an entry gives this error instead of being
  // skipped.
  EXPECT_EQ(validateUniversalExecutionContractsWith(&types_only, Shipped(), handlers).Text(),
            "EXECUTION_SEMANTIC_GAP: primitive \"types\" has no UAST consumer");
  UniversalASTDocument none_required;
  // An unknown structural kind and no fields require nothing, so the entry missing from the table
  // is not noticed.
  none_required.Nodes = {N(4, "NoSuchKind", {})};
  EXPECT_FALSE(validateUniversalExecutionContractsWith(&none_required, Shipped(), handlers));
}

TEST(ExecutionAnalysis, ImplementationLookups) {
  // The look-ups match names exactly, including upper and lower case. An empty or unknown name
  // answers false and is not an error.
  EXPECT_TRUE(universalExecutionStructureImplemented("CallExpr"));
  EXPECT_FALSE(universalExecutionStructureImplemented(""));
  EXPECT_FALSE(universalExecutionStructureImplemented("callexpr"));
  EXPECT_TRUE(universalExecutionFieldImplemented("body"));
  EXPECT_FALSE(universalExecutionFieldImplemented(""));
  EXPECT_FALSE(universalExecutionFieldImplemented("no_such_field"));
}

// Only the requirement matrix is filled in, as the mode depends on which primitives a row
// requires. Metadata, types and validation together stay DIRECT, adding lowering turns the row to
// RUNTIME, and control alone is RUNTIME. Row 3 is left empty and counts as DIRECT.
TEST(ExecutionAnalysis, FacetMode) {
  UASTExecutionAnalysis a;
  a.MCE = matrix::NewSparseMatrix(4, 28);
  for (int64_t p : {20, 26, 27}) a.MCE.Set(0, p, 1);  // metadata, types, validation
  for (int64_t p : {20, 26, 27, 18}) a.MCE.Set(1, p, 1);  // ... and lowering
  a.MCE.Set(2, 7, 1);                                   // control
  EXPECT_EQ(universalNoSyntaxFacetMode(a, 0), "DIRECT");
  EXPECT_EQ(universalNoSyntaxFacetMode(a, 1), "RUNTIME");
  EXPECT_EQ(universalNoSyntaxFacetMode(a, 2), "RUNTIME");
  EXPECT_EQ(universalNoSyntaxFacetMode(a, 3), "DIRECT");
  const UASTExecutionAnalysis& shipped = Shipped();
  for (int64_t f = 0; f < shipped.MCE.Rows; ++f) {
    const std::string mode = universalNoSyntaxFacetMode(shipped, f);
    EXPECT_TRUE(mode == "DIRECT" || mode == "RUNTIME");
  }
}

}  // namespace
}  // namespace qm
