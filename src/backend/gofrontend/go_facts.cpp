/*
 * Gathers counts and per-node facts from a lowered statement tree, wraps such a tree in a
 * document, and passes frontend facts on. extractNativeGoSemanticFacts runs FactsWalk, which fills
 * the result through a reference, then projects a copy of the tree wrapped by nativeGoDocument.
 * buildNativeGoUniversalAST reads only the Frontend part, which the extraction does not fill, so
 * that part has to be set between the two calls.
 */
#include "backend/gofrontend/go_facts.h"

#include <utility>
#include <variant>

#include "backend/frontend/canonical_pipeline.h"
#include "backend/semantic/new_program.h"
#include "backend/uast/semantic_document.h"
#include "backend/uast/semantic_projection.h"

namespace qm {

namespace {

bool isControlKind(const std::string& kind) {
  return kind == "if" || kind == "for" || kind == "while" || kind == "repeat";
}

// One walk with its own stack: a tree of any depth is walked without
// recursion.
class FactsWalk {
 public:
  explicit FactsWalk(NativeGoSemanticFacts& facts) : facts_(facts) {}

  void Run(const SemanticStatement& root) {
    stack_.emplace_back(&root);
    while (!stack_.empty()) {
      // Copied out before the pop, since the pop destroys the top element and the handlers push
      // onto the same stack.
      Item item = stack_.back();
      stack_.pop_back();
      if (auto* const* s = std::get_if<const SemanticStatement*>(&item)) {
        statement(**s);
      } else {
        expression(*std::get<const SemanticExpression*>(item));
      }
    }
    // Summed once the counters are final. For `return a + b` held as one node with Left and Right,
    // without spans or types, Structure 1, Fields 3, Symbols 2 and Data 2 give 8. EvidenceFacts is
    // separate and holds one entry here.
    facts_.Evidence = facts_.Structure + facts_.Fields + facts_.Sources + facts_.Types + facts_.Symbols +
                      facts_.Calls + facts_.Control + facts_.Data;
  }

 private:
  using Item = std::variant<const SemanticStatement*, const SemanticExpression*>;

  void statement(const SemanticStatement& s) {
    // Taken when the node is popped, so a parent's id is lower than those of its descendants, and
    // statements and expressions share the numbering.
    const int64_t id = next_++;
    facts_.Nodes.push_back(NativeGoNodeFact{id, s.Kind, s.Name, s.AssignOp, "", ""});
    ++facts_.Structure;
    common(id, s.Source, s.Type);
    if (!s.Name.empty()) {
      ++facts_.Symbols;
      facts_.SymbolFacts.push_back(NativeGoSymbolFact{id, s.Name, "declaration"});
      // Both ends carry the same id: the relation marks the node itself and is not resolved to
      // another.
      facts_.BindingFacts.push_back(NativeGoRelationFact{"symbol.declaration", id, id, "", 0, 0});
    }
    if (s.Kind == "return") {
      facts_.RelationFacts.push_back(NativeGoRelationFact{"control.return", id, id, "", 0, 0});
      facts_.EvidenceFacts.push_back(NativeGoEvidenceFact{id, "return", s.Name});
    }
    if (isControlKind(s.Kind)) {
      ++facts_.Control;
      facts_.EvidenceFacts.push_back(NativeGoEvidenceFact{id, "control", s.Kind});
    }
    // Pushed in reverse so that the expression comes first, then the
    // statements in order.
    for (auto it = s.Statements.rbegin(); it != s.Statements.rend(); ++it) stack_.emplace_back(&*it);
    if (s.Expression) stack_.emplace_back(s.Expression.get());
  }

