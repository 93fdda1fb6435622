/*
 * Walks an execution graph read-only and refuses it at the first broken contract. The three checks
 * share no state and can run in any order; each reads decoded nodes and passes over ids that have
 * none. Signatures are tried out by binding a made-up call to each exact function, while call
 * records go to a replaceable check. The typed requirements rest on IntegerScan, which must finish
 * its walk before its answers are used.
 */
#include "backend/exec/direct_checks.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "backend/semantic/call_resolution.h"
#include "backend/semantic/signature.h"
#include "backend/semantic/typed_operation.h"
#include "support/format.h"

namespace qm {

namespace {

// Sorts a copy, so the graph keeps its document order. With ids 7, 2, 5 the callers visit 2, 5, 7,
// and the first error reported belongs to the smallest failing id.
std::vector<int64_t> ascendingIds(const uastExecutionGraph& g) {
  std::vector<int64_t> ids = g.order;
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The single child in `role`; a failed look-up counts as none.
std::optional<int64_t> single(const uastExecutionGraph& g, int64_t id, std::string_view role) {
  auto child = g.one(id, role, false);
  return child.ok() ? *child : std::nullopt;
}

// An assignment's value: its "expression" child, else its "value" child.
std::optional<int64_t> assignedValue(const uastExecutionGraph& g, int64_t id) {
  std::optional<int64_t> value = single(g, id, "expression");
  return value ? value : single(g, id, "value");
}

// Which names and function results hold integers, learned in one pre-order
// walk of the whole tree.
class IntegerScan {
 public:
  explicit IntegerScan(const uastExecutionGraph& g) : g_(g) {}

  // Each stack entry pairs a node with the name of the function around it. For f assigned a
  // function that returns an integer operation, the subtree carries "f", so the return marks
  // results_["f"] and a call of f visited later counts as an integer.
  void Run() {
    std::vector<std::pair<int64_t, std::string>> stack{{g_.root, std::string()}};
    while (!stack.empty()) {
      auto [id, function] = std::move(stack.back());
      stack.pop_back();
      const universalDecodedCommon* c = g_.decoded(id);
      // A node that does not decode drops its whole subtree from the walk, since its children are
      // never pushed.
      if (c == nullptr) continue;
      std::string inner = function;
      if (c->Kind == "assign") {
        if (std::optional<int64_t> value = assignedValue(g_, id)) {
          // An assignment only sets the mark and never clears it. Being pre-order, the walk knows
          // a name here only from nodes visited earlier.
          if (IsInteger(*value)) bindings_[c->Name] = true;
          if (g_.kindOf(*value) == "function") inner = c->Name;
        }
      } else if (c->Kind == "parameter" && c->Operation.ParameterPassing == "value") {
        // Unlike an assignment this writes false as well, so a value parameter without an exact
        // integer type overrides a mark left by an earlier binding of the same name.
        bindings_[c->Name] = uastExactIntegerParameterType(c->Type).has_value();
      } else if (c->Kind == "return") {
        std::optional<int64_t> value = single(g_, id, "expression");
        if (value && IsInteger(*value)) results_[function] = true;
      }
      auto children = g_.children.find(id);
      if (children == g_.children.end()) continue;
      // Pushed in reverse so that roles (byte order) and children (ordinal
      // order) are visited first to last.
      for (auto role = children->second.rbegin(); role != children->second.rend(); ++role) {
        for (auto child = role->second.rbegin(); child != role->second.rend(); ++child) {
          stack.emplace_back(child->ID, inner);
        }
      }
    }
  }

  bool IsInteger(int64_t id) const {
    const universalDecodedCommon* c = g_.decoded(id);
    if (c == nullptr) return false;
    // A typed operation settles the answer by its result type alone; the names below matter only
    // for nodes without one.
    if (c->Operation.Typed) return resultType(*c->Operation.Typed).Kind == "integer";
    if (c->Kind == "identifier") return flag(bindings_, c->Name);
    if (c->Kind == "call") {
      std::optional<int64_t> value = single(g_, id, "value");
      // Only a call through a plain name can be looked up; a computed callee counts as not an
      // integer.
      if (!value || g_.kindOf(*value) != "identifier") return false;
      return flag(results_, g_.decoded(*value)->Name);
    }
    return false;
  }

 private:
  // Looks up without inserting, so an unknown name reads as false and the tables stay unchanged.
  static bool flag(const std::map<std::string, bool>& table, const std::string& name) {
    auto it = table.find(name);
    return it != table.end() && it->second;
  }
  const uastExecutionGraph& g_;
  std::map<std::string, bool> bindings_;
  std::map<std::string, bool> results_;
};

}  // namespace

std::optional<SemanticType> uastExactIntegerParameterType(const SemanticType& type) {
  // Missing signedness is refused rather than given a default: 32 bits with no sign yields none,
  // as does a signed 24-bit type.
  if (type.Kind != "integer" || !type.Signed.has_value()) return std::nullopt;
  if (type.Bits != 8 && type.Bits != 16 && type.Bits != 32 && type.Bits != 64) return std::nullopt;
  SemanticType exact;
  exact.Kind = "integer";
  exact.Bits = type.Bits;
  exact.Signed = type.Signed;
  exact.TypeOrigin = "explicit";
  return exact;
}

// An exact function is checked against a call built from its own parameters, one argument for each
// non-variadic one, so no real call site is needed. Without a binding, a default-evaluation
// setting is itself an error.
Result<bool> validateDirectSignatureContracts(const uastExecutionGraph& g) {
  bool exact = false;
  for (int64_t id : ascendingIds(g)) {
    const universalDecodedCommon* c = g.decoded(id);
    if (c == nullptr || c->Kind != "function") continue;
    const std::string& binding = c->Operation.FunctionBinding;
    const std::string& defaults = c->Operation.DefaultEvaluation;
    if (binding.empty()) {
      if (!defaults.empty()) return Error::New("default evaluation requires an explicit function binding contract");
      continue;
    }
    if (binding != "exact_v1") {
      if (!defaults.empty()) return Error::New("unsupported function binding/default contract");
      continue;
    }
    if (defaults != "definition" && defaults != "call") {
      return Error::New("unsupported function binding/default contract");
    }
    std::vector<SignatureParameter> parameters;
    std::vector<SignatureArgument> arguments;
    for (const universalChild& child : g.many(id, "parameter")) {
      const universalDecodedCommon* p = g.decoded(child.ID);
      if (p == nullptr) continue;
      const std::string& mode = p->Operation.ParameterMode;
      parameters.push_back({p->Name, mode, !g.many(child.ID, "default").empty()});
      if (mode == "keyword_only") {
        // Keyword-only parameters must be passed by name and the others by position: a
        // positional-only a and a keyword-only k give the arguments "" and "k".
        arguments.push_back({p->Name, false});
      } else if (mode == "positional_only" || mode == "positional_or_keyword") {
        arguments.push_back({"", false});
      } else if ((mode == "variadic_positional" || mode == "variadic_keyword") &&
                 p->Operation.ParameterPassing == "value") {
        return Error::New("typed variadic parameters require aggregate element semantics");
      }
    }
    auto bound = BindSignature(parameters, arguments);
    if (!bound.ok()) return bound.error();
    exact = true;
  }
  // Looked at only after every function has passed, so a binding error is reported before an
  // evaluation-order one.
  if (exact && g.document->Evaluation != "eager_left_to_right") {
    return Error::New("exact signatures currently require explicit eager evaluation");
  }
  return exact;
}

Result<bool> validateDirectCallResolutions(const uastExecutionGraph& g, const CallResolutionCheck& check) {
  bool exact = false;
  for (int64_t id : g.order) {
    const universalDecodedCommon* c = g.decoded(id);
    if (c == nullptr || !c->Operation.CallResolution) continue;
    if (c->Kind != "call") return Error::New("call resolution attached to non-call expression");
    const int64_t arguments = static_cast<int64_t>(g.many(id, "argument").size());
    // The record is checked against the arguments present at the call, and the first refusal ends
    // the walk with that error.
    QM_TRY(check(*c->Operation.CallResolution, arguments));
    exact = true;
  }
  return exact;
}

Result<bool> validateDirectCallResolutions(const uastExecutionGraph& g) {
  return validateDirectCallResolutions(g, validateCallResolution);
}

Result<std::vector<std::string>> directTypedRequirements(const uastExecutionGraph& g) {
  IntegerScan scan(g);
  scan.Run();
  std::vector<std::string> required;
  for (int64_t id : ascendingIds(g)) {
    const universalDecodedCommon* c = g.decoded(id);
    if (c == nullptr) continue;
    if (c->Kind == "parameter" && c->Operation.ParameterPassing == "value") {
      std::optional<SemanticType> exact = uastExactIntegerParameterType(c->Type);
      if (!exact) continue;
      SemanticOperation value;
      // A parameter has no operation of its own, so a one-operand "integer.value" stands in for it
      // and goes through the same validation as the typed operations.
      value.Name = "integer.value";
      value.Type = *exact;
      QM_TRY(validate(value, 1));
      required.push_back("integer.value");
    }
    if (c->Kind == "if" || c->Kind == "while" || c->Kind == "for") {
      std::optional<int64_t> test = single(g, id, c->Kind == "for" ? "sequence" : "condition");
      if (test && scan.IsInteger(*test)) continue;
    }
    if (c->Kind == "binary") {
      // The operands are counted from the relations, not from child roles, and a failed look-up is
      // returned as it is.
      QM_TRY_ASSIGN(std::vector<int64_t> operands, g.relationNodes(id, "data.operand"));
      if (operands.size() != 2) return Error::New("binary operation lacks two data.operand relations");
    }
    if (c->Operation.Typed) {
      const std::vector<universalChild>& arguments = g.many(id, "argument");
      QM_TRY(validate(*c->Operation.Typed, static_cast<int64_t>(arguments.size())));
      // Repeats are kept: two typed operations of the same name add it twice, so the result is a
      // list of uses and not a set.
      required.push_back(c->Operation.Typed->Name);
      for (const universalChild& argument : arguments) {
        // An argument flagged as missing still counts in the size validated above, so a correct
        // count does not prove that every operand is there.
        if (argument.Meta.Missing) return Error::New("missing operation operand");
      }
    }
  }
  return required;
}

}  // namespace qm
