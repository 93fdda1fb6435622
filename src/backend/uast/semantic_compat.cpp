/*
 * Rebuilds the nested statement tree of a semantic document from the flat node list of a universal
 * AST, and checks that the two forms agree in both directions. Reading starts at node 0 and
 * follows child roles downwards, decoding one node at a time, while shared open and done sets
 * refuse cycles and second parents. The document-level members are then copied over and the whole
 * is passed through JSON. The guards compare serialized bytes: document against read-back
 * document, stored digest against computed digest, and AST against its re-projection.
 * Reconciliation is the entry that either runs these guards or, when no AST is attached, projects
 * one.
 */
#include "backend/uast/semantic_compat.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "backend/semantic/document_tree.h"
#include "backend/uast/node_decode.h"
#include "backend/uast/semantic_projection.h"
#include "support/format.h"
#include "support/hash.h"
#include "support/json.h"

namespace qm {

namespace {

// The reading back, the executable check and the reconciliation each refuse an AST whose
// projection is not this exact string.
constexpr std::string_view kCompatibilityProjection = "semantic_document.v1";

// Reads the statement tree of a compatibility UAST. Every node is read at
// most once; a node met again while open is a cycle, one met again after it
// was read has two parents.
class UniversalTreeReader {
 public:
  // Keeps references only, so the document and the child index must outlive the reader. Nodes are
  // indexed by ID because children refer to IDs, not to positions; emplace keeps the first entry
  // if an ID occurs twice.
  UniversalTreeReader(const UniversalASTDocument& document, const UniversalChildrenIndex& children)
      : document_(document), children_(children) {
    nodes_.reserve(document.Nodes.size());
    for (std::size_t i = 0; i < document.Nodes.size(); ++i) nodes_.emplace(document.Nodes[i].ID, i);
  }

  // The public way in, and also the recursive step for nested statements and function bodies. The
  // lookup comes before open, so a missing node never enters the open or done set.
  Result<std::shared_ptr<SemanticStatement>> Statement(int64_t id) {
    const UniversalASTNode* node = find(id);
    if (node == nullptr) return Errorf("universal statement node %d missing", id);
    QM_TRY(open(id));
    // The result is held rather than returned at once, so that close also runs when reading the
    // node failed and the depth count stays balanced.
    auto out = statement(*node);
    close(id);
    return out;
  }

 private:
  const UniversalASTNode* find(int64_t id) const {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &document_.Nodes[it->second];
  }

  // Must be paired with close once it succeeds. All checks come before the first change, so a
  // refused node leaves the sets and the depth as they were, and callers return without closing.
  Error open(int64_t id) {
    if (open_.count(id) != 0) return Errorf("universal syntax cycle at node %d", id);
    if (done_.count(id) != 0) return Errorf("universal syntax node %d has more than one parent", id);
    // Statements, expressions and parameters share this one depth, since they recurse into each
    // other on the same call stack. The test precedes the increment: with a limit of 3, three
    // nested nodes may be open and the fourth is refused.
    if (depth_ >= kSemanticTreeDepthLimit) {
      return Errorf("universal syntax tree deeper than %d levels", kSemanticTreeDepthLimit);
    }
    open_.insert(id);
    ++depth_;
    return Error();
  }
  // Moves the ID from open to done. It is never taken out of done again, which is what turns a
  // later visit through another parent into an error.
  void close(int64_t id) {
    open_.erase(id);
    done_.insert(id);
    --depth_;
  }

  const std::vector<universalChild>& children(int64_t parent, std::string_view role) const {
    return universalChildren(children_, parent, role);
  }

  // The one child of a singular role, or none.
  Result<const universalChild*> single(int64_t parent, std::string_view role) const {
    // A second child is an error rather than being ignored, because dropping it would lose part of
    // the tree without notice.
    const auto& list = children(parent, role);
    if (list.size() > 1) return Errorf("node %d role %q is not singular", parent, role);
    return list.empty() ? nullptr : &list.front();
  }

  // Null without an error means either that the role has no child or that the child is a
  // "missing_argument" node; the caller cannot tell the two apart.
  Result<std::shared_ptr<SemanticExpression>> singleExpression(int64_t parent, std::string_view role) {
    QM_TRY_ASSIGN(const universalChild* child, single(parent, role));
    if (child == nullptr) return std::shared_ptr<SemanticExpression>();
    return Expression(child->ID);
  }

