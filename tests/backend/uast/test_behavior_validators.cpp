// The behaviour validators of operations, scopes and bindings, and the
// behaviour check of a universal AST document.
#include <gtest/gtest.h>

#include <string>

#include "backend/semantic/behavior_validators.h"
#include "backend/uast/behavior_extensions.h"
#include "backend/uast/fact_alias_lookup.h"
#include "support/json.h"

namespace qm {
namespace {

// Each row is decoded from JSON, then validated, and the whole error text is compared, so a change
// of wording fails too.
TEST(BehaviorValidators, OperationSemantics) {
  struct Case {
    const char* semantics;  // JSON of a SemanticSemantics
    const char* error;      // "" when accepted
  };
  // Values are compared as written: "In_place" is refused although "in_place" is accepted. Some
  // rules look at two members together: in_place with replaced is refused, with conditional
  // accepted. With suspension none, even resumption "unknown" counts as defining one, while
  // state_persistence "source_defined" passes. Identifiers may hold dots, hyphens, underscores and
  // digits, as in "arith.div-zero_2", but not capitals, spaces or "é".
  const Case cases[] = {
      {R"({})", ""},
      {R"({"mutation":"source_defined","identity":"unknown","slice_step":"supports_negative"})", ""},
      {R"({"mutation":"In_place"})", R"(invalid mutation semantic value "In_place")"},
      {R"({"completion":"done"})", R"(invalid completion semantic value "done")"},
      {R"({"mutation":"in_place","identity":"replaced"})", "in_place mutation cannot declare replaced identity"},
      {R"({"mutation":"in_place","identity":"conditional"})", ""},
      {R"({"suspension":"none","resumption":"unknown"})",
       "non-suspending operation cannot define resumption/persistent suspended locals"},
      {R"({"suspension":"none","state_persistence":"locals_across_suspend"})",
       "non-suspending operation cannot define resumption/persistent suspended locals"},
      {R"({"suspension":"none","state_persistence":"source_defined"})", ""},
      {R"({"suspension":"yield","resumption":"send"})", ""},
      {R"({"failure_condition":"Division by zero"})",
       R"(failure_condition must be a canonical lowercase semantic identifier, got "Division by zero")"},
      {R"({"failure_condition":"unknown","exception_category":"arith.div-zero_2"})", ""},
      {R"({"exception_category":"é"})",
       R"(exception_category must be a canonical lowercase semantic identifier, got "é")"},
  };
  for (const Case& c : cases) {
    SemanticSemantics s;
    ASSERT_FALSE(json::Unmarshal(c.semantics, s, json::DecodeMode::Strict)) << c.semantics;
    EXPECT_EQ(validateSemanticBehaviorValues(s).Text(), c.error) << c.semantics;
  }
}

// One scope and one binding are changed step by step, so each check also depends on the values
// left by the steps before it. A null pointer passes in both validators.
TEST(BehaviorValidators, ScopesAndBindings) {
  EXPECT_FALSE(validateSemanticScopeBehavior(nullptr));
  EXPECT_FALSE(validateSemanticBindingBehavior(nullptr));
  SemanticScopeSemantics scope;
  scope.NameResolution = "lexical";
  scope.LookupOrder = {"local", "enclosing.function", "unknown"};
  EXPECT_FALSE(validateSemanticScopeBehavior(&scope));
  scope.LookupOrder = {"local", "  "};
  EXPECT_EQ(validateSemanticScopeBehavior(&scope).Text(), "scope lookup_order contains an empty component");
  // A component of blanks counts as empty, but one with text is not trimmed before the identifier
  // check: " local" is refused and quoted with its space.
  scope.LookupOrder = {" local"};
  EXPECT_EQ(validateSemanticScopeBehavior(&scope).Text(),
            R"(scope lookup_order must be a canonical lowercase semantic identifier, got " local")");
  // The bad lookup order from the step before is still set, so this result also shows that
  // shadowing is checked ahead of lookup_order.
  scope.Shadowing = "sometimes";
  EXPECT_EQ(validateSemanticScopeBehavior(&scope).Text(), R"(invalid shadowing semantic value "sometimes")");
  SemanticBindingSemantics binding;
  binding.Lifetime = "process";
  binding.ReferenceIdentity = "mixed";
  EXPECT_FALSE(validateSemanticBindingBehavior(&binding));
  binding.Rebinding = "never";
  EXPECT_EQ(validateSemanticBindingBehavior(&binding).Text(), R"(invalid rebinding semantic value "never")");
}

// A null pointer leaves the "operation" field out, while the text "null" stores a JSON null in it.
// The test below needs both, as neither may count as a faulty operation.
UniversalASTNode NodeWithOperation(int64_t id, const char* operation) {
  UniversalASTNode node;
  node.ID = id;
  if (operation != nullptr) node.Fields["operation"] = json::Parse(operation).value();
  return node;
}

// The check returns the first error it meets. The document holds several faulty parts at once, and
// they are removed or added in turn to see which one is reported.
TEST(BehaviorExtensions, NodesThenScopesThenBindings) {
  EXPECT_FALSE(validateSemanticBehaviorExtensions(nullptr));
  UniversalASTDocument u;
  u.Nodes.push_back(NodeWithOperation(4, nullptr));
  u.Nodes.push_back(NodeWithOperation(5, "null"));
  u.Nodes.push_back(NodeWithOperation(6, R"({"operator":"+","semantics":{"aliasing":"not_applicable"}})"));
  auto scopeSemantics = std::make_shared<SemanticScopeSemantics>();
  scopeSemantics->InteractiveSensitivity = "loud";
  u.Evidence.Scopes.push_back(SemanticScope{3, "function", 0, scopeSemantics});
  auto bindingSemantics = std::make_shared<SemanticBindingSemantics>();
  bindingSemantics->Lifetime = "forever";
  u.Evidence.Bindings.push_back(SemanticBinding{8, "x", 0, true, 1, "inferred", bindingSemantics});
  EXPECT_EQ(validateSemanticBehaviorExtensions(&u).Text(),
            R"(scope 3 semantic behavior: invalid interactive_sensitivity semantic value "loud")");
  u.Evidence.Scopes.clear();
  EXPECT_EQ(validateSemanticBehaviorExtensions(&u).Text(),
            R"(binding 8 semantic behavior: invalid binding_lifetime semantic value "forever")");

  // Binding 8 is still faulty, so an error naming node 7 shows that nodes are checked before
  // bindings.
  u.Nodes.push_back(NodeWithOperation(7, R"("text instead of a record")"));
  Error decode = validateSemanticBehaviorExtensions(&u);
  // Searching backwards from position 0 is a prefix test; it leaves the rest of the JSON error's
  // wording free.
  EXPECT_EQ(decode.Text().rfind("node 7 operation behavior: json: cannot unmarshal string", 0), 0u) << decode.Text();
  ASSERT_TRUE(decode.Cause());
  u.Nodes.back() = NodeWithOperation(7, R"({"semantics":{"mutation":"in_place","identity":"replaced"}})");
  Error semantic = validateSemanticBehaviorExtensions(&u);
  EXPECT_EQ(semantic.Text(), "node 7 semantic behavior: in_place mutation cannot declare replaced identity");
  // The cause keeps the validator's own text without the node prefix, so a caller can tell the
  // broken rule from the place.
  EXPECT_EQ(semantic.Cause().Text(), "in_place mutation cannot declare replaced identity");
}

TEST(FactAliasLookup, FirstAliasFieldsBeforeAttributes) {
  struct Case {
    const char* fact;
    std::vector<const char*> fields;
    std::vector<const char*> attributes;
    const char* stated;  // "" when none
  };
  // The answer is a path made of the place and the key as the node spells it: "Signature" and
  // "signature" both state callable_signature, each under its own spelling. A key counts for
  // particular facts: calling_convention does not state argument_passing. Where type_ref stands
  // beside element or bits, the more specific key is the one named.
  const Case cases[] = {
      {"calling_convention", {"calling_convention"}, {}, "node.fields.calling_convention"},
      {"argument_passing", {"calling_convention"}, {}, ""},
      {"aggregate_element_type", {"type_ref", "element"}, {}, "node.fields.element"},
      {"callable_signature", {}, {"Signature"}, "node.attributes.Signature"},
      {"calling_convention", {"abi_contract"}, {}, "node.fields.abi_contract"},
      {"receiver_contract", {"mathis"}, {}, "node.fields.mathis"},
      {"width_signedness", {"type_ref", "bits"}, {}, "node.fields.bits"},
      {"callable_signature", {}, {"signature"}, "node.attributes.signature"},
      {"no_such_fact", {"anything"}, {"symbol"}, ""},
  };
  for (const Case& c : cases) {
    UniversalASTNode node;
    for (const char* f : c.fields) node.Fields[f] = json::Value::Bool(true);
    for (const char* a : c.attributes) node.Attributes[a] = json::Value::Bool(true);
    auto stated = auditFactStatedBy(c.fact, node);
    EXPECT_EQ(stated.value_or(""), c.stated) << c.fact;
  }
}

}  // namespace
}  // namespace qm
