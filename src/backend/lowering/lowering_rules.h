// Lowering rules: what a rule lowers (its source semantic), what the
// lowered form consists of, what the rewrite assumes, and the operation that
// performs it on a universal AST document. The 42 built-in rules come from a
// compiled-in table; 39 of them are bound to the contract-family projection
// of their id, which gives them their family, kernel class and rewrite.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/lowering/contract_families.h"
#include "backend/uast/document.h"
#include "support/error.h"

namespace qm {

// Performs a rule's rewrite in place on the node with the given id.
using LoweringApplier = std::function<Error(UniversalASTDocument& document, int64_t node_id)>;

struct UniversalLoweringRule {
  std::string ID;
  std::string SourceSemantic;  // matched against a node's operation, operator or kind
  std::vector<std::string> ResultSemantics;
  std::vector<std::string> RequiredCapabilities;  // structural kinds the target must take directly
  std::vector<std::string> RequiredTypes;
  std::vector<std::string> RequiredEffects;
  std::vector<std::string> RequiredContracts;
  std::vector<std::string> RequiredRelations;
  std::vector<std::string> RepresentationGuards;
  std::vector<std::string> ForbiddenEffects;
  std::vector<std::string> TargetGuards;
  std::string PrimitiveFamily;
  std::string KernelClass;
  bool ValidationOnly = false;
  std::string PreservationClass;  // "EXACT"
  std::string EvidenceStatus;     // "IMPLEMENTED", "MATRIX_FAMILY_EXECUTABLE", "VALIDATION_ONLY"
  bool Implemented = false;
  int64_t ComplexityBefore = 0;
  int64_t ComplexityAfter = 0;
  LoweringApplier Applier;  // empty: the rule cannot rewrite
};

// A new list of the 42 built-in rules, bound to their contract families, on
// every call: callers may change it freely.
std::vector<UniversalLoweringRule> UniversalLoweringRules();

// The contract-family lookup the binding step uses.
using ContractProjectionLookup = std::function<std::pair<contractFamilyProjection, bool>(std::string_view id)>;

// Binds every rule whose id has a contract-family projection: family and
// kernel class from the projection; an executable projection with a
// canonical operation makes the rule apply the contract-family marker, any
// other one makes it a validation-only rule (applier left as it was).
void bindContractFamilyRules(std::vector<UniversalLoweringRule>& rules);
void bindContractFamilyRulesWith(std::vector<UniversalLoweringRule>& rules, const ContractProjectionLookup& lookup);

// The rewrites. Each finds the node by its id ("node %d out of range" when
// no node has it), decodes its "operation" field (a missing field is an
// empty record), changes the record and stores it again (keys the record
// does not know are dropped); no node or relation is added, removed or moved.
//
// Marks a unary plus as the identity: the node's operator must be "+" or its
// semantic operation "identity" ("identity rule does not match node %d").
Error lowerUnaryIdentity(UniversalASTDocument& document, int64_t node_id);
// Sets the semantic operation to "if".
Error lowerConditionalMarker(UniversalASTDocument& document, int64_t node_id);
// Keeps the former semantic operation as the semantic id (when that is
// empty), sets the canonical operation, and records the family and kernel
// class in the node attributes "lowering.primitive_family" and
// "lowering.kernel_class". The executable flag is carried, not consulted.
Error lowerContractFamilyMarker(UniversalASTDocument& document, int64_t node_id, const std::string& family,
                                const std::string& kernel, const std::string& canonical_op, bool executable);

}  // namespace qm