  Result<std::shared_ptr<SemanticStatement>> singleStatement(int64_t parent, std::string_view role) {
    QM_TRY_ASSIGN(const universalChild* child, single(parent, role));
    if (child == nullptr) return std::shared_ptr<SemanticStatement>();
    return Statement(child->ID);
  }

  // Makes a new span object, so the rebuilt node does not share its source position with the AST
  // node.
  static std::shared_ptr<SemanticSourceSpan> span(const UniversalASTNode& node) {
    return node.Source ? std::make_shared<SemanticSourceSpan>(*node.Source) : nullptr;
  }

  // The node's own members, decoded outside the recursive readers so that
  // their frames stay small.
  [[gnu::noinline]] static Error decodeStatement(const UniversalASTNode& node, SemanticStatement& s) {
    universalDecodedCommon d;
    QM_TRY(decodeUniversalCommon(node, d));
    s.ID = d.ID;
    s.Kind = std::move(d.Kind);
    s.Scope = d.Scope;
    s.Type = std::move(d.Type);
    s.TypeOrigin = std::move(d.TypeOrigin);
    s.Semantics = std::move(d.Operation.Semantics);
    s.Effects = std::move(d.Effects);
    s.Name = std::move(d.Name);
    s.Attributes = std::move(d.Attributes);
    s.Extensions = std::move(d.Extensions);
    s.Source = span(node);
    s.AssignOp = std::move(d.Operation.AssignOp);
    return Error();
  }

  // Null for a node of semantic kind "missing_argument"; the kind of a
  // function comes back in `function` with its binding and evaluation.
  [[gnu::noinline]] static Result<std::shared_ptr<SemanticExpression>> decodeExpression(const UniversalASTNode& node) {
    universalDecodedCommon d;
    QM_TRY(decodeUniversalCommon(node, d));
    // Returning here also keeps expression() from reading any children of such a node, as it stops
    // on null.
    if (d.Kind == "missing_argument") return std::shared_ptr<SemanticExpression>();
    auto e = std::make_shared<SemanticExpression>();
    e->ID = d.ID;
    e->Kind = std::move(d.Kind);
    e->Scope = d.Scope;
    e->Type = std::move(d.Type);
    e->TypeOrigin = std::move(d.TypeOrigin);
    e->Semantics = std::move(d.Operation.Semantics);
    e->Effects = std::move(d.Effects);
    e->Binding = d.Binding;
    e->Name = std::move(d.Name);
    e->Attributes = std::move(d.Attributes);
    e->Extensions = std::move(d.Extensions);
    e->Source = span(node);
    // Semantics has already been moved out of the operation above; the members taken from here on
    // are different ones, so none is read after its move.
    universalOperationRecord& op = d.Operation;
    e->TypedOperation = std::move(op.Typed);
    e->Operator = std::move(op.Operator);
    e->LiteralKind = std::move(op.LiteralKind);
    e->Text = std::move(op.Text);
    e->DoubleIndex = op.DoubleIndex;
    e->CallResolution = std::move(op.CallResolution);
    // Function is created for this kind alone, and expression() takes its presence as the sign to
    // read parameters and a body.
    if (e->Kind == "function") {
      e->Function = std::make_shared<SemanticFunction>();
      e->Function->Binding = std::move(op.FunctionBinding);
      e->Function->DefaultEvaluation = std::move(op.DefaultEvaluation);
    }
    return e;
  }

  [[gnu::noinline]] static Result<std::shared_ptr<SemanticParameter>> decodeParameter(const UniversalASTNode& node) {
    universalDecodedCommon d;
    QM_TRY(decodeUniversalCommon(node, d));
    // The kind is tested because the role of the edge alone does not prove what the child node is.
    if (d.Kind != "parameter") return Errorf("node %d is not a parameter", node.ID);
    auto p = std::make_shared<SemanticParameter>();
    p->ID = d.ID;
    p->Name = std::move(d.Name);
    p->Type = std::move(d.Type);
    p->Mode = std::move(d.Operation.ParameterMode);
    p->Passing = std::move(d.Operation.ParameterPassing);
    return p;
  }

