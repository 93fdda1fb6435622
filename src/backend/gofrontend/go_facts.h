// The facts of a lowered Go statement tree: one walk that counts what the
// tree holds and lists per-node facts, the raw universal AST the statement
// document projection makes of the tree, and the hand-off of the shared
// frontend facts to the canonical pipeline.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/frontend/frontend_facts.h"
#include "backend/model/document.h"
#include "backend/model/semantic_document.h"
#include "backend/uast/document.h"
#include "backend/uast/semantic_document.h"
#include "support/result.h"

namespace qm {

// Walk ids count walked statements and expressions from 0 in walk order;
// they are not document ids.
struct NativeGoSourceFact {
  int64_t WalkID = 0;
  SemanticSourceSpan Span;
};

struct NativeGoTypeFact {
  int64_t WalkID = 0;
  SemanticType Type;
};

struct NativeGoSymbolFact {
  int64_t WalkID = 0;
  std::string Name;
  std::string Kind;  // "declaration" or "reference"
};

struct NativeGoRelationFact {
  std::string Kind;
  int64_t From = 0;
  int64_t To = 0;
  std::string Role;
  int64_t Ordinal = 0;
  int64_t EvidenceRef = 0;
};

struct NativeGoEvidenceFact {
  int64_t NodeID = 0;
  std::string Kind;    // "return" or "control"
  std::string Detail;  // the return's name, or the control statement's kind
};

struct NativeGoNodeFact {
  int64_t WalkID = 0;
  std::string Kind;
  std::string Name;
  std::string Operator;  // a statement's assignment operator, an expression's operator
  std::string LiteralKind;
  std::string LiteralValue;
};

struct NativeGoSemanticFacts {
  FrontendSemanticFacts Frontend;  // filled by the assembly before the hand-off
  const SemanticStatement* Root = nullptr;
  int64_t Structure = 0;  // statements walked
  int64_t Fields = 0;     // expressions walked
  int64_t Sources = 0;    // walked nodes with a span
  int64_t Types = 0;      // walked nodes whose type has a name
  int64_t Symbols = 0;    // named statements, identifiers, function parameters
  int64_t Calls = 0;
  int64_t Control = 0;    // "if", "for", "while", "repeat" statements
  int64_t Data = 0;       // left and right operands present
  int64_t Evidence = 0;   // the sum of the eight counters above
  std::vector<NativeGoSourceFact> SourceFacts;
  std::vector<NativeGoTypeFact> TypeFacts;
  std::vector<NativeGoSymbolFact> SymbolFacts;
  std::vector<NativeGoRelationFact> BindingFacts;
  std::vector<NativeGoRelationFact> RelationFacts;
  std::vector<NativeGoEvidenceFact> EvidenceFacts;
  std::vector<NativeGoNodeFact> Nodes;
  std::shared_ptr<UniversalASTDocument> RawUAST;  // null when the projection failed
};

// The document a lowered Go tree is wrapped in: schema version 1, schema
// "zendro.semantic-program", "eager_left_to_right", "tagged_dynamic_binary64",
// index base 1, the default value contract, origin "go" / "main".
SemanticDocument nativeGoDocument(SemanticStatement root);

// Walks `root` once (pre-order, one counter for statements and expressions;
// a statement's expression and statement list are walked, its condition,
// sequence, patterns, then, else and body are not; an expression's left,
// right, value, argument values, parameter defaults and function body are)
// and projects the tree into the raw universal AST. The raw nodes keep the
// spans the projection gives them, each the span of the statement or
// expression it was projected from. Never fails: a failed projection leaves
// RawUAST null. `root` must outlive the result (Root points to it).
NativeGoSemanticFacts extractNativeGoSemanticFacts(const SemanticStatement& root);

// The canonical UAST of the facts' frontend part: "native Go facts have no
// shared frontend contract" when it holds no node, else the canonical
// pipeline's result, error included.
Result<UniversalASTDocument> buildNativeGoUniversalAST(const NativeGoSemanticFacts& facts);

}  // namespace qm
