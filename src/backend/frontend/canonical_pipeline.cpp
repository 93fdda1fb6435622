/*
 * Turns frontend facts into a finished canonical document, or an error. The raw document is first
 * enriched with crosswalk fields, a structural closure, operand and control edges and inferred
 * types; evidence is then computed from that state and stored in the document. The evidence flows
 * back as node fields and as relations, which replace all edges but syntax.child and abi.graph.
 * Because the relations change, the structural closure and type inference run again before the
 * semantic closure. The steps mutate one document in place, so their order matters.
 */
#include "backend/frontend/canonical_pipeline.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "backend/frontend/semantic_repair.h"
#include "backend/frontend/type_inference.h"
#include "backend/uast/check_memo.h"
#include "backend/uast/crosswalk.h"
#include "backend/uast/derived_relations.h"
#include "backend/uast/evidence.h"
#include "backend/uast/node_decode.h"
#include "backend/uast/node_reference.h"
#include "backend/uast/semantic_closure.h"
#include "backend/uast/structural_closure.h"
#include "support/format.h"

namespace qm {

namespace {

template <class T>
Result<json::Value> valueOf(const T& record) {
  return json::ToValue(record);
}

Error wrap(std::string_view prefix, const Error& cause) { return Errorf("%s: %w", prefix, cause); }

bool isControlKind(std::string_view kind) {
  return kind == "block" || kind == "if" || kind == "while" || kind == "for" || kind == "repeat";
}

// The order inside each list is the order in which operand edges are added, for example left
// before right. The lists are static, so the returned reference stays valid; an unlisted kind gets
// the empty list and so no edges.
const std::vector<std::string_view>& operandRoles(std::string_view kind) {
  static const std::vector<std::string_view> kNone;
  static const std::vector<std::string_view> kSequence{"sequence"};
  static const std::vector<std::string_view> kValueArgument{"value", "argument"};
  static const std::vector<std::string_view> kArgument{"argument"};
  static const std::vector<std::string_view> kValue{"value"};
  static const std::vector<std::string_view> kExpressionValue{"expression", "value"};
  static const std::vector<std::string_view> kLeftRight{"left", "right"};
  static const std::vector<std::string_view> kExpression{"expression"};
  static const std::vector<std::string_view> kAny{"expression", "operand", "argument", "value"};
  if (kind == "for") return kSequence;
  if (kind == "call" || kind == "index" || kind == "slice") return kValueArgument;
  if (kind == "tuple" || kind == "aggregate") return kArgument;
  if (kind == "unary") return kValue;
  if (kind == "assign") return kExpressionValue;
  if (kind == "binary") return kLeftRight;
  if (kind == "return") return kExpression;
  if (kind == "expression") return kAny;
  return kNone;
}

SemanticType typeOf(std::string kind, std::string origin) {
  SemanticType t;
  t.Kind = std::move(kind);
  t.TypeOrigin = std::move(origin);
  return t;
}

SemanticType float64(std::string nullable = {}) {
  SemanticType t = typeOf("float", "inferred");
  t.Bits = 64;
  t.IEEE754 = true;
  t.Nullable = std::move(nullable);
  return t;
}

// The type an evidence type axis stands for.
SemanticType typeOfAxis(std::string_view axis) {
  if (axis == "na") {
    SemanticType t = typeOf("na", "inferred");
    t.Nullable = "r_na";
    return t;
  }
  // NaN is not a type of its own here: it is a 64-bit float whose Nullable is "nan", whereas the
  // "binary64" axis leaves Nullable empty.
  if (axis == "nan") return float64("nan");
  if (axis == "null") {
    SemanticType t = typeOf("null", "inferred");
    t.Nullable = "explicit";
    return t;
  }
  if (axis == "string") return typeOf("string", "inferred");
  if (axis == "boolean") return typeOf("boolean", "inferred");
  if (axis == "binary64") return float64();
  if (axis == "function") return typeOf("function", "inferred");
  // An unrecognised axis also gets the origin "unknown", not "inferred".
  return typeOf("unknown", "unknown");
}

// The stored cells of one matrix grouped by row: (row, column) pairs in
// ascending order, looked up per row. Rows outside 0..rows-1 are dropped.
class RowCells {
 public:
  // One extra slot lets begin_[r] and begin_[r + 1] bound every row, the last one included.
  RowCells(const matrixir::SparseMatrix& m, std::size_t rows) : begin_(rows + 1, 0) {
    std::vector<std::pair<int64_t, int64_t>> cells;
    m.Each([&](int64_t r, int64_t c, double) {
      if (r >= 0 && static_cast<std::size_t>(r) < rows) cells.emplace_back(r, c);
    });
    columns_.reserve(cells.size());
    // Counts per row become start offsets by a running sum. With 3 rows and cells (0,4), (2,1),
    // (2,5) the counts are 0,1,0,2 and the offsets 0,1,1,3, so row 1 is empty and row 2 spans
    // columns_ 1 to 2, holding 1 and 5.
    for (const auto& [r, c] : cells) ++begin_[static_cast<std::size_t>(r) + 1];
    for (std::size_t i = 1; i < begin_.size(); ++i) begin_[i] += begin_[i - 1];
    // Columns are appended in visiting order, so the offsets fit only because the cells arrive row
    // by row.
    for (const auto& [r, c] : cells) columns_.push_back(c);
  }
  // The set columns of row r, ascending.
  std::pair<const int64_t*, const int64_t*> row(std::size_t r) const {
    // A half-open range of pointers into columns_, valid while this object lives. The row is not
    // checked and must be below the rows given to the constructor.
    return {columns_.data() + begin_[r], columns_.data() + begin_[r + 1]};
  }