  // Decodes the node's own members first, since the kind decides which role supplies the
  // expression, then fills the child slots role by role. Absent singular roles leave null
  // pointers.
  Result<std::shared_ptr<SemanticStatement>> statement(const UniversalASTNode& node) {
    auto out = std::make_shared<SemanticStatement>();
    SemanticStatement& s = *out;
    QM_TRY(decodeStatement(node, s));
    std::string_view expressionRole = "expression";
    // An assignment may hold its right side under "value". That role is used only when there is no
    // "expression" child; for other statement kinds it is not consulted.
    if (s.Kind == "assign" && children(node.ID, "expression").empty()) expressionRole = "value";
    QM_TRY_ASSIGN(s.Expression, singleExpression(node.ID, expressionRole));
    QM_TRY_ASSIGN(s.Condition, singleExpression(node.ID, "condition"));
    QM_TRY_ASSIGN(s.Sequence, singleExpression(node.ID, "sequence"));
    for (const universalChild& child : children(node.ID, "pattern")) {
      QM_TRY_ASSIGN(std::shared_ptr<SemanticExpression> pattern, Expression(child.ID));
      // Patterns are stored by value, so there is no way to keep a null one, and dereferencing it
      // below would be undefined.
      if (!pattern) return Errorf("universal pattern node %d is a missing argument", child.ID);
      s.Patterns.push_back(std::move(*pattern));
    }
    QM_TRY_ASSIGN(s.Then, singleStatement(node.ID, "then"));
    QM_TRY_ASSIGN(s.Else, singleStatement(node.ID, "else"));
    QM_TRY_ASSIGN(s.Body, singleStatement(node.ID, "body"));
    const auto& statements = children(node.ID, "statement");
    s.Statements.reserve(statements.size());
    for (const universalChild& child : statements) {
      QM_TRY_ASSIGN(std::shared_ptr<SemanticStatement> nested, Statement(child.ID));
      // Moving out of the pointer is fine here: statement() has just created the object and
      // nothing else holds it.
      s.Statements.push_back(std::move(*nested));
    }
    return out;
  }

  // Null for a node of semantic kind "missing_argument".
  Result<std::shared_ptr<SemanticExpression>> Expression(int64_t id) {
    const UniversalASTNode* node = find(id);
    if (node == nullptr) return Errorf("universal expression node %d missing", id);
    QM_TRY(open(id));
    auto out = expression(*node);
    close(id);
    return out;
  }

  // Reads the operands of the decoded node, then its arguments, then, for a function, its
  // parameters and body. Each operand role may be absent and is then null.
  Result<std::shared_ptr<SemanticExpression>> expression(const UniversalASTNode& node) {
    QM_TRY_ASSIGN(std::shared_ptr<SemanticExpression> e, decodeExpression(node));
    if (!e) return e;
    QM_TRY_ASSIGN(e->Left, singleExpression(node.ID, "left"));
    QM_TRY_ASSIGN(e->Right, singleExpression(node.ID, "right"));
    QM_TRY_ASSIGN(e->Value, singleExpression(node.ID, "value"));
    for (const universalChild& child : children(node.ID, "argument")) {
      SemanticArgument argument;
      argument.Name = child.Meta.Name;
      // The flag sits on the edge to the child, not in the node. A flagged argument keeps its name
      // and its place in the list, while the child node itself is neither looked up nor marked as
      // read.
      if (child.Meta.Missing) {
        argument.Missing = true;
      } else {
        QM_TRY_ASSIGN(argument.Value, Expression(child.ID));
      }
      e->Arguments.push_back(std::move(argument));
    }
    if (e->Function) {
      for (const universalChild& child : children(node.ID, "parameter")) {
        QM_TRY_ASSIGN(std::shared_ptr<SemanticParameter> parameter, Parameter(child.ID));
        e->Function->Parameters.push_back(std::move(*parameter));
      }
      QM_TRY_ASSIGN(const universalChild* body, single(node.ID, "body"));
      // Unlike the operands, the body is required; parameters may be none.
      if (body == nullptr) return Errorf("function node %d lacks body", node.ID);
      QM_TRY_ASSIGN(e->Function->Body, Statement(body->ID));
    }
    return e;
  }

  Result<std::shared_ptr<SemanticParameter>> Parameter(int64_t id) {
    const UniversalASTNode* node = find(id);
    if (node == nullptr) return Errorf("parameter node %d missing", id);
    QM_TRY(open(id));
    auto out = parameter(*node);
    close(id);
    return out;
  }

  // A parameter without a "default" child gets a null Default.
  Result<std::shared_ptr<SemanticParameter>> parameter(const UniversalASTNode& node) {
    QM_TRY_ASSIGN(std::shared_ptr<SemanticParameter> p, decodeParameter(node));
    QM_TRY_ASSIGN(p->Default, singleExpression(node.ID, "default"));
    return p;
  }

