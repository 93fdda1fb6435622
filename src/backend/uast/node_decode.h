// The two views of a document that nearly every reader needs: a node's
// common fields decoded into typed values (with the record held in its
// "operation" field), and the children of every node grouped by role in
// ordinal order. Also `rawMessageMap` for node and relation attributes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/uast/document.h"
#include "support/error.h"
#include "support/json.h"
#include "support/result.h"

namespace qm {

// The JSON object held in a node's "operation" field.
struct universalOperationRecord {
  SemanticSemantics Semantics;
  std::shared_ptr<SemanticOperation> Typed;
  std::string SemanticID;
  std::string Operator;
  std::string LiteralKind;
  std::string Text;
  std::string AssignOp;
  bool DoubleIndex = false;
  std::string FunctionBinding;
  std::string DefaultEvaluation;
  std::string ParameterMode;
  std::string ParameterPassing;
  std::shared_ptr<SemanticCallResolution> CallResolution;
};

// The typed view of one node's common fields (no JSON form).
struct universalDecodedCommon {
  std::string Kind;                  // "kind": the semantic kind, required
  int64_t ID = 0;                    // "id": the semantic id
  int64_t Scope = 0;                 // "scope_id"
  SemanticType Type;                 // "type_ref"
  std::string TypeOrigin;            // "type_origin"
  std::vector<std::string> Effects;  // "effects"
  std::optional<int64_t> Binding;    // the one element of "binding_refs"
  std::string Name;                  // "name", else "symbol"
  JSONMap Attributes;                // the node field "attributes"
  JSONMap Extensions;                // the node field "extensions"
  universalOperationRecord Operation;  // its Semantics are the node's semantics
};

// What the relation closures read of a node's common record, small enough
// to hold for every node of a document at once (a full record keeps the
// node's attributes, extensions, type and operation).
struct universalNodeSummary {
  std::string Kind;
  int64_t ID = 0;
  int64_t Scope = 0;
  std::string Name;
  std::optional<int64_t> Binding;
  std::string Operation;          // the typed operation's name, else the semantics' operation
  std::string TypeOrigin;         // "type_origin", else the origin of "type_ref"
  std::string DefaultEvaluation;  // the operation record's default evaluation
};

// The summary of a decoded record (its texts are moved out of `common`).
universalNodeSummary summarizeUniversalCommon(universalDecodedCommon&& common);

// The edge data of one "syntax.child" relation, one attribute per member.
struct universalChildRecord {
  std::string Role;
  int64_t Ordinal = 0;
  std::string Name;
  bool Missing = false;
};

struct universalChild {
  int64_t ID = 0;
  universalChildRecord Meta;
};

// Children of one parent by role, each list in ascending ordinal order
// (equal ordinals keep relation order).
using UniversalRoleChildren = std::map<std::string, std::vector<universalChild>, std::less<>>;
// Parent node id -> its children by role. Look parents up by id; the map's
// iteration order is not fixed.
using UniversalChildrenIndex = std::unordered_map<int64_t, UniversalRoleChildren>;

// Decodes a node's common fields into `out`. Errors: "node %d field kind: %w",
// "universal node %d lacks semantic kind crosswalk", "node %d field %s: %w"
// (the fields id, scope_id, type_ref, type_origin, effects, name, operation
// are read in this order, then symbol), "node %d field binding_refs: %w",
// "node %d has multiple executable binding references", and the reader's own
// error for "attributes" and "extensions". On error `out` holds what was
// decoded before the failure.
Error decodeUniversalCommon(const UniversalASTNode& node, universalDecodedCommon& out);

// The children index of a document from its "syntax.child" relations.
// Errors: "syntax child target is not a node", an identifier that is not a
// decimal integer, a missing or ill-typed "role" attribute. An absent or
// ill-typed "ordinal", "name" or "missing" reads as 0, "" or false.
Result<UniversalChildrenIndex> universalChildrenByRole(const UniversalASTDocument& document);

// The children of `parent` in `role` (none: an empty list).
const std::vector<universalChild>& universalChildren(const UniversalChildrenIndex& index, int64_t parent,
                                                     std::string_view role);

// Attribute values ready for a node or relation: empty input gives none, and
// a value that cannot be written as JSON is left out.
std::optional<JSONMap> rawMessageMap(const JSONMap& values);

}  // namespace qm

QM_JSON_RECORD(qm::universalOperationRecord,
               QM_JSON_FIELD(qm::universalOperationRecord, Semantics, "semantics"),
               QM_JSON_FIELD_OMIT(qm::universalOperationRecord, Typed, "typed"),
               QM_JSON_FIELD_OMIT(qm::universalOperationRecord, SemanticID, "semantic_id"),
               QM_JSON_FIELD_OMIT(qm::universalOperationRecord, Operator, "operator"),
               QM_JSON_FIELD_OMIT(qm::universalOperationRecord, LiteralKind, "literal_kind"),
               QM_JSON_FIELD_OMIT(qm::universalOperationRecord, Text, "text"),
               QM_JSON_FIELD_OMIT(qm::universalOperationRecord, AssignOp, "assign_op"),
               QM_JSON_FIELD_OMIT(qm::universalOperationRecord, DoubleIndex, "double_index"),
               QM_JSON_FIELD_OMIT(qm::universalOperationRecord, FunctionBinding, "function_binding"),
               QM_JSON_FIELD_OMIT(qm::universalOperationRecord, DefaultEvaluation, "default_evaluation"),
               QM_JSON_FIELD_OMIT(qm::universalOperationRecord, ParameterMode, "parameter_mode"),
               QM_JSON_FIELD_OMIT(qm::universalOperationRecord, ParameterPassing, "parameter_passing"),
               QM_JSON_FIELD_OMIT(qm::universalOperationRecord, CallResolution, "call_resolution"));
