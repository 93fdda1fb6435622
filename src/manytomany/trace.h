// The route trace: the audit file one translation writes when
// UAST_SEMANTIC_TRACE_OUT names a path: which rung of the ladder produced the
// result, the hashes on the way, one row per universal AST node with its
// semantic classification, and the primitive operations the program demands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backend/uast/document.h"
#include "support/error.h"
#include "support/json.h"

namespace qm {

inline constexpr std::string_view kSemanticTraceSchema = "uast-semantic-trace/v1";

// The caller fills this record and passes it in by const reference; both trace functions take it.
// The flags start false, so a default record claims no success. They are independent booleans, and
// the type does not stop them from contradicting each other, so whoever sets one must keep the
// others consistent.
struct SemanticTraceRoute {
  std::string RouteType;
  std::string ProjectionMode;
  bool RuntimeFallbackUsed = false;
  bool DirectSuccess = false;
  bool PrimitiveLoweringSuccess = false;
  bool IntermediateSuccess = false;
  std::string IntermediateLanguage;
  std::string IntermediateRoute;
  // Each of the two legs has a case id, an input hash and an output hash. The type links none of
  // them, so every text is set on its own and stays empty until then.
  std::string Leg1CaseID;
  std::string Leg2CaseID;
  std::string Leg1InputHash;
  std::string Leg1OutputHash;
  std::string Leg2InputHash;
  std::string Leg2OutputHash;
  std::string RootUASTHash;
  std::string IntermediateUASTHash;
  std::string FinalUASTHash;
};

// Rows form a flat list, and the tree survives only through ParentNodeID, which refers to another
// row by its NodeID. A reader rebuilds the nesting from these two texts, so both must follow the
// same id scheme.
struct SemanticTraceNode {
  std::string NodeID;
  std::string ParentNodeID;
  std::string NodeKind;
  std::string SemanticOperation;
  std::string SemanticFamily;
  // The only numeric column; the others are text, empty until filled.
  int64_t Arity = 0;
  std::string OperandRoles;
  std::string ResultRole;
  std::string TypeModel;
  std::string NumericModel;
  std::string Effects;
  std::string EvaluationOrder;
  std::string Binding;
  std::string Scope;
  std::string Ownership;
  std::string Lifetime;
  std::string Representation;
  std::string ControlFlow;
  std::string MemoryBehavior;
  std::string ExceptionBehavior;
  // The same three texts reappear in SemanticTracePrimitiveDemand. In the JSON record below they
  // are the only node columns declared with the omitting macro, so a row may lack these keys.
  std::string PrimitiveID;
  std::string PrimitiveFamily;
  std::string Parameterization;
  std::string LanguageOperation;
  std::string SourceStart;
  std::string SourceEnd;
};

// Three texts say which primitive is meant and the count says how often, so repeated use is told
// by a number rather than by repeated rows.
struct SemanticTracePrimitiveDemand {
  std::string PrimitiveID;
  std::string PrimitiveFamily;
  std::string Parameterization;
  int64_t OccurrenceCount = 0;
};

// ParseSuccess and UASTSuccess are kept apart so that the trace can tell a source that parsed but
// gave no document from one that did not parse at all.
struct SemanticTrace {
  std::string SchemaVersion;
  bool ParseSuccess = false;
  bool UASTSuccess = false;
  std::string UASTHash;
  // The vector itself cannot be null; the remark is about the JSON form, which the
  // QM_JSON_FIELD_NULL entry for this field selects.
  std::vector<SemanticTraceNode> Nodes;  // null without a document or nodes
  std::vector<SemanticTracePrimitiveDemand> PrimitiveDemands;
  SemanticTraceRoute Route;
  // Held as a free JSON value rather than a typed record, so its shape can change without touching
  // this header.
  json::Value FrontendEvidence;  // null when absent
};

// The semantic classification of one node.
struct SemanticTraceClassification {
  // semanticTraceClassification fills these from a single node and is not given the document, so
  // the result can rest only on what the node itself makes reachable.
  std::string Operation;
  std::string PrimitiveID;
  std::string Family;
  std::string Parameterization;
};

// The document comes as a pointer because a trace can also be built without one; the route is a
// reference and must always be supplied, even if it holds nothing but defaults.
SemanticTrace BuildSemanticTrace(bool parse_success, const UniversalASTDocument* document,
                                 const SemanticTraceRoute& route);

// Builds the trace and writes it (two-blank indentation, no trailing newline)
// through "<path>.tmp" and a rename; creates missing parent directories. An
// empty path writes nothing and succeeds.
Error WriteSemanticTrace(std::string_view path, bool parse_success, const UniversalASTDocument* document,
                         const SemanticTraceRoute& route);

// Hands back both lists from one call through the output parameters. It takes the document by
// reference, so a caller holding the nullable pointer of BuildSemanticTrace must test it before
// coming here.
void semanticTraceNodes(const UniversalASTDocument& document, std::vector<SemanticTraceNode>& nodes,
                        std::vector<SemanticTracePrimitiveDemand>& demands);
SemanticTraceClassification semanticTraceClassification(const UniversalASTNode& node);
// "%d:%d" of the start and end line and column; two empty texts without a span.
std::pair<std::string, std::string> semanticTraceSpan(const SemanticSourceSpan* span);

}  // namespace qm

