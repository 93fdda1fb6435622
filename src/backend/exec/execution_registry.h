// The execution registry: the 28 execution primitives (whether each has a
// validator, its handler text, its two consumer kinds) and the maps from the
// catalogue's semantic axes, relation axes, structural layers, concrete
// relations and node fields to the primitives each label requires. Built
// afresh on every call; nothing caches a registry.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/exec/execution_handlers.h"
#include "matrix/matrix.h"
#include "support/json.h"

namespace qm {

using UASTExecutionPrimitive = std::string;
using UASTConsumerKind = std::string;

struct UASTExecutionPrimitiveSpec {
  UASTExecutionPrimitive ID;
  bool Implemented = false;
  std::string Handler;
  std::vector<UASTConsumerKind> Consumers;
};

// Label -> the primitives it requires, in registry order.
using UASTExecutionRequirementMap = std::map<std::string, std::vector<UASTExecutionPrimitive>, std::less<>>;

struct UASTExecutionRegistry {
  std::vector<UASTExecutionPrimitiveSpec> Primitives;
  UASTExecutionRequirementMap SemanticAxis;     // 44 semantic axes
  UASTExecutionRequirementMap RelationAxis;     // 23 relation axes
  UASTExecutionRequirementMap StructuralLayer;  // 17 structural layers
  UASTExecutionRequirementMap Relation;         // 55 concrete relations
  UASTExecutionRequirementMap Field;            // 57 node fields
};

// A new registry from the shipped handler table.
UASTExecutionRegistry DefaultUASTExecutionRegistry();

// A new registry whose primitives are judged against `handlers`: a primitive
// is implemented when the table has an entry for it with a validator.
UASTExecutionRegistry buildUASTExecutionRegistry(const UASTExecutionHandlerTable& handlers);

// New `Relation` and `Field` maps.
UASTExecutionRequirementMap executionRelationPrimitives();
UASTExecutionRequirementMap executionFieldPrimitives();

// The two consumer kinds of a primitive, decided by its identifier alone
// (an unknown one: "RUNTIME_CONSUMED", "VALIDATION_CONSUMED").
std::vector<UASTConsumerKind> executionPrimitiveConsumers(std::string_view id);

// Sets (row, column) of `m` to 1 for each identifier of `ids` that `index`
// maps to a column; others are skipped.
void addExecutionRequirements(matrix::SparseMatrix* m, int64_t row, const std::vector<UASTExecutionPrimitive>& ids,
                              const std::unordered_map<std::string, int64_t>& index);

// One "1" or "0" per column of `m` for the entries of `row`.
std::string capabilityExecutionSignature(const matrix::SparseMatrix& m, int64_t row);

}  // namespace qm

QM_JSON_RECORD(qm::UASTExecutionPrimitiveSpec,
               QM_JSON_FIELD(qm::UASTExecutionPrimitiveSpec, ID, "id"),
               QM_JSON_FIELD(qm::UASTExecutionPrimitiveSpec, Implemented, "implemented"),
               QM_JSON_FIELD_OMIT(qm::UASTExecutionPrimitiveSpec, Handler, "handler"),
               QM_JSON_FIELD_OMIT(qm::UASTExecutionPrimitiveSpec, Consumers, "consumers"));