 private:
  std::vector<std::size_t> begin_;
  std::vector<int64_t> columns_;
};

}  // namespace

FrontendPipelineClosures DefaultFrontendPipelineClosures() {
  FrontendPipelineClosures c;
  c.StructuralClosure = [](UniversalASTDocument* d) { return appendFrontendStructuralClosure(d); };
  c.SemanticClosure = [](UniversalASTDocument* d) { return ApplySemanticClosure(d); };
  // Tells finishCanonicalUniversalAST to skip its own validation at the end. A replacement
  // semantic closure that does not check the document must leave this false.
  c.SemanticClosureChecksDocument = true;
  return c;
}

// Gives each control node a control.next edge to each of its syntax children, unless the node may
// not carry that relation or the edge exists already.
void materializeUniversalControlFacts(UniversalASTDocument& document) {
  // Only "control.next" edges are looked up: the others need no key.
  std::unordered_set<std::string> keys;
  for (const UniversalASTRelation& r : document.Relations) {
    if (r.Kind != "control.next") continue;
    keys.insert(r.Kind + ":" + std::to_string(r.From) + ":" + r.To.Domain + ":" + r.To.ID);
  }
  // Control nodes by document id, with whether they may start "control.next".
  std::unordered_map<int64_t, bool> control;
  for (const UniversalASTNode& node : document.Nodes) {
    universalDecodedCommon common;
    // The decoder's error counts as true here, so a node that cannot be decoded is passed over and
    // does not fail the step.
    if (decodeUniversalCommon(node, common)) continue;
    if (!isControlKind(common.Kind)) continue;
    const bool allowed = universalRelationAllowed(node, "control.next");
    auto [it, inserted] = control.emplace(node.ID, allowed);
    // If an id occurs twice among the control nodes, the later node decides.
    if (!inserted) it->second = allowed;
  }
  if (control.empty()) return;
  // The loop appends to the vector it reads, so the bound is fixed first and new edges are not
  // visited.
  const std::size_t before = document.Relations.size();
  for (std::size_t i = 0; i < before; ++i) {
    const UniversalASTRelation& r = document.Relations[i];
    if (r.Kind != "syntax.child" || r.To.Domain != "node") continue;
    auto it = control.find(r.From);
    if (it == control.end() || !it->second) continue;
    // Built in the same form as the keys above: a child 12 of node 7 gives
    // "control.next:7:node:12".
    std::string key = "control.next:" + std::to_string(r.From) + ":node:" + r.To.ID;
    // The insert both tests and records, so a repeated syntax.child edge yields one control edge.
    if (!keys.insert(std::move(key)).second) continue;
    UniversalASTRelation edge;
    edge.Kind = "control.next";
    edge.From = r.From;
    edge.To = {"node", r.To.ID};
    // Appending may move the vector's storage and leave r dangling. Everything needed from r is
    // copied into edge before this line.
    document.Relations.push_back(std::move(edge));
  }
}

void materializeUniversalOperandFacts(UniversalASTDocument& document) {
  auto index = universalChildrenByRole(document);
  // This step has no error result: if the children cannot be indexed, the document is left as it
  // was.
  if (!index.ok()) return;
  // Only "data.operand" edges are looked up: the others need no key.
  std::unordered_set<std::string> keys;
  for (const UniversalASTRelation& r : document.Relations) {
    if (r.Kind != "data.operand") continue;
    keys.insert(r.Kind + ":" + std::to_string(r.From) + ":" + r.To.ID);
  }
  std::vector<UniversalASTRelation> added;
  for (const UniversalASTNode& node : document.Nodes) {
    if (node.StructuralKind == "Scope" || node.StructuralKind == "ModuleDecl") continue;
    universalDecodedCommon common;
    if (decodeUniversalCommon(node, common)) continue;
    for (std::string_view role : operandRoles(common.Kind)) {
      for (const universalChild& child : universalChildren(*index, node.ID, role)) {
        std::string key = "data.operand:" + std::to_string(node.ID) + ":" + std::to_string(child.ID);
        // A child found under two operand roles of the same node gets one edge, because the key
        // holds only the two ids: node 5 and child 9 give "data.operand:5:9".
        if (!keys.insert(std::move(key)).second) continue;
        UniversalASTRelation edge;
        edge.Kind = "data.operand";
        edge.From = node.ID;
        edge.To = nodeReference(child.ID);
        added.push_back(std::move(edge));
      }
    }
  }
  for (UniversalASTRelation& r : added) document.Relations.push_back(std::move(r));
}

// Row r of each evidence matrix belongs to the node whose id is positions[r]. A field is written
// only if the node's Masks accepts its name. An error midway leaves earlier nodes already updated.
Error materializeUniversalEvidenceFields(UniversalASTDocument& document, const SemanticEvidence& evidence) {
  QM_TRY_ASSIGN(UniversalEvidencePositions positions, universalEvidenceOrder(document));
  std::unordered_map<int64_t, std::size_t> index;
  index.reserve(document.Nodes.size());
  for (std::size_t i = 0; i < document.Nodes.size(); ++i) index.emplace(document.Nodes[i].ID, i);

  // Taking the smaller size keeps r valid for both the positions and the evidence.
  const std::size_t rows = std::min(positions.size(), evidence.Nodes.size());
  const RowCells types(evidence.Types, rows);
  const RowCells effects(evidence.Effects, rows);
  const RowCells bindings(evidence.Binding, rows);
  for (std::size_t r = 0; r < rows; ++r) {
    auto at = index.find(positions[r]);
    if (at == index.end()) continue;
    UniversalASTNode& node = document.Nodes[at->second];
    universalDecodedCommon common;
    QM_TRY(decodeUniversalCommon(node, common));

    SemanticType type = common.Type;
    // A type the node already has wins over the evidence; only an empty or unknown one is looked
    // up.
    if (type.Kind.empty() || type.Kind == "unknown") {
      type = typeOf("unknown", "unknown");
      auto [c, end] = types.row(r);
      for (; c != end; ++c) {
        // The first column within the axis list decides. With columns 2 and 5 set, axis 2 gives
        // the type and 5 is ignored; with none, the type stays unknown.
        if (*c >= 0 && static_cast<std::size_t>(*c) < evidence.TypeAxes.size()) {
          type = typeOfAxis(evidence.TypeAxes[static_cast<std::size_t>(*c)]);
          break;
        }
      }
    }
    // Number, string and boolean literals override both the stored type and the evidence, since
    // the literal settles its own type. Other literal kinds keep the type found above.
    if (common.Kind == "literal") {
      const std::string& literal = common.Operation.LiteralKind;
      if (literal == "number") type = float64();
      if (literal == "string") type = typeOf("string", "inferred");
      if (literal == "boolean") type = typeOf("boolean", "inferred");
    }
    if (node.Masks("type_ref")) {
      QM_TRY_ASSIGN(json::Value value, valueOf(type));
      node.Fields["type_ref"] = std::move(value);
    }
    if (node.Masks("type_origin")) node.Fields["type_origin"] = json::Value::String(type.TypeOrigin);

    if (node.Masks("effects")) {
      std::vector<json::Value> names;
      auto [c, end] = effects.row(r);
      for (; c != end; ++c) {
        if (*c >= 0 && static_cast<std::size_t>(*c) < evidence.EffectAxes.size()) {
          names.push_back(json::Value::String(evidence.EffectAxes[static_cast<std::size_t>(*c)]));
        }
      }
      // An empty result leaves an existing effects field untouched instead of clearing it;
      // binding_refs below follows the same rule.
      if (!names.empty()) node.Fields["effects"] = json::Value::Array(std::move(names));
    }
    if (node.Masks("binding_refs")) {
      std::vector<json::Value> refs;
      auto [c, end] = bindings.row(r);
      for (; c != end; ++c) {
        // The column is a position in the binding list; the field holds
        // the binding's number, as the binding relations do.
        if (*c >= 0 && static_cast<std::size_t>(*c) < evidence.Bindings.size()) {
          refs.push_back(json::Value::Int(evidence.Bindings[static_cast<std::size_t>(*c)].ID));
        }
      }
      if (!refs.empty()) node.Fields["binding_refs"] = json::Value::Array(std::move(refs));
    }

    universalOperationRecord operation = common.Operation;
    operation.Semantics.Confidence = "exact";
    // Set before either write below, because both the operation field and the ownership field take
    // the passing mode from this record.
    if (common.Kind == "parameter" && operation.ParameterPassing.empty()) operation.ParameterPassing = "unknown";
    if (node.Masks("operation")) {
      QM_TRY_ASSIGN(json::Value value, valueOf(operation));
      node.Fields["operation"] = std::move(value);
    }
    if (common.Kind == "parameter" && node.Masks("ownership")) {
      universalOwnershipField ownership{operation.ParameterPassing, type.Ownership};
      QM_TRY_ASSIGN(json::Value value, valueOf(ownership));
      node.Fields["ownership"] = std::move(value);
    }
  }
  return {};
}

// Operand and control edges are added before type inference, which therefore runs on a document
// that already holds them. The first failing step ends the sequence and leaves the document partly
// changed.
Error EnrichUniversalAST(UniversalASTDocument& document, const FrontendPipelineClosures& closures) {
  QM_TRY(materializeUniversalCrosswalkFields(document));
  QM_TRY(closures.StructuralClosure(&document));
  materializeUniversalOperandFacts(document);
  ApplyUniversalTruthClosure(&document);
  ApplyAutomaticSemanticRepairClosure(&document);
  materializeUniversalControlFacts(document);
  return inferUniversalTypes(document);
}

Result<UniversalASTDocument> BuildCanonicalUniversalASTFromFrontendFacts(const FrontendSemanticFacts& facts) {
  return BuildCanonicalUniversalASTFromFrontendFacts(facts, DefaultFrontendPipelineClosures());
}

namespace {

// The steps after the raw document.
Result<UniversalASTDocument> finishCanonicalUniversalAST(Result<UniversalASTDocument> raw,
                                                         const FrontendPipelineClosures& closures) {
  if (!raw.ok()) return wrap("raw UAST materialization", raw.error());
  // Every step below changes the document, so no state is checked twice.
  const UniversalASTCheckMemoPause no_memo;
  UniversalASTDocument document = std::move(*raw);
  if (Error e = EnrichUniversalAST(document, closures)) return wrap("UAST enrichment", e);

  // Evidence is taken here, while the operand and control edges from enrichment are still present;
  // the filter below removes them.
  auto evidence = AnalyzeUniversalEvidence(&document);
  if (!evidence.ok()) return wrap("UAST evidence", evidence.error());
  document.Evidence = std::move(*evidence);

  if (Error e = materializeUniversalEvidenceFields(document, document.Evidence)) {
    return wrap("UAST evidence fields", e);
  }

  std::vector<UniversalASTRelation> kept;
  kept.reserve(document.Relations.size());
  for (UniversalASTRelation& r : document.Relations) {
    // Kept edges retain their relative order. Everything else goes, so the evidence relations
    // appended next do not pile up on top of the earlier ones.
    if (r.Kind == "syntax.child" || r.Kind == "abi.graph") kept.push_back(std::move(r));
  }
  document.Relations = std::move(kept);

  // The order is computed afresh from the filtered document, and the same positions then tie
  // evidence rows to node ids.
  QM_TRY_ASSIGN(UniversalEvidencePositions positions, universalEvidenceOrder(document));
  appendUniversalEvidenceRelations(document, positions, document.Evidence);

  // The first run came before the relations were replaced, so the closure and the inference are
  // repeated on the new set.
  if (Error e = closures.StructuralClosure(&document)) return wrap("frontend structural closure", e);
  if (Error e = inferUniversalTypes(document)) return wrap("UAST type inference", e);
  if (Error e = closures.SemanticClosure(&document)) return wrap("semantic closure", e);
  if (Error e = deriveUniversalTypeTableMode(document, true)) return wrap("UAST type derivation", e);
  // Validation runs exactly when the semantic closure does not claim to do it.
  if (!closures.SemanticClosureChecksDocument) {
    if (Error e = validateUniversalASTDocument(&document)) return wrap("UAST normalization", e);
  }
  return document;
}

}  // namespace

Result<UniversalASTDocument> BuildCanonicalUniversalASTFromFrontendFacts(const FrontendSemanticFacts& facts,
                                                                         const FrontendPipelineClosures& closures) {
  return finishCanonicalUniversalAST(BuildRawUniversalASTFromFrontendFacts(facts), closures);
}

Result<UniversalASTDocument> BuildCanonicalUniversalASTFromFrontendFacts(FrontendSemanticFacts&& facts) {
  // Moving lets the raw builder take over the caller's facts, which should not be relied on
  // afterwards. This overload offers no choice of closures.
  return finishCanonicalUniversalAST(BuildRawUniversalASTFromFrontendFacts(std::move(facts)),
                                     DefaultFrontendPipelineClosures());
}

}  // namespace qm
