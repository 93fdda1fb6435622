/*
 * Projects a semantic document into a universal AST. ProjectSemanticDocumentToUniversal clones the
 * input, copies its settings and lets a Projector walk the statement tree, which appends nodes for
 * statements, expressions and parameters and joins them to their parents by `syntax.child`
 * relations. During the walk the projector notes which node stands for which semantic ID, and the
 * evidence relations added afterwards depend on that table. The finished AST is read back into a
 * semantic document, whose digest is stored in the AST before the final validation.
 */
#include "backend/uast/semantic_projection.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "backend/semantic/behavior.h"
#include "backend/semantic/document_tree.h"
#include "backend/uast/construct.h"
#include "backend/uast/crosswalk.h"
#include "backend/uast/default_facets.h"
#include "backend/uast/derived_relations.h"
#include "backend/uast/node_decode.h"
#include "backend/uast/node_reference.h"
#include "backend/uast/semantic_compat.h"
#include "backend/uast/semantic_document.h"
#include "backend/uast/structural_closure.h"
#include "support/format.h"
#include "support/json.h"

namespace qm::projection_detail {

// One entry of a statement's "results" attribute.
struct resultEntry {
  SemanticType Type;
};

}  // namespace qm::projection_detail

QM_JSON_RECORD(qm::projection_detail::resultEntry, QM_JSON_FIELD(qm::projection_detail::resultEntry, Type, "type"));

namespace qm {

namespace {

// `while` and `repeat` share one structure, so the original kind is passed on separately in the
// `kind` field. A kind not listed becomes an operation. The result has to be a string literal,
// because Projector::add keeps it as a cache key without copying the text.
const char* statementStructure(const std::string& kind) {
  if (kind == "block") return "Scope";
  if (kind == "assign") return "AssignStmt";
  if (kind == "return") return "ReturnStmt";
  if (kind == "if") return "IfStmt";
  if (kind == "while" || kind == "repeat") return "LoopStmt";
  if (kind == "for") return "ForEachStmt";
  if (kind == "break") return "BreakStmt";
  if (kind == "continue") return "ContinueStmt";
  return "OperationExpr";
}

// Kind alone decides, except for literals, where `null` and `na` become NilLiteral. An unlisted
// kind falls through to AggregateExpr, so a new kind that is not an aggregate needs its own line
// here.
const char* expressionStructure(const SemanticExpression& e) {
  const std::string& kind = e.Kind;
  if (kind == "call") return "CallExpr";
  if (kind == "tuple") return "TupleExpr";
  if (kind == "index") return "IndexExpr";
  if (kind == "slice") return "SliceExpr";
  if (kind == "member") return "MemberAccessExpr";
  if (kind == "unary" || kind == "binary" || kind == "iteration" || kind == "operationexpr" ||
      kind == "typed_operation") {
    return "OperationExpr";
  }
  if (kind == "literal") return e.LiteralKind == "null" || e.LiteralKind == "na" ? "NilLiteral" : "LiteralExpr";
  if (kind == "missing_argument") return "LiteralExpr";
  if (kind == "function") return "ClosureExpr";
  if (kind == "parameter") return "ParameterDecl";
  if (kind == "identifier") return "SymbolRef";
  if (kind == "tuple_result") return "TupleResult";
  return "AggregateExpr";
}

// These operators differ in rounding, which the ID spells out. For -7 and 3, truncation gives
// remainder -1, while flooring gives quotient -3 and remainder 2. Other operators get the empty
// string.
const char* semanticIDOf(const std::string& op) {
  if (op == "%") return "numeric.rem.trunc";
  if (op == "%%") return "numeric.mod.floor";
  if (op == "%/%") return "numeric.div.floor";
  return "";
}

// A record written through its codec and read back as a value; nothing for a
// value that cannot be written or writes null.
template <class T>
std::optional<json::Value> fieldValue(const T& value) {
  // Going through the text yields the shape a reader of the written document would parse. A
  // failure and a null both come back as nothing, and the callers then leave the field out.
  auto text = json::Marshal(value);
  if (!text.ok()) return std::nullopt;
  auto parsed = json::Parse(*text);
  if (!parsed.ok() || parsed->is_null()) return std::nullopt;
  return std::move(*parsed);
}

// Walks the tree depth first. A node is appended before its children, but the relation to its
// parent is added after its whole subtree: for a block holding an `if` with a condition, the nodes
// come as block, if, condition, and the relations as if to condition, then block to if. One
// Projector serves one document, since nodes, evidence positions and depth accumulate in it.
class Projector {
 public:
  // There is one slot per evidence row, and -1 marks a row whose semantic ID has not been met. The
  // document is held by reference, so it must outlive the projector.
  explicit Projector(UniversalASTDocument& out, std::size_t evidenceRows)
      : out_(out), appender_(out), ids_(evidenceRows, -1) {}

