// The fact audits of a program's canonical universal AST: one provenance row
// per node and relevant fact, and one demand row per provenance row and
// backend consumer.
#pragma once

#include <cstdint>
#include <string>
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

// One row per relevant fact of each node of the canonical universal AST.
// Building that AST may fail: "audit canonical UAST: %w".
Result<std::vector<AuditFactProvenance>> AuditSemanticFactProvenance(SemanticProgram* program);

// The provenance rows (their error returned unchanged), each expanded into
// one row per backend consumer.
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
