/*
 * Walks a statement tree depth first with an explicit stack of pending steps, and supplies the
 * visitor logic that takes source spans out of a tree or puts them back. Entering a node pushes
 * its leave step first and its children above it, so the leave step surfaces once the whole
 * subtree is done. An error from the visitor ends the loop at once. Restoring needs the map that
 * an earlier stripping filled.
 */
#include "backend/semantic/semantic_walk.h"

#include <algorithm>
#include <vector>

#include "support/format.h"

namespace qm {

namespace {

// One pending action. The node is a raw pointer into the tree whose type follows from the kind, so
// a list must not be resized while steps point into it.
struct Step {
  enum class Kind : uint8_t { EnterStatement, LeaveStatement, EnterExpression, LeaveExpression, Parameter };
  Kind kind;
  void* node;
};

class Walker {
 public:
  // Asks for the parameter hook once, so the visitor must not be null.
  explicit Walker(SemanticVisitor* visitor) : visitor_(visitor), parameters_(visitor->ParameterVisitor()) {}

  Error Run(SemanticStatement* root) {
    statement(root);
    std::vector<Step> children;
    while (!stack_.empty()) {
      const Step step = stack_.back();
      stack_.pop_back();
      switch (step.kind) {
        case Step::Kind::EnterStatement: {
          auto* s = static_cast<SemanticStatement*>(step.node);
          // Child pointers are read only after this call, so a child the visitor replaces here is
          // the one walked.
          QM_TRY(visitor_->EnterStatement(*s));
          stack_.push_back({Step::Kind::LeaveStatement, s});
          // Children are gathered in visiting order and pushed last-first.
          mark_ = stack_.size();
          expression(s->Expression.get());
          expression(s->Condition.get());
          expression(s->Sequence.get());
          statement(s->Then.get());
          statement(s->Else.get());
          statement(s->Body.get());
          for (SemanticStatement& child : s->Statements) statement(&child);
          // Children pushed as expression, condition become condition, expression above the leave
          // step, so the expression pops first.
          reverseFromMark();
          break;
        }
        case Step::Kind::EnterExpression: {
          auto* e = static_cast<SemanticExpression*>(step.node);
          QM_TRY(visitor_->EnterExpression(*e));
          stack_.push_back({Step::Kind::LeaveExpression, e});
          mark_ = stack_.size();
          expression(e->Left.get());
          expression(e->Right.get());
          expression(e->Value.get());
          for (SemanticArgument& argument : e->Arguments) expression(argument.Value.get());
          if (e->Function) {
            for (SemanticParameter& parameter : e->Function->Parameters) {
              // Pushed before the default, so that after the reversal the hook runs first.
              if (parameters_ != nullptr) stack_.push_back({Step::Kind::Parameter, &parameter});
              expression(parameter.Default.get());
            }
            statement(e->Function->Body.get());
          }
          reverseFromMark();
          break;
        }
        case Step::Kind::Parameter:
          QM_TRY(parameters_->EnterParameter(*static_cast<SemanticParameter*>(step.node)));
          break;
        case Step::Kind::LeaveStatement:
          QM_TRY(visitor_->LeaveStatement(*static_cast<SemanticStatement*>(step.node)));
          break;
        case Step::Kind::LeaveExpression:
          QM_TRY(visitor_->LeaveExpression(*static_cast<SemanticExpression*>(step.node)));
          break;
      }
    }
    return {};
  }

 private:
  void statement(SemanticStatement* s) {
    if (s != nullptr) stack_.push_back({Step::Kind::EnterStatement, s});
  }
  void expression(SemanticExpression* e) {
    if (e != nullptr) stack_.push_back({Step::Kind::EnterExpression, e});
  }
  void reverseFromMark() {
    std::reverse(stack_.begin() + static_cast<std::ptrdiff_t>(mark_), stack_.end());
  }

  SemanticVisitor* visitor_;
  SemanticParameterVisitor* parameters_;
  std::vector<Step> stack_;
  // Stack index of the first child of the node being entered; steps below it keep their order.
  std::size_t mark_ = 0;
};

}  // namespace

Error WalkSemanticStatement(SemanticStatement* root, SemanticVisitor* visitor) {
  if (root == nullptr || visitor == nullptr) return {};
  return Walker(visitor).Run(root);
}

Error WalkSemanticDocument(SemanticDocumentWire* document, SemanticVisitor* visitor) {
  if (document == nullptr) return {};
  return WalkSemanticStatement(&document->Root, visitor);
}

Error sourceSpanVisitor::visit(int64_t id, std::shared_ptr<SemanticSourceSpan>& span) {
  if (restore_) {
    auto it = spans_.find(id);
    // A fresh copy leaves the map entry intact, so nodes do not share a span with it.
    if (it != spans_.end()) span = std::make_shared<SemanticSourceSpan>(it->second);
    return {};
  }
  if (!span) return {};
  if (!span->Valid()) return Errorf("node %d: invalid source span", id);
  // Restoring looks spans up by id alone, so two nodes with one id could not get different spans
  // back.
  if (spans_.count(id) != 0) return Errorf("duplicate source node ID %d", id);
  spans_.emplace(id, *span);
  span.reset();
  return {};
}

}  // namespace qm