  Result<int64_t> Statement(const SemanticStatement& s) {
    QM_TRY(enter());
    QM_TRY_ASSIGN(int64_t node, addStatement(s));
    if (s.Expression) {
      // `typed` owns the copy while the child is projected, so the derived function type reaches
      // the node without a change to the input tree.
      std::shared_ptr<SemanticExpression> typed = withDerivedType(s);
      QM_TRY(child(node, typed ? *typed : *s.Expression, "expression", 0, "", false));
    }
    if (s.Condition) QM_TRY(child(node, *s.Condition, "condition", 0, "", false));
    if (s.Sequence) QM_TRY(child(node, *s.Sequence, "sequence", 0, "", false));
    for (const SemanticExpression& pattern : s.Patterns) QM_TRY(child(node, pattern, "pattern", 0, "", false));
    if (s.Then) QM_TRY(childStatement(node, *s.Then, "then", 0));
    if (s.Else) QM_TRY(childStatement(node, *s.Else, "else", 0));
    if (s.Body) QM_TRY(childStatement(node, *s.Body, "body", 0));
    for (std::size_t i = 0; i < s.Statements.size(); ++i) {
      QM_TRY(childStatement(node, s.Statements[i], "statement", static_cast<int64_t>(i)));
    }
    --depth_;
    return node;
  }

  Result<int64_t> Expression(const SemanticExpression& e) {
    QM_TRY(enter());
    QM_TRY_ASSIGN(int64_t node, addExpression(e));

    if (e.Left) QM_TRY(child(node, *e.Left, "left", 0, "", false));
    if (e.Right) QM_TRY(child(node, *e.Right, "right", 0, "", false));
    if (e.Value) QM_TRY(child(node, *e.Value, "value", 0, "", false));
    for (std::size_t i = 0; i < e.Arguments.size(); ++i) {
      const SemanticArgument& argument = e.Arguments[i];
      // The ordinal is the position in the argument list, not a count of linked children. For `a`,
      // omitted, `c` the relations carry 0, 1 and 2; an entry with neither a value nor the missing
      // mark adds no relation and leaves a gap.
      const auto ordinal = static_cast<int64_t>(i);
      if (argument.Value) {
        QM_TRY(child(node, *argument.Value, "argument", ordinal, argument.Name, argument.Missing));
      } else if (argument.Missing) {
        QM_TRY_ASSIGN(int64_t omitted, omittedArgument(e.Scope));
        link(node, omitted, "argument", ordinal, argument.Name, true);
      }
    }
    if (e.Function) {
      for (std::size_t i = 0; i < e.Function->Parameters.size(); ++i) {
        QM_TRY_ASSIGN(int64_t parameter, Parameter(e.Function->Parameters[i], e.Scope));
        link(node, parameter, "parameter", static_cast<int64_t>(i), "", false);
      }
      if (e.Function->Body) QM_TRY(childStatement(node, *e.Function->Body, "body", 0));
    }
    --depth_;
    return node;
  }

  // Complete once the walk from the root has returned; the index is the semantic ID and the value
  // is the node ID.
  const UniversalEvidencePositions& ids() const { return ids_; }

 private:
  // A node's own fields and record, built outside the recursive walk's frames.
  [[gnu::noinline]] Result<int64_t> addStatement(const SemanticStatement& s) {
    JSONMap fields = common(s.ID, s.Kind, s.Scope, s.Type, s.TypeOrigin, s.Effects, std::nullopt, s.Name, s.Attributes,
                            s.Extensions);
    universalOperationRecord operation;
    operation.Semantics = s.Semantics;
    operation.AssignOp = s.AssignOp;
    putOperation(fields, operation);
    QM_TRY_ASSIGN(int64_t node, add(statementStructure(s.Kind), std::move(fields), s.Source, s.Attributes));
    map(s.ID, node);
    return node;
  }

