/*
 * Rewrites calls of derived primitives in a program's universal AST until a pass finds none left.
 * Each pass collects the identities of all nodes, picks one recipe and one node, and builds a new
 * program around the rewritten document, which becomes the input of the next pass. Digests taken
 * before and after each step prove progress and are chained from one proof to the next. The
 * single-step entry point shares the same dispatch to the rewrites, but leaves the choice of
 * recipe and node to its caller.
 */
#include "backend/lowering/rewrite_fixed_point.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "backend/exec/canonical.h"
#include "backend/lowering/lowering_clone.h"
#include "backend/lowering/verified_rewrites.h"
#include "backend/uast/node_decode.h"
#include "lang/registry.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm {

namespace {

// What identifies a node as a primitive call, upper-cased once per pass for
// every recipe that asks.
struct NodeIdentity {
  int64_t id = 0;
  std::string kind;
  std::string semanticID;
  std::string operation;

  // The argument must already be in upper case, since the stored names are and the comparison is
  // exact. Any one of the three names is enough.
  bool CallOf(const std::string& primitive) const {
    return kind == primitive || semanticID == primitive || operation == primitive;
  }
};

std::vector<NodeIdentity> identities(const UniversalASTDocument& document) {
  std::vector<NodeIdentity> out;
  out.reserve(document.Nodes.size());
  for (const UniversalASTNode& node : document.Nodes) {
    universalDecodedCommon d;
    // A true result means that decoding failed. Such a node is left out, so it cannot match, and
    // the pass goes on without an error.
    if (decodeUniversalCommon(node, d)) continue;
    out.push_back(NodeIdentity{node.ID, unicode::ToUpper(d.Kind), unicode::ToUpper(d.Operation.SemanticID),
                               unicode::ToUpper(d.Operation.Semantics.Operation)});
  }
  return out;
}

// The lowest id of a call of the primitive (upper case), if any.
std::optional<int64_t> lowestMatch(const std::vector<NodeIdentity>& nodes, const std::string& primitive) {
  // Scans all nodes instead of stopping at the first hit, because the lowest id need not come
  // first in document order. This keeps the choice of node deterministic.
  std::optional<int64_t> lowest;
  for (const NodeIdentity& node : nodes) {
    if (node.CallOf(primitive) && (!lowest || node.id < *lowest)) lowest = node.id;
  }
  return lowest;
}

bool samePrimitive(std::string_view a, std::string_view b) { return unicode::ToUpper(a) == unicode::ToUpper(b); }

}  // namespace

// The constant leaves room for small documents: 100 starting nodes give 8 * 100 + 10000 = 10800.
int64_t nativeRewriteNodeBound(int64_t startingNodes) { return 8 * startingNodes + 10000; }

