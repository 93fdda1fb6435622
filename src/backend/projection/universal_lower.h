// Universal lowering: rewrites, one rule at a time, the nodes of a universal
// AST that a target cannot take directly, until the target's analysis finds
// nothing left to lower. It works on a deep copy, revalidates the copy after
// every rewrite, recognises a repeated document by its digest, stops after a
// fixed number of passes, and records what it did in a `LoweringTrace`.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backend/lowering/lowering_rules.h"
#include "backend/lowering/trace.h"
#include "backend/projection/projection_services.h"
#include "backend/uast/document.h"
#include "backend/uast/node_decode.h"
#include "support/result.h"

namespace qm {

// Passes that change the document before lowering gives up.
inline constexpr int64_t kLoweringBudget = 64;

struct UniversalLowerResult {
  std::optional<UniversalASTDocument> Document;  // set only on success
  LoweringTrace Trace;
  Error Err;
};

// Lowers a copy of `document` for `target`; the input is never changed. On
// every stop but success there is no document, and the trace's `ErrorClass`
// names the stop: "CLONE_FAILED", "LOWERING_BUDGET",
// "RESIDUAL_ANALYSIS_FAILED", "UAST_INVALID_BEFORE_REWRITE",
// "RULE_APPLY_FAILED", "UAST_INVALID_AFTER_REWRITE", "LOWERING_CYCLE",
// "LOWERING_RESIDUAL".
UniversalLowerResult UniversalLower(const UniversalASTDocument* document, std::string_view target,
                                    const ProjectionServices& services = DefaultProjectionServices());

// The ids, ascending, of the nodes one of whose match keys the target's
// analysis lists as unsupported.
Result<std::vector<int64_t>> FindDirectResiduals(UniversalASTDocument& document, std::string_view target,
                                                 const ProjectionServices& services = DefaultProjectionServices());

// A node's match keys: its semantic operation, its operator, its semantic
// kind, each when not empty, in that order.
std::vector<std::string> loweringMatchKeys(const universalDecodedCommon& common);

// The first implemented, exact, rewriting rule of the registry whose source
// semantic equals one of the node's keys and whose required structural kinds
// the target takes directly; none when no rule qualifies.
std::optional<UniversalLoweringRule> findLoweringRule(const universalDecodedCommon& common, std::string_view target,
                                                      const ProjectionServices& services = DefaultProjectionServices());

// The structural kinds the target takes directly.
std::set<std::string> loweringTargetCapabilities(std::string_view target,
                                                 const ProjectionServices& services = DefaultProjectionServices());

}  // namespace qm
