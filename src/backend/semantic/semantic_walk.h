// The document walk: one depth-first visit of the statement tree of a
// semantic document that calls a visitor on entering and leaving every
// statement and expression, and the source-span visitor that strips the
// spans out of a tree into a map and puts them back.
//
// Order. A statement: enter; its expression, condition and sequence; its
// then, else and body statements; each of its statements; leave (patterns
// are not visited). An expression: enter; left, right, value; the value of
// each argument; for a function, each parameter (the parameter hook, then
// its default) and then the body; leave. Absent nodes are skipped. The walk
// keeps its own stack, so any depth is walked without recursion.
#pragma once

#include <cstdint>
#include <map>

#include "backend/model/document.h"
#include "backend/model/semantic_document.h"
#include "support/error.h"

namespace qm {

// Called for every parameter of every function, just before its default.
class SemanticParameterVisitor {
 public:
  virtual ~SemanticParameterVisitor() = default;
  virtual Error EnterParameter(SemanticParameter& parameter) = 0;
};

// A visitor may change the node it is given in place, but must not add or
// remove elements of a list that is being walked.
class SemanticVisitor {
 public:
  virtual ~SemanticVisitor() = default;
  virtual Error EnterExpression(SemanticExpression& expression) = 0;
  virtual Error EnterStatement(SemanticStatement& statement) = 0;
  virtual Error LeaveExpression(SemanticExpression& expression) = 0;
  virtual Error LeaveStatement(SemanticStatement& statement) = 0;
  // The parameter hook of a visitor that offers one; null otherwise.
  virtual SemanticParameterVisitor* ParameterVisitor() { return nullptr; }
};

// Walks the document's root statement. The first error a visitor call
// returns ends the walk at once (nodes still open are not left) and is
// returned unchanged. A null document or visitor visits nothing.
Error WalkSemanticDocument(SemanticDocumentWire* document, SemanticVisitor* visitor);

// The same walk from any statement.
Error WalkSemanticStatement(SemanticStatement* root, SemanticVisitor* visitor);

// Strips source spans out of a tree into `spans` (restore off), or puts the
// spans of `spans` back (restore on), keyed by node id.
//
// Stripping: a node without a span is left alone; an invalid span fails with
// "node %d: invalid source span" and a second span for one id with
// "duplicate source node ID %d" (the node keeps its span either way);
// otherwise the span moves into the map. Nodes stripped before a failure
// have already lost their spans.
//
// Restoring: a node whose id has a span in the map gets a fresh copy of it,
// replacing its own; other nodes are left unchanged. Never fails and never
// changes the map.
class sourceSpanVisitor final : public SemanticVisitor {
 public:
  sourceSpanVisitor(std::map<int64_t, SemanticSourceSpan>& spans, bool restore) : spans_(spans), restore_(restore) {}

  Error EnterExpression(SemanticExpression& expression) override {
    return visit(expression.ID, expression.Source);
  }
  Error EnterStatement(SemanticStatement& statement) override { return visit(statement.ID, statement.Source); }
  Error LeaveExpression(SemanticExpression&) override { return {}; }
  Error LeaveStatement(SemanticStatement&) override { return {}; }

 private:
  Error visit(int64_t id, std::shared_ptr<SemanticSourceSpan>& span);

  std::map<int64_t, SemanticSourceSpan>& spans_;
  bool restore_;
};

}  // namespace qm