  [[gnu::noinline]] Result<int64_t> addExpression(const SemanticExpression& e) {
    JSONMap fields =
        common(e.ID, e.Kind, e.Scope, e.Type, e.TypeOrigin, e.Effects, e.Binding, e.Name, e.Attributes, e.Extensions);
    universalOperationRecord operation;
    operation.Semantics = e.Semantics;
    operation.Typed = e.TypedOperation;
    operation.SemanticID = semanticIDOf(e.Operator);
    operation.Operator = e.Operator;
    operation.LiteralKind = e.LiteralKind;
    operation.Text = e.Text;
    operation.DoubleIndex = e.DoubleIndex;
    operation.CallResolution = e.CallResolution;
    if (e.Function) {
      operation.FunctionBinding = e.Function->Binding;
      operation.DefaultEvaluation = e.Function->DefaultEvaluation;
    }
    putOperation(fields, operation);
    QM_TRY_ASSIGN(int64_t node, add(expressionStructure(e), std::move(fields), e.Source, e.Attributes));
    map(e.ID, node);
    return node;
  }

  // A copy of the statement's function literal carrying the function type
  // the statement derives, or null when it derives none.
  [[gnu::noinline]] static std::shared_ptr<SemanticExpression> withDerivedType(const SemanticStatement& s) {
    if (!s.Expression->Function) return nullptr;
    std::pair<SemanticType, bool> derived = semanticFunctionTypeFromStatement(&s);
    if (!derived.second) return nullptr;
    // The copy keeps the semantic ID, so the evidence position is recorded as it would be for the
    // original.
    auto copy = std::make_shared<SemanticExpression>(*s.Expression);
    copy->Type = std::move(derived.first);
    copy->TypeOrigin = "derived";
    return copy;
  }

  // Depth is shared by statements and expressions, which bounds the recursion whatever their mix.
  // A node at exactly the limit passes and the next level down is refused.
  Error enter() {
    if (++depth_ > kSemanticTreeDepthLimit)
      return Errorf("semantic tree deeper than %d levels", kSemanticTreeDepthLimit);
    return Error();
  }

  // Does not call enter(), so a parameter adds no level of its own; its default value does,
  // through Expression.
  Result<int64_t> Parameter(const SemanticParameter& p, int64_t scope) {
    QM_TRY_ASSIGN(int64_t node, addParameter(p, scope));
    if (p.Default) QM_TRY(child(node, *p.Default, "default", 0, "", false));
    return node;
  }

  [[gnu::noinline]] Result<int64_t> addParameter(const SemanticParameter& p, int64_t scope) {
    JSONMap fields;
    fields.emplace("id", json::Value::Int(p.ID));
    fields.emplace("kind", json::Value::String("parameter"));
    fields.emplace("scope_id", json::Value::Int(scope));
    if (!p.Type.Kind.empty()) {
      if (auto v = fieldValue(p.Type)) fields.emplace("type_ref", std::move(*v));
    }
    if (!p.Type.TypeOrigin.empty()) fields.emplace("type_origin", json::Value::String(p.Type.TypeOrigin));
    if (!p.Name.empty()) fields.emplace("name", json::Value::String(p.Name));
    universalOperationRecord operation;
    operation.ParameterMode = p.Mode;
    operation.ParameterPassing = p.Passing;
    putOperation(fields, operation);
    QM_TRY_ASSIGN(int64_t node, add("ParameterDecl", std::move(fields), nullptr, {}));
    map(p.ID, node);
    return node;
  }

  Result<int64_t> omittedArgument(int64_t scope) {
    JSONMap fields;
    // The placeholder has no counterpart in the semantic tree: -1 lies outside the evidence table
    // and map() is not called, so no evidence row points to it.
    fields.emplace("id", json::Value::Int(-1));
    fields.emplace("kind", json::Value::String("missing_argument"));
    fields.emplace("scope_id", json::Value::Int(scope));
    universalOperationRecord operation;
    operation.LiteralKind = "missing";
    putOperation(fields, operation);
    return add("LiteralExpr", std::move(fields), nullptr, {});
  }

  Error child(int64_t parent, const SemanticExpression& e, const char* role, int64_t ordinal, const std::string& name,
              bool missing) {
    QM_TRY_ASSIGN(int64_t node, Expression(e));
    link(parent, node, role, ordinal, name, missing);
    return Error();
  }

