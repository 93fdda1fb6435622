/*
 * Turns top-level deferred calls into explicit statements at the returns and at the end of a body.
 * materializeFunctionCleanup first splits the statements into those it keeps and the cleanup
 * copies, in written order. CleanupRewriter then replaces the returns found in the kept ones, and
 * the cleanups are appended last. With defers A then B and `return x`, the return becomes: store
 * x, B, A, return the stored value.
 */
#include "backend/gofrontend/go_cleanup.h"

#include <string>
#include <utility>
#include <vector>

#include "backend/gofrontend/go_shapes.h"

namespace qm {

namespace {

bool isDeferred(const SemanticStatement& s) {
  return s.Kind == "expression" && goAttributeTrue(s.Attributes, "go_defer");
}

SemanticStatement asCleanup(const SemanticStatement& deferred) {
  SemanticStatement cleanup = goCloneStatement(deferred);
  // With the mark gone, isDeferred no longer matches the copy, so it reads as an ordinary
  // expression statement.
  cleanup.Attributes.erase("go_defer");
  cleanup.Attributes["cleanup_contract"] = json::Value::String("function_lifo_exit");
  return cleanup;
}

class CleanupRewriter {
 public:
  explicit CleanupRewriter(std::vector<SemanticStatement> cleanups) : cleanups_(std::move(cleanups)) {}

  SemanticStatement rewrite(SemanticStatement s) const {
    if (s.Kind == "if") {
      // The branch is copied into a new node, so other holders of the shared pointer keep the
      // unrewritten one.
      if (s.Then) s.Then = std::make_shared<SemanticStatement>(rewrite(*s.Then));
      if (s.Else) s.Else = std::make_shared<SemanticStatement>(rewrite(*s.Else));
    } else if (s.Kind == "for" || s.Kind == "while" || s.Kind == "repeat") {
      if (s.Body) s.Body = std::make_shared<SemanticStatement>(rewrite(*s.Body));
    } else if (s.Kind == "block" || s.Kind == "switch") {
      // Returns inside a switch are reached through here: its cases sit in Statements and the next
      // branch opens their bodies.
      for (SemanticStatement& inner : s.Statements) inner = rewrite(std::move(inner));
    } else if (s.Kind == "switch_case" || s.Kind == "switch_default" || s.Kind == "select_case" ||
               s.Kind == "select_default") {
      if (s.Body) s.Body = std::make_shared<SemanticStatement>(rewrite(*s.Body));
    } else if (s.Kind == "return") {
      return rewriteReturn(std::move(s));
    }
    return s;
  }

 private:
  SemanticStatement rewriteReturn(SemanticStatement ret) const {
    std::vector<SemanticStatement> statements;
    if (ret.Expression) {
      // The count is fixed per body, so its returns share one name: `__defer_result_2` with two
      // cleanups. A bare return skips the store.
      const std::string temp = "__defer_result_" + std::to_string(cleanups_.size());
      SemanticStatement store = goAssign(temp, ret.Expression, ret.Source);
      store.Attributes["synthetic"] = json::Value::Bool(true);
      store.Attributes["evaluate_once"] = json::Value::Bool(true);
      statements.push_back(std::move(store));
      ret.Expression = goIdentifier(temp, ret.Source);
    }
    // Cloned per return, so that exits do not share one cleanup statement.
    for (auto it = cleanups_.rbegin(); it != cleanups_.rend(); ++it) statements.push_back(goCloneStatement(*it));
    SpanRef span = ret.Source;
    statements.push_back(std::move(ret));
    return goTransparentBlock(std::move(statements), span);
  }

  std::vector<SemanticStatement> cleanups_;
};

}  // namespace

SemanticStatement materializeFunctionCleanup(SemanticStatement body) {
  if (body.Kind != "block" || body.Statements.empty()) return body;
  std::vector<SemanticStatement> kept;
  std::vector<SemanticStatement> cleanups;
  for (SemanticStatement& s : body.Statements) {
    if (isDeferred(s)) {
      cleanups.push_back(asCleanup(s));
      continue;
    }
    // A deferred call whose operands are stored first: the stores stay where
    // the defer was written, the call becomes the cleanup.
    if (goIsTransparentBlock(s) && !s.Statements.empty() && isDeferred(s.Statements.back())) {
      // The copy has to be taken before pop_back destroys the call.
      cleanups.push_back(asCleanup(s.Statements.back()));
      s.Statements.pop_back();
      kept.push_back(std::move(s));
      continue;
    }
    kept.push_back(std::move(s));
  }
  if (cleanups.empty()) {
    // Nothing moved: the statements were only taken apart, put them back.
    body.Statements = std::move(kept);
    return body;
  }
  // The rewriter gets its own copy of the list, because this one is still needed for the end of
  // the body.
  CleanupRewriter rewriter(cleanups);
  body.Statements.clear();
  for (SemanticStatement& s : kept) body.Statements.push_back(rewriter.rewrite(std::move(s)));
  for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it) body.Statements.push_back(*it);
  body.Attributes["cleanup_contract"] = json::Value::String("function_lifo_exit");
  body.Attributes["cleanup_count"] = json::Value::Int(static_cast<int64_t>(cleanups.size()));
  return body;
}

}  // namespace qm
