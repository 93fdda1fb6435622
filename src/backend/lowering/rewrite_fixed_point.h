// The verified rewrite fixed point: calls of the derived primitives that
// have a verified graph rewrite are rewritten one node per pass, the first
// recipe in id order that matches at its lowest matching node, until no
// recipe matches. Every step must change the document's digest and leaves a
// proof naming the recipe, the node and the digests before and after.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/lowering/primitive_recipes.h"
#include "backend/model/program.h"
#include "backend/uast/document.h"
#include "support/json.h"
#include "support/result.h"

namespace qm {

struct NativeRewriteProof {
  std::string RecipeID;
  int64_t MatchNodeID = 0;  // in the canonical document before the step
  std::string PreDigest;
  std::string PostDigest;
  // Secured before the step by the rewrites' own checks (exact formula,
  // identity of the node, purity of an operand used twice).
  bool EvaluationOrderPreserved = true;
  bool EffectsPreserved = true;
  bool ValueContractPreserved = true;
};

struct NativeRewriteFixedPoint {
  // The program after the last step; the program handed in when none applied.
  std::shared_ptr<SemanticProgram> Program;
  std::vector<NativeRewriteProof> Proofs;
  int64_t Iterations = 0;  // the number of proofs
  bool ReachedFixedPoint = false;
  std::vector<std::string> Unresolved;  // nothing fills it
};

// How far one run lets the document grow: eight times its starting node
// count plus 10,000 nodes. A DOUBLE whose pure operand holds derived calls
// copies them on every pass; past the bound the run stops with "native
// rewrite grew the document past %d nodes".
int64_t nativeRewriteNodeBound(int64_t startingNodes);

// The ids of the nodes that are calls of the recipe's primitive (their kind,
// their operation's "semantic_id" or its semantics' "operation" equal to it,
// ignoring case), ascending; nodes whose common fields do not decode are
// skipped.
std::vector<int64_t> nativeRecipeMatches(const UniversalASTDocument& document, const GeneratedLoweringRecipe& recipe);

// A recipe without a graph rewrite applied to a copy: accepted only without
// steps or as the identity RESULT [$0]; the copy is validated before and
// after and stamped with "lowering.recipe", "lowering.target" and
// "lowering.proof".
Result<UniversalASTDocument> ExecuteLoweringRecipe(const UniversalASTDocument& document,
                                                   const GeneratedLoweringRecipe& recipe, std::string_view target);

// A fresh program around a document: the program's evaluation, value
// model, index base, type contract, origin, contracts, dialects, extensions,
// contract schema, contract table and references and evidence are the
// document's; its metadata and feature model stay empty.
std::shared_ptr<SemanticProgram> programAroundUniversalAST(std::shared_ptr<UniversalASTDocument> document);

// One step on the program's canonical universal AST: "empty verified UAST
// match for recipe %q", "recipe %q has no proof state", "verified UAST match
// does not reference a node", or the rewrite of the recipe's primitive (DOUBLE,
// AVERAGE2, MEAN, ALL, RMS; any other goes to ExecuteLoweringRecipe). The
// result is a new program around the rewritten document, taking the
// document's settings; it has no program-level metadata.
Result<std::shared_ptr<SemanticProgram>> ApplyVerifiedGraphRewrite(SemanticProgram* program,
                                                                   const std::vector<int64_t>& match,
                                                                   const GeneratedLoweringRecipe& recipe,
                                                                   std::string_view target);

// The run. `recipes` is not reordered (a sorted view is used). A bound of
// zero or less fails with "native rewrite requires a positive iteration
// bound"; a bound B allows B-1 rewrites ("native rewrite did not reach a
// fixed point within %d iterations"). A failing step is "native rewrite
// recipe %q node %d: %w"; a step that leaves the digest unchanged "native
// rewrite recipe %q node %d made no graph progress". On error nothing of the
// run is kept; the canonical completion of the program handed in stays.
// A positive `nodeBound` takes the place of nativeRewriteNodeBound's.
Result<NativeRewriteFixedPoint> RewriteNativeFixedPoint(std::shared_ptr<SemanticProgram> program,
                                                        const std::vector<GeneratedLoweringRecipe>& recipes,
                                                        std::string_view target, int64_t maxIterations,
                                                        int64_t nodeBound = 0);

}  // namespace qm

QM_JSON_RECORD(qm::NativeRewriteProof, QM_JSON_FIELD(qm::NativeRewriteProof, RecipeID, "recipe_id"),
               QM_JSON_FIELD(qm::NativeRewriteProof, MatchNodeID, "match_node_id"),
               QM_JSON_FIELD(qm::NativeRewriteProof, PreDigest, "pre_digest"),
               QM_JSON_FIELD(qm::NativeRewriteProof, PostDigest, "post_digest"),
               QM_JSON_FIELD(qm::NativeRewriteProof, EvaluationOrderPreserved, "evaluation_order_preserved"),
               QM_JSON_FIELD(qm::NativeRewriteProof, EffectsPreserved, "effects_preserved"),
               QM_JSON_FIELD(qm::NativeRewriteProof, ValueContractPreserved, "value_contract_preserved"));