  Error childStatement(int64_t parent, const SemanticStatement& s, const char* role, int64_t ordinal) {
    QM_TRY_ASSIGN(int64_t node, Statement(s));
    link(parent, node, role, ordinal, "", false);
    return Error();
  }

  void link(int64_t parent, int64_t child, const char* role, int64_t ordinal, const std::string& name, bool missing) {
    UniversalASTRelation relation;
    relation.Kind = "syntax.child";
    relation.From = parent;
    relation.To = nodeReference(child);
    // The four attributes are written even when the name is empty or `missing` is false, so a
    // reader finds the same members on each relation made here.
    relation.Attributes.emplace("role", json::Value::String(role));
    relation.Attributes.emplace("ordinal", json::Value::Int(ordinal));
    relation.Attributes.emplace("name", json::Value::String(name));
    relation.Attributes.emplace("missing", json::Value::Bool(missing));
    out_.Relations.push_back(std::move(relation));
  }

  void map(int64_t semanticID, int64_t node) {
    // IDs without an evidence row are ignored: with three rows, ID 2 is recorded and ID 3 is not.
    // If an ID turns up twice, the later node replaces the earlier.
    if (semanticID >= 0 && semanticID < static_cast<int64_t>(ids_.size())) {
      ids_[static_cast<std::size_t>(semanticID)] = node;
    }
  }

  // `id`, `kind` and `scope_id` are set in any case; the others are added when they hold
  // something. Binding is tested for presence, so binding 0 is still written.
  static JSONMap common(int64_t id, const std::string& kind, int64_t scope, const SemanticType& type,
                        const std::string& typeOrigin, const std::vector<std::string>& effects,
                        const std::optional<int64_t>& binding, const std::string& name, const JSONMap& attributes,
                        const JSONMap& extensions) {
    JSONMap fields;
    fields.emplace("id", json::Value::Int(id));
    fields.emplace("kind", json::Value::String(kind));
    fields.emplace("scope_id", json::Value::Int(scope));
    if (!type.Kind.empty()) {
      if (auto v = fieldValue(type)) fields.emplace("type_ref", std::move(*v));
    }
    if (!typeOrigin.empty()) fields.emplace("type_origin", json::Value::String(typeOrigin));
    if (!effects.empty()) {
      json::Value list = json::Value::Array();
      for (const std::string& effect : effects) list.Push(json::Value::String(effect));
      fields.emplace("effects", std::move(list));
    }
    if (binding) fields.emplace("binding_refs", json::Value::Array({json::Value::Int(*binding)}));
    if (!name.empty()) fields.emplace("name", json::Value::String(name));
    if (!attributes.empty()) {
      if (auto v = fieldValue(attributes)) fields.emplace("attributes", std::move(*v));
    }
    if (!extensions.empty()) {
      if (auto v = fieldValue(extensions)) fields.emplace("extensions", std::move(*v));
    }
    return fields;
  }

  static void putOperation(JSONMap& fields, const universalOperationRecord& operation) {
    // Emptiness is judged in two parts, the semantics on their own and the rest with the semantics
    // reset. The record is left out when both are empty; a statement with nothing but semantics
    // still gets an `operation` field.
    universalOperationRecord bare = operation;
    bare.Semantics = SemanticSemantics{};
    if (json::IsEmpty(bare) && json::IsEmpty(operation.Semantics)) return;
    if (auto v = fieldValue(operation)) fields.emplace("operation", std::move(*v));
  }

  Result<int64_t> add(const char* kind, JSONMap fields, const std::shared_ptr<SemanticSourceSpan>& source,
                      const JSONMap& attributes) {
    auto facets = facets_.find(kind);
    if (facets == facets_.end()) facets = facets_.emplace(kind, defaultUniversalFacets(kind)).first;
    QM_TRY_ASSIGN(int64_t node, appender_.Add(kind, facets->second, {}));
    UniversalASTNode& added = out_.Nodes.back();
    // Only the fields the node's mask lists are written.
    for (auto& [key, value] : fields) {
      if (std::find(added.FieldMask.begin(), added.FieldMask.end(), key) != added.FieldMask.end()) {
        added.Fields.emplace(key, std::move(value));
      }
    }
    added.Source = source;
    // Attributes can appear twice: as raw messages here and, if the mask lists it, in the
    // `attributes` field. When the conversion gives nothing, the node keeps what the appender set.
    if (auto raw = rawMessageMap(attributes)) added.Attributes = std::move(*raw);
    return node;
  }