// The JSON names are spelled out separately from the member names: renaming a member leaves the
// output alone, while a new member needs its own entry here to be listed. The flags use the plain
// macro, unlike the optional texts, so a false flag is not treated as an absent one.
QM_JSON_RECORD(qm::SemanticTraceRoute,
               QM_JSON_FIELD(qm::SemanticTraceRoute, RouteType, "route_type"),
               QM_JSON_FIELD_OMIT(qm::SemanticTraceRoute, ProjectionMode, "projection_mode"),
               QM_JSON_FIELD(qm::SemanticTraceRoute, RuntimeFallbackUsed, "runtime_fallback_used"),
               QM_JSON_FIELD(qm::SemanticTraceRoute, DirectSuccess, "direct_success"),
               QM_JSON_FIELD(qm::SemanticTraceRoute, PrimitiveLoweringSuccess, "primitive_lowering_success"),
               QM_JSON_FIELD(qm::SemanticTraceRoute, IntermediateSuccess, "intermediate_success"),
               QM_JSON_FIELD_OMIT(qm::SemanticTraceRoute, IntermediateLanguage, "intermediate_language"),
               QM_JSON_FIELD_OMIT(qm::SemanticTraceRoute, IntermediateRoute, "intermediate_route"),
               QM_JSON_FIELD_OMIT(qm::SemanticTraceRoute, Leg1CaseID, "leg1_case_id"),
               QM_JSON_FIELD_OMIT(qm::SemanticTraceRoute, Leg2CaseID, "leg2_case_id"),
               QM_JSON_FIELD_OMIT(qm::SemanticTraceRoute, Leg1InputHash, "leg1_input_hash"),
               QM_JSON_FIELD_OMIT(qm::SemanticTraceRoute, Leg1OutputHash, "leg1_output_hash"),
               QM_JSON_FIELD_OMIT(qm::SemanticTraceRoute, Leg2InputHash, "leg2_input_hash"),
               QM_JSON_FIELD_OMIT(qm::SemanticTraceRoute, Leg2OutputHash, "leg2_output_hash"),
               QM_JSON_FIELD_OMIT(qm::SemanticTraceRoute, RootUASTHash, "root_uast_hash"),
               QM_JSON_FIELD_OMIT(qm::SemanticTraceRoute, IntermediateUASTHash, "intermediate_uast_hash"),
               QM_JSON_FIELD_OMIT(qm::SemanticTraceRoute, FinalUASTHash, "final_uast_hash"));

