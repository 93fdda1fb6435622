/*
 * Matches the arguments of a call to the parameters of a signature, and tests the signatures in a
 * semantic document by the same matching. BindSignature checks the parameter list, then places the
 * arguments in a parameter-by-argument matrix, and last counts its rows to find doubled, missing
 * and defaulted parameters. validateSignatureContracts walks the document and hands its
 * expressions to one visitor, which makes up a call for an exact function and runs it through
 * BindSignature for the error alone. The visitor's exact flag outlasts the single nodes, so the
 * evaluation order can be judged after the walk.
 */
#include "backend/semantic/signature.h"

#include <cstdint>
#include <set>
#include <string_view>

#include "support/format.h"

namespace qm {

namespace {

// The values rise in the order the modes must take in a signature, because BindSignature compares
// ranks with a plain less-than.
constexpr int kPositionalOnly = 0;
constexpr int kPositionalOrKeyword = 1;
constexpr int kVariadicPositional = 2;
constexpr int kKeywordOnly = 3;
constexpr int kVariadicKeyword = 4;

}  // namespace

int SignatureModeRank(std::string_view mode) {
  if (mode == "positional_only") return kPositionalOnly;
  if (mode == "positional_or_keyword") return kPositionalOrKeyword;
  if (mode == "variadic_positional") return kVariadicPositional;
  if (mode == "keyword_only") return kKeywordOnly;
  if (mode == "variadic_keyword") return kVariadicKeyword;
  return -1;
}

Result<SignatureBinding> BindSignature(const std::vector<SignatureParameter>& parameters,
                                       const std::vector<SignatureArgument>& arguments) {
  // The signature, parameter by parameter.
  std::vector<int> ranks(parameters.size());
  std::vector<size_t> positional;
  std::set<std::string_view> names;
  int64_t variadicPositional = -1;
  int64_t variadicKeyword = -1;
  int previousRank = -1;
  bool defaultSeen = false;
  for (size_t i = 0; i < parameters.size(); ++i) {
    const SignatureParameter& p = parameters[i];
    const int rank = SignatureModeRank(p.Passing);
    if (rank < 0 || p.Name.empty()) return Errorf("invalid signature parameter %d", i);
    if (!names.insert(p.Name).second) return Errorf("duplicate parameter %q", p.Name);
    // Equal ranks pass, so several parameters may share a mode; a second variadic one is caught
    // below by the index already set.
    if (rank < previousRank) return Errorf("parameter %q has invalid mode order", p.Name);
    previousRank = rank;
    ranks[i] = rank;
    if (rank == kVariadicPositional) {
      if (variadicPositional >= 0 || p.HasDefault) {
        return Error::New("invalid variadic positional parameter");
      }
      variadicPositional = static_cast<int64_t>(i);
    } else if (rank == kVariadicKeyword) {
      if (variadicKeyword >= 0 || p.HasDefault) {
        return Error::New("invalid variadic keyword parameter");
      }
      variadicKeyword = static_cast<int64_t>(i);
    } else if (rank == kPositionalOnly || rank == kPositionalOrKeyword) {
      // The rule on defaults holds among the positional modes, whose slots fill from the left. A
      // keyword-only parameter does not come through here, so a required one may follow a default.
      if (p.HasDefault) {
        defaultSeen = true;
      } else if (defaultSeen) {
        return Error::New("required positional parameter after default");
      }
      positional.push_back(i);
    }
  }

  // The arguments, in order.
  SignatureBinding binding;
  binding.ParameterArguments = matrixir::NewSparseMatrix(static_cast<int64_t>(parameters.size()),
                                                         static_cast<int64_t>(arguments.size()));
  std::set<std::string_view> keywords;
  size_t nextPositional = 0;
  for (size_t j = 0; j < arguments.size(); ++j) {
    const SignatureArgument& a = arguments[j];
    if (a.Spread) return Errorf("argument %d requires runtime spread expansion", j);
    int64_t target = -1;
    if (!a.Name.empty()) {
      if (!keywords.insert(a.Name).second) return Errorf("duplicate keyword %q", a.Name);
      for (size_t i = 0; i < parameters.size(); ++i) {
        // A positional-only name does not match a keyword. With parameters a (positional_only) and
        // k (variadic_keyword), the argument a=1 goes to k, and a itself stays unfilled.
        if (parameters[i].Name == a.Name &&
            (ranks[i] == kPositionalOrKeyword || ranks[i] == kKeywordOnly)) {
          target = static_cast<int64_t>(i);
          break;
        }
      }
      if (target < 0) target = variadicKeyword;
    } else if (nextPositional < positional.size()) {
      // The slot is taken even if a keyword has filled it already; the clash shows up in the
      // counts. For parameters a, b and the call (a=1, 2), both arguments land in row 0, its count
      // is 2, and the call is refused.
      target = static_cast<int64_t>(positional[nextPositional++]);
    } else {
      target = variadicPositional;
    }
    // Both variadic indexes start at -1, so falling back on a variadic parameter that the
    // signature lacks ends here.
    if (target < 0) return Errorf("argument %d has no accepting parameter", j);
    binding.ParameterArguments.Set(target, static_cast<int64_t>(j), 1);
  }

  // Counts and defaults, parameter by parameter.
  binding.UseDefaults.assign(parameters.size(), 0);
  binding.ArgumentCounts.assign(parameters.size(), 0);
  binding.ParameterArguments.Each(
      [&](int64_t row, int64_t, double) { ++binding.ArgumentCounts[static_cast<size_t>(row)]; });
  for (size_t i = 0; i < parameters.size(); ++i) {
    // A variadic parameter may take no argument or many, so its count is kept but not judged, and
    // an empty one is not marked as using a default.
    if (ranks[i] == kVariadicPositional || ranks[i] == kVariadicKeyword) continue;
    const int count = binding.ArgumentCounts[i];
    if (count > 1) return Errorf("parameter %q supplied more than once", parameters[i].Name);
    if (count == 0) {
      if (!parameters[i].HasDefault) {
        return Errorf("missing required parameter %q", parameters[i].Name);
      }
      binding.UseDefaults[i] = 1;
    }
  }
  return binding;
}

}  // namespace qm

