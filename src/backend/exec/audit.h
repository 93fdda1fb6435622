// The fact audits of a program's canonical universal AST: one provenance row
// per node and relevant fact, and one demand row per provenance row and
// backend consumer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backend/model/program.h"
#include "support/json.h"
#include "support/result.h"

namespace qm {

struct AuditFactProvenance {
  int64_t Node = 0;
  std::string Operation;
  std::string Fact;
  std::string Source;
  bool Resolved = false;
  bool Reachable = false;
  std::string Evidence;
};

struct AuditBackendFactDemand {
  std::string Consumer;
  int64_t Node = 0;
  std::string Operation;
  std::string RequestedFact;
  std::string SourceOfFact;
  bool Resolved = false;
  bool Reachable = false;
  bool RequiredForCodegen = false;
};

// Where one fact of one node comes from.
struct AuditFactSource {
  std::string Source;
  bool Resolved = false;
  std::string Evidence;
};

// The node's structural kind, a blank and its facets joined by blanks, in
// lower case.
std::string auditNodeText(const UniversalASTNode& node);

// The facts of every group whose words occur in the node text, in group
// order, each once: calls and functions, aggregates, literals and
// operations, scopes and bindings, exceptions, synchronisation, async,
// modules and declarations.
std::vector<std::string> auditRelevantFacts(const UniversalASTNode& node);

// "node.fields.<key>" or "node.attributes.<key>" for the first alias (in
// list order) that a key states (the key in lower case contains the alias
// in lower case), fields before attributes, keys in byte order; "" when
// none does.
std::string auditHasField(const UniversalASTNode& node, const std::vector<std::string_view>& aliases);

// The first rule that applies: an explicit field or attribute
// ("UAST_EXPLICIT"), facets or program evidence ("UAST_DERIVED"), a feature
// profile ("FRONTEND_DERIVED"), the type contract's ABI for calling facts
// ("ABI_INTENT"), layout and width facts ("TARGET_DERIVED", unresolved),
// else "UNKNOWN" (unresolved).
AuditFactSource auditProvenanceForNode(const SemanticProgram& program, const UniversalASTNode& node,
                                       std::string_view fact);

// One row per relevant fact of each node of the canonical universal AST, in
// node order, then fact order.
// Building that AST may fail: "audit canonical UAST: %w".
Result<std::vector<AuditFactProvenance>> AuditSemanticFactProvenance(SemanticProgram* program);

// The provenance rows (their error returned unchanged), each expanded into
// one row per backend consumer, in consumer order: "direct-native", "llvm",
// "machine-native", "generic-executor", "target-projection",
// "module-linker-resolver"; every row is required for code generation but
// the module linker's, which only needs "module_declaration_identity".
Result<std::vector<AuditBackendFactDemand>> AuditBackendFactDemandTrace(SemanticProgram* program);

}  // namespace qm

QM_JSON_RECORD(qm::AuditFactProvenance,
               QM_JSON_FIELD(qm::AuditFactProvenance, Node, "node"),
               QM_JSON_FIELD(qm::AuditFactProvenance, Operation, "operation"),
               QM_JSON_FIELD(qm::AuditFactProvenance, Fact, "fact"),
               QM_JSON_FIELD(qm::AuditFactProvenance, Source, "source_of_fact"),
               QM_JSON_FIELD(qm::AuditFactProvenance, Resolved, "resolved"),
               QM_JSON_FIELD(qm::AuditFactProvenance, Reachable, "reachable"),
               QM_JSON_FIELD_OMIT(qm::AuditFactProvenance, Evidence, "evidence"));

QM_JSON_RECORD(qm::AuditBackendFactDemand,
               QM_JSON_FIELD(qm::AuditBackendFactDemand, Consumer, "consumer"),
               QM_JSON_FIELD(qm::AuditBackendFactDemand, Node, "node"),
               QM_JSON_FIELD(qm::AuditBackendFactDemand, Operation, "operation"),
               QM_JSON_FIELD(qm::AuditBackendFactDemand, RequestedFact, "requested_fact"),
               QM_JSON_FIELD(qm::AuditBackendFactDemand, SourceOfFact, "source_of_fact"),
               QM_JSON_FIELD(qm::AuditBackendFactDemand, Resolved, "resolved"),
               QM_JSON_FIELD(qm::AuditBackendFactDemand, Reachable, "reachable"),
               QM_JSON_FIELD(qm::AuditBackendFactDemand, RequiredForCodegen, "required_for_codegen"));
