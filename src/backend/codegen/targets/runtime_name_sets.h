// The sets of R functions the runtimes answer by name, and of classes of R's
// primitive table they answer as a whole, shared by the target descriptors
// whose runtimes have them in common: each descriptor lists the sets its
// runtime answers (targets.h, RuntimeVocabulary).
#pragma once

#include <string_view>

namespace qm::targets {

// What every runtime but zig's, julia's and swift's answers by name:
// building and printing values, counting, the reductions of one vector, the
// functions that give back their argument and R's store into an element of a
// copy of a vector ("[<-").
inline constexpr std::string_view kRuntimeCommonNames[] = {
    "c",   "list", "print", "cat", "length", "[",   "[[",  "nchar", "identity", "invisible", "force",
    "sum", "prod", "mean",  "min", "max",    "paste0", "[<-"};

// The texts and orderings of the c, cpp, rust, nim, java, kotlin and csharp
// runtimes (and of go's and python's).
inline constexpr std::string_view kRuntimeTextNames[] = {
    "sort", "rev", "toupper", "tolower", "as.character", "as.numeric", "as.double", "as.integer", "paste"};

// R's test of NULL, which the nim runtime answers beside the common names
// (go's and python's know it among their own).
inline constexpr std::string_view kRuntimeNullTestNames[] = {"is.null"};

// The truth reductions (any, all) of the c and java runtimes.
inline constexpr std::string_view kRuntimeTruthReductionNames[] = {"any", "all"};

// What the go and python runtimes know by name beyond those.
inline constexpr std::string_view kRuntimeGoPythonNames[] = {
    "expression", "show",      "range",     "is.null", "is.na",   "is.nan",      "is.finite", "as.logical",
    "unique",     "which",     "seq_len",   "seq_along", "rep",   "any",         "all",       "set.seed",
    "runif",      "rnorm",     "getwd",     "setwd",   "file.exists", "dir.create", "basename", "dirname",
    "Sys.getenv", "Sys.time",  "Sys.Date",  "stop",    "warning", "round",       "signif",    "log",
    "as.real",    "bitwAnd",   "bitwOr",    "bitwXor", "bitwShiftL", "bitwShiftR"};

// The classes of R's primitive table every runtime but nim's and zig's
// answers as a whole: a predicate false, a random draw a number.
inline constexpr std::string_view kRuntimePredicateClasses[] = {"predicate", "numeric-predicate", "missingness",
                                                                "random"};

// The classes the go and python runtimes answer beyond those.
inline constexpr std::string_view kRuntimeGoPythonClasses[] = {
    "combine",  "matrix",   "arithmetic", "numeric-binary", "relational", "logical",    "reduction",
    "logical-reduction", "ordering", "matching", "subset", "replacement", "cumulative", "datetime",
    "logical-short-circuit"};

// The generated helpers that store into an element or a member of a value
// (x[i] <- v, x$f <- v): only C#'s runtime answers them.
inline constexpr std::string_view kRuntimeStoreNames[] = {"__index_set", "__member_set"};

}  // namespace qm::targets