  void expression(const SemanticExpression& e) {
    const int64_t id = next_++;
    facts_.Nodes.push_back(NativeGoNodeFact{id, e.Kind, e.Name, e.Operator, e.LiteralKind, e.Text});
    ++facts_.Fields;
    common(id, e.Source, e.Type);
    if (e.Kind == "identifier") {
      ++facts_.Symbols;
      facts_.SymbolFacts.push_back(NativeGoSymbolFact{id, e.Name, "reference"});
      facts_.BindingFacts.push_back(NativeGoRelationFact{"symbol.reference", id, id, "", 0, 0});
    }
    if (e.Kind == "call") {
      ++facts_.Calls;
      facts_.RelationFacts.push_back(NativeGoRelationFact{"call.calls", id, id, "", 0, 0});
    }
    if (e.Left) ++facts_.Data;
    if (e.Right) ++facts_.Data;
    // Reverse of the walk order: left, right, value, argument values, each
    // parameter's default, the function body.
    if (e.Kind == "function" && e.Function) {
      const SemanticFunction& f = *e.Function;
      // Pushed before the node's other children, so the body is numbered after the parameter
      // defaults and the arguments.
      if (f.Body) stack_.emplace_back(f.Body.get());
      for (auto it = f.Parameters.rbegin(); it != f.Parameters.rend(); ++it) {
        if (it->Default) stack_.emplace_back(it->Default.get());
      }
      // Parameters raise the counter without getting an id or a SymbolFacts entry, so Symbols can
      // exceed the size of that list.
      facts_.Symbols += static_cast<int64_t>(f.Parameters.size());
    }
    for (auto it = e.Arguments.rbegin(); it != e.Arguments.rend(); ++it) {
      if (it->Value) stack_.emplace_back(it->Value.get());
    }
    if (e.Value) stack_.emplace_back(e.Value.get());
    if (e.Right) stack_.emplace_back(e.Right.get());
    if (e.Left) stack_.emplace_back(e.Left.get());
  }

  // Shared by both handlers. A missing span or an unnamed type adds neither count nor entry, so
  // Sources and Types match the sizes of their lists.
  void common(int64_t id, const std::shared_ptr<SemanticSourceSpan>& span, const SemanticType& type) {
    if (span) {
      ++facts_.Sources;
      facts_.SourceFacts.push_back(NativeGoSourceFact{id, *span});
    }
    if (!type.Name.empty()) {
      ++facts_.Types;
      facts_.TypeFacts.push_back(NativeGoTypeFact{id, type});
    }
  }

  NativeGoSemanticFacts& facts_;
  std::vector<Item> stack_;
  int64_t next_ = 0;
};

}  // namespace

SemanticDocument nativeGoDocument(SemanticStatement root) {
  // Built on the first call and copied into each document afterwards; only the Types of the
  // temporary program are kept.
  static const SemanticTypeContract contract = NewSemanticProgram(nullptr, "eager_left_to_right")->Types;
  SemanticDocument document;
  document.SchemaVersion = kSemanticDocumentSchemaVersion;
  document.Schema = kSemanticDocumentSchema;
  document.Evaluation = "eager_left_to_right";
  document.ValueModel = "tagged_dynamic_binary64";
  document.IndexBase = 1;
  document.Types = contract;
  document.Origin.SourceLanguage = "go";
  document.Origin.EntryPoint = "main";
  document.Root = std::move(root);
  return document;
}

NativeGoSemanticFacts extractNativeGoSemanticFacts(const SemanticStatement& root) {
  NativeGoSemanticFacts facts;
  // Points at the caller's tree, not at the copy that the projection below receives.
  facts.Root = &root;
  FactsWalk(facts).Run(root);
  // The projection numbers every statement, expression and parameter in its
  // own pre-order and gives each node the span of what it was projected
  // from; the walk above skips conditions, branches and parameters, so its
  // source facts do not line up with the projection's nodes. The raw nodes
  // keep the projection's spans.
  auto projected = ProjectSemanticDocumentToUniversal(nativeGoDocument(root));
  // The projection's error is dropped here; a caller learns of it only from the null pointer.
  if (projected.ok()) facts.RawUAST = std::make_shared<UniversalASTDocument>(std::move(*projected));
  return facts;
}

Result<UniversalASTDocument> buildNativeGoUniversalAST(const NativeGoSemanticFacts& facts) {
  if (facts.Frontend.Nodes.empty()) return Error::New("native Go facts have no shared frontend contract");
  return BuildCanonicalUniversalASTFromFrontendFacts(facts.Frontend);
}

}  // namespace qm
