#include "backend/semantic/signature.h"

#include <cstdint>
#include <set>
#include <string_view>

#include "support/format.h"

namespace qm {

namespace {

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
        if (parameters[i].Name == a.Name &&
            (ranks[i] == kPositionalOrKeyword || ranks[i] == kKeywordOnly)) {
          target = static_cast<int64_t>(i);
          break;
        }
      }
      if (target < 0) target = variadicKeyword;
    } else if (nextPositional < positional.size()) {
      target = static_cast<int64_t>(positional[nextPositional++]);
    } else {
      target = variadicPositional;
    }
    if (target < 0) return Errorf("argument %d has no accepting parameter", j);
    binding.ParameterArguments.Set(target, static_cast<int64_t>(j), 1);
  }

  // Counts and defaults, parameter by parameter.
  binding.UseDefaults.assign(parameters.size(), 0);
  binding.ArgumentCounts.assign(parameters.size(), 0);
  binding.ParameterArguments.Each(
      [&](int64_t row, int64_t, double) { ++binding.ArgumentCounts[static_cast<size_t>(row)]; });
  for (size_t i = 0; i < parameters.size(); ++i) {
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