// Apart from the three primitive columns, the entries use the plain macro, so a column without a
// value is still declared for its row.
QM_JSON_RECORD(qm::SemanticTraceNode,
               QM_JSON_FIELD(qm::SemanticTraceNode, NodeID, "node_id"),
               QM_JSON_FIELD(qm::SemanticTraceNode, ParentNodeID, "parent_node_id"),
               QM_JSON_FIELD(qm::SemanticTraceNode, NodeKind, "node_kind"),
               QM_JSON_FIELD(qm::SemanticTraceNode, SemanticOperation, "semantic_operation"),
               QM_JSON_FIELD(qm::SemanticTraceNode, SemanticFamily, "semantic_family"),
               QM_JSON_FIELD(qm::SemanticTraceNode, Arity, "arity"),
               QM_JSON_FIELD(qm::SemanticTraceNode, OperandRoles, "operand_roles"),
               QM_JSON_FIELD(qm::SemanticTraceNode, ResultRole, "result_role"),
               QM_JSON_FIELD(qm::SemanticTraceNode, TypeModel, "type_model"),
               QM_JSON_FIELD(qm::SemanticTraceNode, NumericModel, "numeric_model"),
               QM_JSON_FIELD(qm::SemanticTraceNode, Effects, "effects"),
               QM_JSON_FIELD(qm::SemanticTraceNode, EvaluationOrder, "evaluation_order"),
               QM_JSON_FIELD(qm::SemanticTraceNode, Binding, "binding"),
               QM_JSON_FIELD(qm::SemanticTraceNode, Scope, "scope"),
               QM_JSON_FIELD(qm::SemanticTraceNode, Ownership, "ownership"),
               QM_JSON_FIELD(qm::SemanticTraceNode, Lifetime, "lifetime"),
               QM_JSON_FIELD(qm::SemanticTraceNode, Representation, "representation"),
               QM_JSON_FIELD(qm::SemanticTraceNode, ControlFlow, "control_flow"),
               QM_JSON_FIELD(qm::SemanticTraceNode, MemoryBehavior, "memory_behavior"),
               QM_JSON_FIELD(qm::SemanticTraceNode, ExceptionBehavior, "exception_behavior"),
               QM_JSON_FIELD_OMIT(qm::SemanticTraceNode, PrimitiveID, "primitive_id"),
               QM_JSON_FIELD_OMIT(qm::SemanticTraceNode, PrimitiveFamily, "primitive_family"),
               QM_JSON_FIELD_OMIT(qm::SemanticTraceNode, Parameterization, "parameterization"),
               QM_JSON_FIELD(qm::SemanticTraceNode, LanguageOperation, "language_operation"),
               QM_JSON_FIELD(qm::SemanticTraceNode, SourceStart, "source_start"),
               QM_JSON_FIELD(qm::SemanticTraceNode, SourceEnd, "source_end"));

// All four entries are plain here, while the same primitive texts can be left out of a node row: a
// demand row is about a primitive, a node row need not be.
QM_JSON_RECORD(qm::SemanticTracePrimitiveDemand,
               QM_JSON_FIELD(qm::SemanticTracePrimitiveDemand, PrimitiveID, "primitive_id"),
               QM_JSON_FIELD(qm::SemanticTracePrimitiveDemand, PrimitiveFamily, "primitive_family"),
               QM_JSON_FIELD(qm::SemanticTracePrimitiveDemand, Parameterization, "parameterization"),
               QM_JSON_FIELD(qm::SemanticTracePrimitiveDemand, OccurrenceCount, "occurrence_count"));

// Two lists are treated differently when they have nothing to show: "nodes" keeps its key with
// null, while "primitive_demands" uses the omitting macro. Readers must cope with both forms.
QM_JSON_RECORD(qm::SemanticTrace,
               QM_JSON_FIELD(qm::SemanticTrace, SchemaVersion, "schema_version"),
               QM_JSON_FIELD(qm::SemanticTrace, ParseSuccess, "parse_success"),
               QM_JSON_FIELD(qm::SemanticTrace, UASTSuccess, "uast_success"),
               QM_JSON_FIELD_OMIT(qm::SemanticTrace, UASTHash, "uast_hash"),
               QM_JSON_FIELD_NULL(qm::SemanticTrace, Nodes, "nodes"),
               QM_JSON_FIELD_OMIT(qm::SemanticTrace, PrimitiveDemands, "primitive_demands"),
               QM_JSON_FIELD(qm::SemanticTrace, Route, "route"),
               QM_JSON_FIELD_OMIT(qm::SemanticTrace, FrontendEvidence, "frontend_evidence"));
