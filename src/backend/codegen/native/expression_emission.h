// Expression emission: one node of a program's execution graph written as one
// expression of the generation's target, in the native form (plain target
// code; what has no native form is refused with a "DIRECT_NATIVE_UNAVAILABLE"
// error) or in the runtime form (calls into the compatibility runtime). Also
// the argument and aggregate writers, the declared name of a binding and the
// effect-free test that decides whether operands are bound to temporaries
// before a runtime call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "support/result.h"

namespace qm {

// How deeply statements and expressions may nest in one generation (every
// statement and expression writer that descends into a child counts one
// level in `targetGen::depth`). A deeper tree fails with "target text nesting
// deeper than %d levels at node %d".
inline constexpr int kMaxEmissionNesting = 1000;

// True when `err` (or a cause in its chain) is that bound's refusal.
bool IsEmissionNestingFailure(const Error& err);

// Counts one nesting level of `g` for the lifetime of the guard; `error()`
// is set (and the level not counted) when the bound is passed.
class EmissionDepthGuard {
 public:
  EmissionDepthGuard(targetGen& g, int64_t id);
  ~EmissionDepthGuard();
  EmissionDepthGuard(const EmissionDepthGuard&) = delete;
  EmissionDepthGuard& operator=(const EmissionDepthGuard&) = delete;
  const Error& error() const { return error_; }

 private:
  targetGen& g_;
  Error error_;
};

// Whole-graph facts that emission looks up per node, gathered once per
// graph: the declared name of every binding number, and the nodes that are
// operands of another node (children in a role other than "body", "else",
// "then", "cleanup", "handler" and "statement"). A binding's name comes from
// the first node in document order whose "binding.declares" relation names
// it, else from the first declaration-like node that carries it.
struct EmissionGraphIndex {
  const uastExecutionGraph* graph = nullptr;
  std::unordered_map<int64_t, std::string> declaredNames;
  std::unordered_map<int64_t, std::string> carriedNames;
  std::unordered_set<int64_t> operands;
  // Source name -> the assignments and declarations that bind it, anywhere
  // in the graph.
  std::unordered_map<std::string, int> bindingWrites;
  // Source names some identifier node reads, anywhere in the graph.
  std::unordered_set<std::string> readNames;

  // The declared name of a binding number, or empty.
  const std::string& bindingName(int64_t binding) const;
};

EmissionGraphIndex buildEmissionGraphIndex(const uastExecutionGraph& graph);

// The index of `graph`, built on first use and kept with the generation.
const EmissionGraphIndex& emissionIndexOf(targetGen& g, const uastExecutionGraph& graph);

// What makes the value of node `value` in an R program one that no other
// target holds: R's NULL (a form of it, or the value of a function ending
// with cat, a loop, an if without else, ...), or the value R's print gives.
struct RNullValue {
  std::string shown;     // "NULL", "c()", "the value of f, which ends with cat"
  bool printed = false;   // the value of print (its argument), not NULL
  bool constant = false;  // a form of NULL itself, not a function's value
};
std::optional<RNullValue> rNullValue(targetGen& g, const uastExecutionGraph& graph, int64_t value);

// Whether `statement` is the last statement of a program function (the
// one whose value the function gives).
bool rFunctionLastStatement(targetGen& g, const uastExecutionGraph& graph, int64_t statement);

// The refusal, on any target but R, of such a value given to `user` (a
// name bound, a function called, "return"); none for any other value.
Error refuseRNullValue(targetGen& g, const uastExecutionGraph& graph, std::string_view user, int64_t value);

// The text of the expression node `id` in the current form of `g`.
Result<std::string> uastExpression(targetGen& g, const uastExecutionGraph& graph, int64_t id);

// The texts of the node's "argument" children in stored order, the target's
// null literal for a missing one.
Result<std::vector<std::string>> uastArguments(targetGen& g, const uastExecutionGraph& graph, int64_t id);

// An aggregate or tuple node: its members in child order as the elements of
// a "list" dispatch. Fails as uastListForm does.
Result<std::string> uastAggregateExpression(targetGen& g, const uastExecutionGraph& graph, int64_t id);

// Nothing when node `id` is a list: an aggregate or a tuple whose members
// are all positional ("argument" or "element"). A map's keys, an object's fields or a
// comprehension's parts would become elements of a list, so they fail:
// "universal node %d of kind %q has no list form" for another kind,
// "universal node %d of kind %q has a member in role %q: no list form".
Error uastListForm(const uastExecutionGraph& graph, int64_t id);

// The declared name of a binding number: the first node (document order)
// whose "binding.declares" relation names the binding, else the first
// declaration-like node carrying it; empty when none does or without a graph.
std::string uastBindingDeclarationName(const uastExecutionGraph* graph, int64_t binding);

// True when evaluating the node can have no side effect (literals,
// identifiers, operators over such operands, calls of c, list and length).
bool uastEffectFree(const targetGen& g, const uastExecutionGraph& graph, int64_t id);

// Whether the node `id` is a vector in the native forms: a list literal, a
// c(...) call, a call of a program function that gives a vector, a sort or
// rev, a paste, paste0, toupper or tolower given a vector (and no
// collapse), or a name bound to one of them (or typed as a slice, an array
// or a list). Any other value counts as a single value.
bool uastVectorValued(const targetGen& g, const uastExecutionGraph& graph, int64_t id);

// Whether the function node `functionID` gives a vector: one of its returns
// gives a list literal, a c(...) call or a name its body binds to one.
bool uastFunctionGivesVector(const uastExecutionGraph& graph, int64_t functionID);

// The native number Inf (`infinity`) or NaN of `target`; empty for an
// unknown target.
std::string nativeSpecialNumber(std::string_view target, bool infinity);

// The target's spellings of a missing number and of positive infinity.
std::string targetNaNLiteral(std::string_view target);
std::string targetInfLiteral(std::string_view target);

}  // namespace qm