  const UniversalASTDocument& document_;
  const UniversalChildrenIndex& children_;
  // Node ID to position in document_.Nodes.
  std::unordered_map<int64_t, std::size_t> nodes_;
  // IDs on the path from the root to the node now being read; its size matches depth_.
  std::unordered_set<int64_t> open_;
  // IDs already read to the end, whether or not that succeeded.
  std::unordered_set<int64_t> done_;
  int depth_ = 0;
};

}  // namespace

// Writes through the wire base type. Only a document that carries an AST is copied, so that the
// pointer can be cleared without touching the caller's document.
Result<std::string> plainSemanticDocumentJSON(const SemanticDocument& document) {
  if (!document.UniversalAST) return json::Marshal(static_cast<const SemanticDocumentWire&>(document));
  SemanticDocumentWire copy = document;
  copy.UniversalAST = nullptr;
  return json::Marshal(copy);
}

// Copies by writing JSON and parsing it again, so the result shares no pointers with the source.
// Failure to write or to parse is returned as an error.
Result<SemanticDocument> cloneSemanticDocumentValue(const SemanticDocument& document, bool includeUniversal) {
  Result<std::string> text = includeUniversal ? json::Marshal(static_cast<const SemanticDocumentWire&>(document))
                                              : plainSemanticDocumentJSON(document);
  if (!text.ok()) return text.error();
  SemanticDocument out;
  QM_TRY(json::Unmarshal(*text, static_cast<SemanticDocumentWire&>(out), json::DecodeMode::Lenient));
  return out;
}

// Leaving the AST out matters because the AST itself stores this digest; otherwise the value would
// depend on itself.
std::string semanticDocumentDigest(const SemanticDocument& document) {
  auto text = plainSemanticDocumentJSON(document);
  return Sha256Hex(text.ok() ? *text : std::string());
}

// For two long texts first differing at byte 200, Prefix is 200 and each excerpt covers bytes 120
// up to 360, or to the end of a shorter text. For "abc" and "ab", Prefix is 2 and the excerpts are
// the whole texts. Positions are bytes, so an excerpt may begin or end inside a multi-byte
// character.
TextDifference firstDifference(const std::string& a, const std::string& b) {
  TextDifference d;
  const std::size_t limit = std::min(a.size(), b.size());
  while (d.Prefix < limit && a[d.Prefix] == b[d.Prefix]) ++d.Prefix;
  // The sizes are unsigned, so subtracting 80 from a smaller prefix would wrap round to a huge
  // start.
  const std::size_t lo = d.Prefix > 80 ? d.Prefix - 80 : 0;
  auto excerpt = [&](const std::string& s) {
    const std::size_t hi = std::min(s.size(), d.Prefix + 160);
    return lo < hi ? s.substr(lo, hi - lo) : std::string();
  };
  d.Left = excerpt(a);
  d.Right = excerpt(b);
  return d;
}

Result<SemanticDocument> SemanticDocumentFromUniversalAST(std::shared_ptr<UniversalASTDocument> ast) {
  if (!ast) return Error::New("universal AST has no lossless SemanticDocument projection");
  // Runs before anything is read, as it may complete the AST in place; the reader and its index
  // must see the completed nodes.
  QM_TRY(validateUniversalASTDocument(ast.get()));
  if (ast->Projection != kCompatibilityProjection) {
    return Error::New("universal AST has no lossless SemanticDocument projection");
  }
  if (ast->Nodes.empty()) return Error::New("universal AST projection has no root");
  QM_TRY_ASSIGN(UniversalChildrenIndex children, universalChildrenByRole(*ast));
  UniversalTreeReader reader(*ast, children);
  SemanticDocument document;
  // The root is the node whose ID is 0, not simply the first in the list. Nodes that cannot be
  // reached from it leave no trace in the document.
  QM_TRY_ASSIGN(std::shared_ptr<SemanticStatement> root, reader.Statement(0));
  document.Root = std::move(*root);
  document.SchemaVersion = kSemanticDocumentSchemaVersion;
  document.Schema = std::string(kSemanticDocumentSchema);
  document.ContractSchema = ast->ContractSchema;
  document.Evaluation = ast->Evaluation;
  document.ValueModel = ast->ValueModel;
  document.IndexBase = ast->IndexBase;
  document.Types = ast->Types;
  document.Origin = ast->Origin;
  document.Metadata = ast->Metadata;
  document.Extensions = ast->Extensions;
  document.Contracts = ast->Contracts;
  document.Dialects = ast->Dialects;
  document.SemanticFeatures = ast->SemanticFeatures;
  document.TypeTable = ast->TypeTable;
  document.TypeGraph = ast->TypeGraph;
  document.TypeRelations = ast->TypeRelations;
  document.ContractTable = ast->ContractTable;
  document.ContractRefs = ast->ContractRefs;
  document.Evidence = ast->Evidence;
  // The JSON round trip separates the members copied above from those of the AST and brings them
  // into the form a parsed document has. The AST is attached only afterwards, since this copy
  // leaves it out.
  QM_TRY_ASSIGN(SemanticDocument copy, cloneSemanticDocumentValue(document, false));
  copy.UniversalAST = std::move(ast);
  return copy;
}

// Catches what the reader passes over: content of the AST that the document has no place for
// disappears on the way back and shows up as a byte difference.
Error validateExecutableUniversalProjection(const std::shared_ptr<UniversalASTDocument>& ast) {
  if (!ast || ast->Projection != kCompatibilityProjection) {
    return Error::New("universal AST payload has no executable compatibility projection");
  }
  QM_TRY_ASSIGN(SemanticDocument document, SemanticDocumentFromUniversalAST(ast));
  // The reading back attached the same AST; it is cleared so that the new projection starts from
  // the semantic members alone.
  document.UniversalAST = nullptr;
  QM_TRY_ASSIGN(UniversalASTDocument again, ProjectSemanticDocumentToUniversal(document));
  // The document does not receive Surface from the reader, so it is taken over from the given AST.
  // This comparison therefore says nothing about the surface itself.
  if (ast->Surface) again.Surface = std::make_shared<UniversalASTSurface>(*ast->Surface);
  QM_TRY_ASSIGN(std::string given, json::Marshal(*ast));
  QM_TRY_ASSIGN(std::string rebuilt, json::Marshal(again));
  if (given != rebuilt) {
    return Error::New("universal AST contains semantics not preserved by the temporary legacy backend adapter");
  }
  return Error();
}

// The byte comparison shows that the document holds what the AST says, and the closing
// re-projection shows that the AST holds nothing more. Both are needed for the pair to be
// interchangeable.
Error validateUniversalASTCompatibility(const SemanticDocument& document) {
  if (!document.UniversalAST) return Error::New("semantic compatibility document has no universal AST");
  QM_TRY_ASSIGN(SemanticDocument rebuilt, SemanticDocumentFromUniversalAST(document.UniversalAST));
  QM_TRY_ASSIGN(std::string given, plainSemanticDocumentJSON(document));
  QM_TRY_ASSIGN(std::string back, plainSemanticDocumentJSON(rebuilt));
  if (given != back) {
    TextDifference d = firstDifference(given, back);
    return Errorf("universal AST compatibility projection differs from SemanticDocument at byte %d: %s != %s",
                  static_cast<int64_t>(d.Prefix), d.Left, d.Right);
  }
  // Hashes the text already at hand, which is the same form semanticDocumentDigest uses, instead
  // of writing the document a second time.
  if (Sha256Hex(given) != document.UniversalAST->SemanticDocumentSHA256) {
    return Error::New("universal AST semantic document digest differs from compatibility document");
  }
  return validateExecutableUniversalProjection(document.UniversalAST);
}

// An attached AST is checked and never replaced, even when it disagrees with the document. Without
// one, a projection is made and attached; if projecting fails, the document stays without an AST.
Error reconcileUniversalAST(SemanticDocument& document) {
  if (document.UniversalAST) {
    QM_TRY(validateUniversalASTDocument(document.UniversalAST.get()));
    // Tested here, ahead of the compatibility check, so that the caller gets the message that
    // names the way out.
    if (document.UniversalAST->Projection != kCompatibilityProjection) {
      return Error::New(
          "SemanticDocument cannot carry a non-compatibility universal AST; serialize the canonical UAST directly");
    }
    return validateUniversalASTCompatibility(document);
  }
  QM_TRY_ASSIGN(UniversalASTDocument projected, ProjectSemanticDocumentToUniversal(document));
  document.UniversalAST = std::make_shared<UniversalASTDocument>(std::move(projected));
  return Error();
}

}  // namespace qm