  UniversalASTDocument& out_;
  UniversalASTNodeAppender appender_;
  UniversalEvidencePositions ids_;
  // Keys are views of the string literals passed to add(); a name built at run time would leave a
  // dangling key.
  std::map<std::string_view, std::vector<std::string>> facets_;
  int depth_ = 0;
};

}  // namespace

std::pair<SemanticType, bool> semanticFunctionTypeFromStatement(const SemanticStatement* statement) {
  if (statement == nullptr || !statement->Expression || !statement->Expression->Function) return {{}, false};
  SemanticType type;
  type.Kind = "function";
  type.TypeOrigin = "derived";
  for (const SemanticParameter& parameter : statement->Expression->Function->Parameters) {
    // One unknown parameter type rules out the whole derivation, so a partly known signature is
    // not returned.
    if (isUnknownSemanticType(parameter.Type)) return {{}, false};
    type.Parameters.push_back(parameter.Type);
  }
  std::vector<projection_detail::resultEntry> results;
  if (auto it = statement->Attributes.find("results"); it != statement->Attributes.end()) {
    // Through the JSON text, as the attribute would be re-read.
    auto text = json::Marshal(it->second);
    // Unmarshal returns an error that tests true on failure; clearing then drops any entries read
    // before it.
    if (!text.ok() || json::Unmarshal(*text, results)) results.clear();
  }
  if (results.empty()) return {{}, false};
  // A single result is stored as it is. Two or more become the Parameters of a `tuple` type, so
  // two results give one Result with two Parameters.
  if (results.size() == 1) {
    type.Result = std::make_shared<SemanticType>(std::move(results[0].Type));
  } else {
    auto tuple = std::make_shared<SemanticType>();
    tuple->Kind = "tuple";
    tuple->TypeOrigin = "derived";
    for (auto& entry : results) tuple->Parameters.push_back(std::move(entry.Type));
    type.Result = std::move(tuple);
  }
  return {std::move(type), true};
}

Result<UniversalASTDocument> ProjectSemanticDocumentToUniversal(const SemanticDocument& document) {
  QM_TRY_ASSIGN(SemanticDocument copy, cloneSemanticDocumentValue(document, false));
  QM_TRY_ASSIGN(UniversalASTDocument out, NewUniversalASTDocument(copy.Origin.SourceLanguage));
  out.Projection = "semantic_document.v1";
  out.Evaluation = copy.Evaluation;
  out.ValueModel = copy.ValueModel;
  out.IndexBase = copy.IndexBase;
  out.Types = copy.Types;
  out.Origin = copy.Origin;
  out.ContractSchema = copy.ContractSchema;
  out.Metadata = copy.Metadata;
  out.Extensions = copy.Extensions;
  out.Contracts = copy.Contracts;
  out.Dialects = copy.Dialects;
  out.SemanticFeatures = copy.SemanticFeatures;
  out.ContractTable = copy.ContractTable;
  out.ContractRefs = copy.ContractRefs;
  out.TypeTable = copy.TypeTable;
  out.TypeGraph = copy.TypeGraph;
  out.TypeRelations = copy.TypeRelations;
  out.Evidence = copy.Evidence;

  Projector projector(out, copy.Evidence.Nodes.size());
  // The walk has to come before the evidence relations, which use the positions it collects in
  // ids(). The root's node ID is not needed.
  QM_TRY_ASSIGN(int64_t root, projector.Statement(copy.Root));
  (void)root;
  QM_TRY(materializeUniversalCrosswalkFields(out));
  appendUniversalEvidenceRelations(out, projector.ids(), copy.Evidence);
  out.SemanticDocumentSHA256 = semanticDocumentDigest(copy);
  QM_TRY(appendFrontendStructuralClosure(&out));

  // `projector` still refers to `out`, so it must not be used after this move.
  auto shared = std::make_shared<UniversalASTDocument>(std::move(out));
  QM_TRY_ASSIGN(SemanticDocument rebuilt, SemanticDocumentFromUniversalAST(shared));
  // The first digest covered the cloned input; this one covers the document as read back from the
  // AST, so it describes what a reader derives even if the round trip changes a detail. Validation
  // follows so that it sees the final digest.
  shared->SemanticDocumentSHA256 = semanticDocumentDigest(rebuilt);
  QM_TRY(validateUniversalASTDocument(shared.get()));
  return std::move(*shared);
}

}  // namespace qm
