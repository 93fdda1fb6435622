/*
 * Audits where each semantic fact about a program's nodes comes from, and which backend consumers
 * ask for it. A node's kind and facets become lowercase text, word groups matched against that
 * text select the relevant facts, and each fact is traced to the first source that can account for
 * it. The provenance pass turns this into one row per node and fact, and the demand pass repeats
 * those rows for every consumer. Matching is by substring throughout, so changing a word or an
 * alias can alter the rows of many nodes.
 */
#include "backend/exec/audit.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "backend/exec/canonical.h"
#include "backend/semantic/fact_aliases.h"
#include "support/format.h"

namespace qm {

namespace {

// Folds only ASCII A to Z, so the result does not depend on the locale and other bytes pass
// through unchanged.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

struct FactGroup {
  std::vector<std::string_view> words;
  std::vector<std::string_view> facts;
};

// Built on first use and never freed, so the views stay valid until exit. The words must be
// lowercase, because they are searched for in lowered text. Group order sets the order of the
// reported facts.
const std::vector<FactGroup>& factGroups() {
  static const auto* const groups = new std::vector<FactGroup>{
      {{"call", "invoke", "function", "lambda", "closure"},
       {"callable_signature", "function_value_signature", "receiver_contract", "multiple_results",
        "external_symbol_identity", "calling_convention", "argument_passing"}},
      {{"aggregate", "array", "slice", "index", "list", "tuple"},
       {"aggregate_element_type", "aggregate_layout_constraints", "dynamic_bounds", "array_slice_distinction"}},
      {{"literal", "integer", "binary", "unary", "operation", "numeric"}, {"width_signedness", "overflow_policy"}},
      {{"function", "closure", "scope", "binding"}, {"ownership_borrowing", "lifetime_cleanup", "dispatch"}},
      {{"exception", "throw", "error"}, {"exceptions"}},
      {{"atomic", "thread", "mutex", "channel", "sync"}, {"synchronization"}},
      {{"async", "await", "actor"}, {"async"}},
      {{"module", "decl", "import"}, {"module_declaration_identity"}},
  };
  return *groups;
}

constexpr std::array<std::string_view, 6> kConsumers = {"direct-native",    "llvm",
                                                        "machine-native",   "generic-executor",
                                                        "target-projection", "module-linker-resolver"};

// The first key of `map` (byte order) that states `alias`.
const std::string* matchingKey(const JSONMap& map, const std::string& alias) {
  // The key is lowered here but the alias is not, so callers must pass it in lowercase.
  for (const auto& [key, value] : map) {
    if (lower(key).find(alias) != std::string::npos) return &key;
  }
  return nullptr;
}

}  // namespace

// Kind "Call" with facets "Async" and "Throw" gives "call async throw"; the blanks stop a word
// from matching across two neighbouring parts.
std::string auditNodeText(const UniversalASTNode& node) {
  std::string text = node.StructuralKind;
  text += ' ';
  for (std::size_t i = 0; i < node.SemanticFacets.size(); ++i) {
    if (i > 0) text += ' ';
    text += node.SemanticFacets[i];
  }
  return lower(text);
}

// Several groups can apply to one node: "async" also contains "sync", so that text yields
// synchronization and then async. A node that matches no group yields no facts and so no audit
// rows.
std::vector<std::string> auditRelevantFacts(const UniversalASTNode& node) {
  const std::string text = auditNodeText(node);
  std::vector<std::string> facts;
  for (const FactGroup& group : factGroups()) {
    bool applies = false;
    for (std::string_view word : group.words) applies = applies || text.find(word) != std::string::npos;
    if (!applies) continue;
    for (std::string_view fact : group.facts) {
      if (std::find(facts.begin(), facts.end(), fact) == facts.end()) facts.emplace_back(fact);
    }
  }
  return facts;
}

// Alias order outranks location: an earlier alias found in the attributes wins over a later one
// found in the fields. An empty result means that nothing matched.
std::string auditHasField(const UniversalASTNode& node, const std::vector<std::string_view>& aliases) {
  for (std::string_view alias : aliases) {
    const std::string wanted = lower(alias);
    if (const std::string* key = matchingKey(node.Fields, wanted)) return "node.fields." + *key;
    if (const std::string* key = matchingKey(node.Attributes, wanted)) return "node.attributes." + *key;
  }
  return {};
}

// The tests run from strongest source to weakest and the first hit returns, so reordering them
// changes the reported source.
AuditFactSource auditProvenanceForNode(const SemanticProgram& program, const UniversalASTNode& node,
                                       std::string_view fact) {
  static const std::vector<std::string_view> kNoAliases;
  const std::vector<std::string_view>* aliases = auditFactAliasesOf(fact);
  std::string found = auditHasField(node, aliases != nullptr ? *aliases : kNoAliases);
  if (!found.empty()) return {"UAST_EXPLICIT", true, std::move(found)};
  // Evidence is tested for the whole program, so a single evidence node settles this step even for
  // nodes without facets.
  if (!node.SemanticFacets.empty() || !program.Evidence.Nodes.empty()) {
    return {"UAST_DERIVED", true, "canonical UAST facet/evidence plane"};
  }
  if (program.SemanticFeatures) return {"FRONTEND_DERIVED", true, "frontend semantic feature profile"};
  if ((fact == "calling_convention" || fact == "argument_passing" || fact == "external_symbol_identity") &&
      !program.Types.ABI.empty() && program.Types.ABI != "unknown") {
    return {"ABI_INTENT", true, "semantic type contract ABI"};
  }
  if (fact.find("layout") != std::string_view::npos || fact == "width_signedness") {
    return {"TARGET_DERIVED", false, "target layout/representation is not a UAST fact"};
  }
  return {"UNKNOWN", false, "no explicit or uniquely derivable fact observed"};
}

// Rows follow node order, then fact order within a node. If the canonical document cannot be
// built, the error is returned and no rows are.
Result<std::vector<AuditFactProvenance>> AuditSemanticFactProvenance(SemanticProgram* program) {
  auto document = canonicalUniversalAST(program);
  if (!document.ok()) return Errorf("audit canonical UAST: %w", document.error());
  std::vector<AuditFactProvenance> rows;
  for (const UniversalASTNode& node : (*document)->Nodes) {
    for (const std::string& fact : auditRelevantFacts(node)) {
      AuditFactSource source = auditProvenanceForNode(*program, node, fact);
      AuditFactProvenance row;
      row.Node = node.ID;
      row.Operation = node.StructuralKind;
      row.Fact = fact;
      row.Source = std::move(source.Source);
      row.Resolved = source.Resolved;
      row.Reachable = true;
      row.Evidence = std::move(source.Evidence);
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// Three provenance rows give eighteen demand rows, the six consumers of one fact standing
// together.
Result<std::vector<AuditBackendFactDemand>> AuditBackendFactDemandTrace(SemanticProgram* program) {
  QM_TRY_ASSIGN(std::vector<AuditFactProvenance> provenance, AuditSemanticFactProvenance(program));
  std::vector<AuditBackendFactDemand> rows;
  rows.reserve(provenance.size() * kConsumers.size());
  for (const AuditFactProvenance& p : provenance) {
    for (std::string_view consumer : kConsumers) {
      AuditBackendFactDemand row;
      row.Consumer = std::string(consumer);
      row.Node = p.Node;
      row.Operation = p.Operation;
      row.RequestedFact = p.Fact;
      row.SourceOfFact = p.Source;
      row.Resolved = p.Resolved;
      row.Reachable = p.Reachable;
      // The resolver needs only module identity: for the fact "async" its row is false and the
      // other five are true.
      row.RequiredForCodegen = consumer != "module-linker-resolver" || p.Fact == "module_declaration_identity";
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

}  // namespace qm
