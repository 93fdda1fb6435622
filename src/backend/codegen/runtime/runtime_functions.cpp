#include "backend/codegen/runtime/runtime_functions.h"

#include <array>
#include <optional>

#include "backend/codegen/assembly/emission_helpers.h"
#include "backend/codegen/assembly/generator_primitives.h"
#include "lang/language.h"

namespace qm {
namespace {

using L = LanguageId;
using emission::oneOf;

// What every runtime but zig's answers by name: building and printing
// values, counting, the reductions of one vector and the functions that
// give back their argument.
constexpr std::array<std::string_view, 17> kCommon = {
    "c", "list", "print", "cat", "length", "[", "[[", "nchar", "identity", "invisible", "force",
    "sum", "prod", "mean", "min", "max", "paste0"};

// The texts and orderings of the c, cpp, rust, nim, java, kotlin and csharp
// runtimes (and of go's and python's).
constexpr std::array<std::string_view, 10> kTexts = {
    "sort", "rev", "toupper", "tolower", "as.character", "as.numeric", "as.double", "as.integer", "paste", "paste0"};

// What the go and python runtimes know by name beyond those.
constexpr std::array<std::string_view, 39> kGoPython = {
    "expression", "show",      "range",     "is.null", "is.na",   "is.nan",      "is.finite", "as.logical",
    "unique",     "which",     "seq_len",   "seq_along", "rep",   "any",         "all",       "set.seed",
    "runif",      "rnorm",     "getwd",     "setwd",   "file.exists", "dir.create", "basename", "dirname",
    "Sys.getenv", "Sys.time",  "Sys.Date",  "stop",    "warning", "round",       "signif",    "log",
    "as.real",    "as.double", "bitwAnd", "bitwOr",  "bitwXor", "bitwShiftL",  "bitwShiftR"};

// The numeric functions of one argument zig's runtime knows; the other
// runtimes know every function of the class.
constexpr std::array<std::string_view, 18> kZigMath = {"round", "signif", "log",   "log10", "log2",  "abs",
                                                       "floor", "ceiling", "sqrt", "sign",  "trunc", "exp",
                                                       "sin",   "cos",     "gamma", "lgamma", "digamma", "trigamma"};

// The generated helpers that store into an element or a member of a value
// (x[i] <- v, x$f <- v): only C#'s runtime answers them, the others stop
// the program at the store.
constexpr std::array<std::string_view, 2> kStores = {"__index_set", "__member_set"};

}  // namespace

std::string_view runtimeStoreKind(std::string_view name) {
  if (name == kStores[0]) return "element";
  if (name == kStores[1]) return "member";
  return {};
}

bool runtimeKnowsName(std::string_view target, std::string_view name) {
  std::optional<L> id = LanguageNamed(target);
  if (!id) return false;
  if (*id == L::R) return true;
  const bool math = dispatchKernel(name) == "numeric-unary";
  switch (*id) {
    case L::Zig:
      return oneOf(name, std::array<std::string_view, 8>{"c", "list", "print", "cat", "length", "[", "[[", "nchar"}) ||
             oneOf(name, kZigMath);
    // Julia's has no prod and, of the texts and orderings, sort alone; its
    // and swift's index elsewhere than in their call.
    case L::Julia:
      return math || name == "sort" ||
             (oneOf(name, kCommon) && !oneOf(name, std::array<std::string_view, 4>{"prod", "paste0", "[", "[["}));
    // Swift's has neither the texts nor the orderings.
    case L::Swift:
      return math || (oneOf(name, kCommon) && !oneOf(name, std::array<std::string_view, 3>{"paste0", "[", "[["}));
    case L::Go:
    case L::Python: return math || oneOf(name, kCommon) || oneOf(name, kTexts) || oneOf(name, kGoPython);
    case L::C:
    case L::Cpp:
    case L::Rust:
    case L::Nim:
    case L::Java:
    case L::Kotlin: return math || oneOf(name, kCommon) || oneOf(name, kTexts);
    case L::CSharp: return math || oneOf(name, kCommon) || oneOf(name, kTexts) || oneOf(name, kStores);
    case L::R: break;
  }
  return true;
}

bool runtimeAnswersClass(std::string_view target, std::string_view kernel) {
  std::optional<L> id = LanguageNamed(target);
  if (!id) return false;
  // Every runtime but nim's and zig's answers a predicate false and a
  // random draw with a number.
  const bool predicate = oneOf(kernel, std::array<std::string_view, 4>{"predicate", "numeric-predicate",
                                                                        "missingness", "random"});
  switch (*id) {
    case L::R: return true;
    case L::Nim:
    case L::Zig: return false;
    case L::Rust:
    case L::Kotlin:
    case L::Julia:
    case L::Swift: return predicate;
    case L::CSharp: return predicate || kernel == "subset";
    case L::Java: return predicate || kernel == "replacement";
    case L::C: return predicate || kernel == "replacement" || kernel == "datetime";
    case L::Cpp:
      return predicate || oneOf(kernel, std::array<std::string_view, 5>{"combine", "matrix", "logical-reduction",
                                                                          "datetime", "replacement"});
    case L::Go:
    case L::Python:
      return predicate ||
             oneOf(kernel, std::array<std::string_view, 15>{
                               "combine", "matrix", "arithmetic", "numeric-binary", "relational", "logical",
                               "reduction", "logical-reduction", "ordering", "matching", "subset", "replacement",
                               "cumulative", "datetime", "logical-short-circuit"});
  }
  return false;
}

bool runtimeKnowsFunction(std::string_view target, std::string_view name) {
  // A store is answered by its name alone, never by a class.
  if (!runtimeStoreKind(name).empty()) return runtimeKnowsName(target, name);
  return runtimeKnowsName(target, name) || runtimeAnswersClass(target, dispatchKernel(name));
}

}  // namespace qm