namespace qm {

Error signatureContractVisitor::EnterExpression(const SemanticExpression& expression) {
  if (!expression.Function) return Error();
  const SemanticFunction& function = *expression.Function;
  const std::string& binding = function.Binding;
  const std::string& defaults = function.DefaultEvaluation;
  auto noModes = [&]() -> Error {
    for (const SemanticParameter& p : function.Parameters) {
      if (!p.Mode.empty()) return Error::New("parameter modes require exact binding");
    }
    return Error();
  };
  if (binding == "exact_v1") {
    if (defaults != "definition" && defaults != "call") {
      return Error::New("unsupported function binding/default contract");
    }
    // Set before the signature is judged and not reset by later functions, so one exact function
    // subjects the whole document to the evaluation check.
    exact = true;
    std::vector<SignatureParameter> parameters;
    std::vector<SignatureArgument> trial;
    // The trial call fills each non-variadic parameter once: a (positional_only) and b
    // (keyword_only) give one unnamed argument and one named b. Nothing is then missing or
    // doubled, so an error points at the signature itself. An unknown mode adds no argument;
    // BindSignature rejects it before it looks at the arguments.
    for (const SemanticParameter& p : function.Parameters) {
      parameters.push_back({p.Name, p.Mode, p.Default != nullptr});
      const int rank = SignatureModeRank(p.Mode);
      if (rank == kPositionalOnly || rank == kPositionalOrKeyword) {
        trial.push_back({"", false});
      } else if (rank == kKeywordOnly) {
        trial.push_back({p.Name, false});
      } else if ((rank == kVariadicPositional || rank == kVariadicKeyword) &&
                 p.Passing == "value") {
        return Error::New("typed variadic parameters require aggregate element semantics");
      }
    }
    auto bound = BindSignature(parameters, trial);
    return bound.ok() ? Error() : bound.error();
  }
  // Another binding name is not checked further; it passes when it states no default evaluation
  // and its parameters carry no modes.
  if (!binding.empty()) {
    if (!defaults.empty()) return Error::New("unsupported function binding/default contract");
    return noModes();
  }
  if (!defaults.empty()) {
    return Error::New("default evaluation requires an explicit function binding contract");
  }
  return noModes();
}

Result<bool> validateSignatureContracts(const SemanticDocumentWire& document) {
  signatureContractVisitor visitor;
  // Depth-first over the tree in the document walk's order (statements:
  // expression, condition, sequence, then, else, body, statements;
  // expressions: left, right, value, argument values, parameter defaults,
  // function body), with an explicit stack so that deep trees cannot
  // exhaust the call stack. Only expressions are entered by this visitor.
  struct Item {
    const SemanticStatement* statement;
    const SemanticExpression* expression;
  };
  std::vector<Item> stack;
  stack.push_back({&document.Root, nullptr});
  std::vector<Item> children;
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    children.clear();
    auto expr = [&](const std::shared_ptr<SemanticExpression>& e) {
      if (e) children.push_back({nullptr, e.get()});
    };
    auto stmt = [&](const std::shared_ptr<SemanticStatement>& s) {
      if (s) children.push_back({s.get(), nullptr});
    };
    if (item.statement != nullptr) {
      const SemanticStatement& s = *item.statement;
      QM_TRY(visitor.EnterStatement(s));
      expr(s.Expression);
      expr(s.Condition);
      expr(s.Sequence);
      stmt(s.Then);
      stmt(s.Else);
      stmt(s.Body);
      for (const SemanticStatement& child : s.Statements) children.push_back({&child, nullptr});
    } else {
      const SemanticExpression& e = *item.expression;
      QM_TRY(visitor.EnterExpression(e));
      expr(e.Left);
      expr(e.Right);
      expr(e.Value);
      for (const SemanticArgument& a : e.Arguments) expr(a.Value);
      if (e.Function) {
        for (const SemanticParameter& p : e.Function->Parameters) expr(p.Default);
        stmt(e.Function->Body);
      }
    }
    // Pushed in reverse so that the first child is popped next: for a binary expression Right goes
    // on before Left, and the whole Left subtree is done before Right. Which error is reported
    // first depends on this.
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  if (visitor.exact && document.Evaluation != "eager_left_to_right") {
    return Error::New("exact signatures currently require explicit eager evaluation");
  }
  return visitor.exact;
}

}  // namespace qm
