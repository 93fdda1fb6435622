// The crosswalk fields: node fields that restate a node's children and its
// operation record in a fixed form ("operands", "condition", "branches",
// "body", "members", "arguments", "callee", "parameters", "value",
// "ownership", "lifetime", "evaluation_order", "dispatch", "exception_model",
// "candidates"), derived from the tree and written in place.
#pragma once

#include <string>

#include "backend/uast/document.h"
#include "support/error.h"
#include "support/json.h"

namespace qm {

// An element of "operands", "branches" and "arguments".
struct universalReferenceField {
  std::string Role;
  UniversalASTReference Reference;
  std::string Name;
  bool Missing = false;
};

// The value of "value".
struct universalValueField {
  std::string LiteralKind;
  std::string Text;
  std::shared_ptr<UniversalASTReference> Reference;
};

// The value of "ownership".
struct universalOwnershipField {
  std::string ParameterPassing;
  std::string TypeOwnership;
};

// The value of "evaluation_order".
struct universalEvaluationField {
  std::string OperationEvaluation;
  std::string DefaultEvaluation;
};

// The value of "dispatch".
struct universalDispatchField {
  std::string OperationDispatch;
  std::string FunctionBinding;
};

// Derives the crosswalk fields of every node, in node order, and writes each
// one that is due and listed in the node's stored field mask (a node with an
// empty mask gets nothing). Fields are only set, never removed. Errors: the
// children index, "crosswalk node %d: %w" for a node whose common fields do
// not decode, a value that cannot be written as JSON. On error the nodes
// before the failing one keep what was written.
Error materializeUniversalCrosswalkFields(UniversalASTDocument& document);

}  // namespace qm

QM_JSON_RECORD(qm::universalReferenceField,
               QM_JSON_FIELD_OMIT(qm::universalReferenceField, Role, "role"),
               QM_JSON_FIELD(qm::universalReferenceField, Reference, "reference"),
               QM_JSON_FIELD_OMIT(qm::universalReferenceField, Name, "name"),
               QM_JSON_FIELD_OMIT(qm::universalReferenceField, Missing, "missing"));

QM_JSON_RECORD(qm::universalValueField,
               QM_JSON_FIELD_OMIT(qm::universalValueField, LiteralKind, "literal_kind"),
               QM_JSON_FIELD_OMIT(qm::universalValueField, Text, "text"),
               QM_JSON_FIELD_OMIT(qm::universalValueField, Reference, "reference"));

QM_JSON_RECORD(qm::universalOwnershipField,
               QM_JSON_FIELD_OMIT(qm::universalOwnershipField, ParameterPassing, "parameter_passing"),
               QM_JSON_FIELD_OMIT(qm::universalOwnershipField, TypeOwnership, "type_ownership"));

QM_JSON_RECORD(qm::universalEvaluationField,
               QM_JSON_FIELD_OMIT(qm::universalEvaluationField, OperationEvaluation, "operation_evaluation"),
               QM_JSON_FIELD_OMIT(qm::universalEvaluationField, DefaultEvaluation, "default_evaluation"));

QM_JSON_RECORD(qm::universalDispatchField,
               QM_JSON_FIELD_OMIT(qm::universalDispatchField, OperationDispatch, "operation_dispatch"),
               QM_JSON_FIELD_OMIT(qm::universalDispatchField, FunctionBinding, "function_binding"));