std::vector<int64_t> nativeRecipeMatches(const UniversalASTDocument& document, const GeneratedLoweringRecipe& recipe) {
  const std::string primitive = unicode::ToUpper(recipe.Primitive);
  std::vector<int64_t> out;
  for (const NodeIdentity& node : identities(document)) {
    if (node.CallOf(primitive)) out.push_back(node.id);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::shared_ptr<SemanticProgram> programAroundUniversalAST(std::shared_ptr<UniversalASTDocument> document) {
  auto program = std::make_shared<SemanticProgram>();
  program->Evaluation = document->Evaluation;
  program->ValueModel = document->ValueModel;
  program->IndexBase = document->IndexBase;
  program->Types = document->Types;
  program->Origin = document->Origin;
  program->Contracts = document->Contracts;
  program->Dialects = document->Dialects;
  program->Extensions = document->Extensions;
  program->ContractSchema = document->ContractSchema;
  program->ContractTable = document->ContractTable;
  program->ContractRefs = document->ContractRefs;
  program->Evidence = document->Evidence;
  // The pointer is moved last because all the copies above read through it. The program then
  // shares ownership of the document, while the copied settings are its own members.
  program->UniversalAST = std::move(document);
  return program;
}

Result<UniversalASTDocument> ExecuteLoweringRecipe(const UniversalASTDocument& document,
                                                   const GeneratedLoweringRecipe& recipe, std::string_view target) {
  // All work happens on a clone, so the caller's document stays as it was whether the recipe is
  // accepted or refused.
  QM_TRY_ASSIGN(UniversalASTDocument copy, cloneUniversalASTForLowering(&document));
  QM_TRY(validateUniversalASTDocument(&copy));
  QM_TRY(applyGeneratedRecipe(copy, recipe));
  // The stamps are written only once the recipe has been accepted. They change the document, which
  // is why it is validated again before it is returned.
  copy.Metadata["lowering.recipe"] = recipe.ID;
  copy.Metadata["lowering.target"] = NormalizeLanguage(target);
  copy.Metadata["lowering.proof"] = recipe.ProofState;
  QM_TRY(validateUniversalASTDocument(&copy));
  return copy;
}

namespace {

// The step on a canonical document: the rewrite of the recipe's primitive,
// or the generic recipe execution, around a new program.
Result<std::shared_ptr<SemanticProgram>> rewriteCanonical(const UniversalASTDocument& document,
                                                          const std::vector<int64_t>& match,
                                                          const GeneratedLoweringRecipe& recipe,
                                                          std::string_view target) {
  // One id that exists in the document is enough to pass; this does not establish that every id in
  // the match exists.
  const bool referenced = std::any_of(document.Nodes.begin(), document.Nodes.end(), [&](const UniversalASTNode& n) {
    return std::find(match.begin(), match.end(), n.ID) != match.end();
  });
  if (!referenced) return Error::New("verified UAST match does not reference a node");
  using Rewrite = Result<UniversalASTDocument> (*)(const UniversalASTDocument&, const std::vector<int64_t>&,
                                                   const GeneratedLoweringRecipe&, std::string_view);
  // Dispatch is by primitive name alone, ignoring case. For the fixed-point run to use a new
  // entry, nativeRecipeHasStructuralHandler must accept its recipe too, as the run drops the
  // others beforehand.
  static constexpr std::pair<std::string_view, Rewrite> kRewrites[] = {
      {"DOUBLE", applyVerifiedDoubleRewrite}, {"AVERAGE2", applyVerifiedAverage2Rewrite},
      {"MEAN", applyVerifiedMeanRewrite},     {"ALL", applyVerifiedAllRewrite},
      {"RMS", applyVerifiedRMSRewrite},
  };
  // The optional tells "no entry matched" apart from "the rewrite failed". A failed verified
  // rewrite is returned as an error and does not fall back to the generic execution.
  std::optional<Result<UniversalASTDocument>> rewritten;
  for (const auto& [primitive, rewrite] : kRewrites) {
    if (samePrimitive(recipe.Primitive, primitive)) {
      rewritten.emplace(rewrite(document, match, recipe, target));
      break;
    }
  }
  if (!rewritten) rewritten.emplace(ExecuteLoweringRecipe(document, recipe, target));
  if (!rewritten->ok()) return rewritten->error();
  return programAroundUniversalAST(std::make_shared<UniversalASTDocument>(std::move(*rewritten).value()));
}

}  // namespace

Result<std::shared_ptr<SemanticProgram>> ApplyVerifiedGraphRewrite(SemanticProgram* program,
                                                                   const std::vector<int64_t>& match,
                                                                   const GeneratedLoweringRecipe& recipe,
                                                                   std::string_view target) {
  // Both argument checks come before the program is made canonical, so a call refused here has not
  // touched it.
  if (match.empty()) return Errorf("empty verified UAST match for recipe %q", recipe.ID);
  if (recipe.ProofState.empty()) return Errorf("recipe %q has no proof state", recipe.ID);
  QM_TRY_ASSIGN(UniversalASTDocument * document, canonicalUniversalAST(program));
  return rewriteCanonical(*document, match, recipe, target);
}

Result<NativeRewriteFixedPoint> RewriteNativeFixedPoint(std::shared_ptr<SemanticProgram> program,
                                                        const std::vector<GeneratedLoweringRecipe>& recipes,
                                                        std::string_view target, int64_t maxIterations,
                                                        int64_t nodeBound) {
  if (maxIterations <= 0) return Error::New("native rewrite requires a positive iteration bound");
  // The recipes with a verified rewrite, in id order (stable), each with its
  // primitive upper-cased once.
  std::vector<const GeneratedLoweringRecipe*> sorted;
  sorted.reserve(recipes.size());
  for (const GeneratedLoweringRecipe& recipe : recipes) sorted.push_back(&recipe);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const GeneratedLoweringRecipe* a, const GeneratedLoweringRecipe* b) { return a->ID < b->ID; });
  std::vector<std::pair<const GeneratedLoweringRecipe*, std::string>> handled;
  for (const GeneratedLoweringRecipe* recipe : sorted) {
    // Recipes that are not EXACT, or whose steps differ from the known formulas, are passed over
    // silently. Calls of their primitives stay in the document and do not stop it from counting as
    // a fixed point.
    if (nativeRecipeHasStructuralHandler(*recipe)) handled.emplace_back(recipe, unicode::ToUpper(recipe->Primitive));
  }

  NativeRewriteFixedPoint out;
  std::shared_ptr<SemanticProgram> current = std::move(program);
  int64_t remaining = maxIterations;
  // Remembered now because nodeBound itself is overwritten in the first pass when the caller gave
  // none.
  const bool boundGiven = nodeBound > 0;
  // The program handed in is made canonical once. Every later pass starts
  // from the document the previous step left canonical, which nothing has
  // touched since: completing it again changes nothing, and its digest is
  // that step's post digest.
  UniversalASTDocument* document = nullptr;
  std::string digest;
  for (;;) {
    // The closing pass that finds nothing also needs budget. With a bound of 3, two rewrites leave
    // 1 for that pass; a third rewrite brings it to 0 and the run fails here, even if no call is
    // left.
    if (remaining <= 0) return Errorf("native rewrite did not reach a fixed point within %d iterations", maxIterations);
    if (document == nullptr) {
      QM_TRY_ASSIGN(document, canonicalUniversalAST(current.get()));
      // Counted after completion and only once, so the limit stays tied to the starting size and
      // does not grow with the document.
      if (!boundGiven) nodeBound = nativeRewriteNodeBound(static_cast<int64_t>(document->Nodes.size()));
    }
    // Rebuilt in every pass, because the previous step may have added, removed or changed nodes.
    // With no usable recipe the scan is skipped.
    std::vector<NodeIdentity> nodes = handled.empty() ? std::vector<NodeIdentity>{} : identities(*document);
    bool applied = false;
    for (const auto& [recipe, primitive] : handled) {
      std::optional<int64_t> node = lowestMatch(nodes, primitive);
      if (!node) continue;
      // Computed only when a first match exists, so a run with nothing to rewrite does no hashing.
      // Later passes reuse the digest of the step before.
      if (digest.empty()) {
        QM_TRY_ASSIGN(digest, nativeUASTDigest(*document));
      }
      std::string pre = digest;
      if (recipe->ProofState.empty()) {
        return Errorf("native rewrite recipe %q node %d: %w", recipe->ID, *node,
                      Errorf("recipe %q has no proof state", recipe->ID));
      }
      // Only one node is handed over even if several match; the others are found again in later
      // passes against the changed document.
      auto step = rewriteCanonical(*document, {*node}, *recipe, target);
      if (!step.ok()) return Errorf("native rewrite recipe %q node %d: %w", recipe->ID, *node, step.error());
      std::shared_ptr<SemanticProgram> next = std::move(step).value();
      QM_TRY_ASSIGN(UniversalASTDocument * after, canonicalUniversalAST(next.get()));
      QM_TRY_ASSIGN(std::string post, nativeUASTDigest(*after));
      // Without this check a rewrite that changes nothing would match the same node again until
      // the iteration bound ran out.
      if (post == pre) return Errorf("native rewrite recipe %q node %d made no graph progress", recipe->ID, *node);
      // Checked after the step but before it is recorded. A document of exactly nodeBound nodes is
      // still accepted.
      if (static_cast<int64_t>(after->Nodes.size()) > nodeBound) {
        return Errorf("native rewrite grew the document past %d nodes", nodeBound);
      }
      // Copied before `post` is moved into the proof, so this proof's post digest is the next
      // one's pre digest.
      digest = post;
      out.Proofs.push_back(NativeRewriteProof{recipe->ID, *node, std::move(pre), std::move(post), true, true, true});
      // Replacing `current` drops this run's hold on the previous program, so `document` must be
      // redirected before it is read again. `after` remains valid, as moving the shared pointer
      // does not move the program.
      current = std::move(next);
      document = after;
      applied = true;
      // One rewrite ends the pass, and the next starts again from the first recipe in id order. A
      // call of an earlier recipe exposed by this step is therefore handled before the later
      // recipes continue.
      break;
    }
    // A full pass over the recipes without a match is the fixed point, and the only way to the
    // successful return.
    if (!applied) break;
    --remaining;
  }
  out.Program = std::move(current);
  out.Iterations = static_cast<int64_t>(out.Proofs.size());
  out.ReachedFixedPoint = true;
  return out;
}

}  // namespace qm
