/*
 * Rewrites the derived primitive calls of a document until no recipe applies or an error stops it,
 * then stamps the result into the metadata. `applyPrimitiveClosureWith` chooses between the
 * caller's document and a clone, validates it, runs the fixed point, stamps and validates again.
 * `ApplyPrimitiveClosure` supplies the compiled recipes.
 */
#include "backend/projection/primitive_closure.h"

#include <memory>
#include <utility>

#include "backend/codegen/capability/primitive_vocabulary.h"
#include "backend/lowering/lowering_clone.h"
#include "backend/lowering/repository_tables.h"
#include "backend/lowering/rewrite_fixed_point.h"
#include "backend/uast/node_decode.h"
#include "lang/registry.h"
#include "support/unicode.h"

namespace qm {

namespace {

std::string metadataOf(const UniversalASTDocument& document, const char* key) {
  auto it = document.Metadata.find(key);
  return it == document.Metadata.end() ? std::string() : it->second;
}

// Null answers false, which keeps `needsRewrite` from being called with a null document and leaves
// it to the clone step.
bool isLinkedUASTGraph(const UniversalASTDocument* document) {
  if (document == nullptr || document->Metadata.empty()) return false;
  return (metadataOf(*document, "frontend") == "semantic-uast-graph-merge-v1" &&
          metadataOf(*document, "source") == "uast-graph") ||
         metadataOf(*document, "graph_merge") == "uast-disjoint-namespace-v1";
}

// A recipe counts only if it has a structural handler and matches somewhere in the document; the
// first such recipe settles the answer.
bool needsRewrite(const PrimitiveCompilerReport& report, const UniversalASTDocument& document) {
  for (const GeneratedLoweringRecipe& recipe : report.Recipes) {
    if (nativeRecipeHasStructuralHandler(recipe) && !nativeRecipeMatches(document, recipe).empty()) return true;
  }
  return false;
}

// "primitive.resolution." + id for every operation id of the document that
// the repository tables map onto a core operation or a recipe.
void stampResolutions(UniversalASTDocument& document) {
  // Nodes without an operation, or with one that does not decode, are passed over without an
  // error: the stamps are information and do not decide validity.
  for (const UniversalASTNode& node : document.Nodes) {
    auto field = node.Fields.find("operation");
    if (field == node.Fields.end()) continue;
    universalOperationRecord record;
    if (json::Decode(field->second, record, json::DecodeMode::Lenient)) continue;
    // The semantic operation is preferred and the operator is the fallback. " mean " becomes
    // "MEAN" and is stamped under "primitive.resolution.MEAN"; several nodes with the same id
    // share that one key.
    std::string id = unicode::ToUpper(unicode::TrimSpace(record.Semantics.Operation));
    if (id.empty()) id = unicode::ToUpper(unicode::TrimSpace(record.Operator));
    if (id.empty()) continue;
    RepositoryPrimitiveResolution resolution = ResolveRepositoryPrimitive(id, "", "", "");
    if (resolution.Status == "EXISTING_28_MAP" || resolution.Status == "GENERATED_RECIPE") {
      document.Metadata["primitive.resolution." + id] = resolution.Status;
    }
  }
}

}  // namespace

PrimitiveClosureOutcome applyPrimitiveClosureWith(const PrimitiveCompilerReport& report,
                                                  UniversalASTDocument* document, std::string_view target) {
  PrimitiveClosureOutcome out;
  std::shared_ptr<UniversalASTDocument> working;
  if (isLinkedUASTGraph(document) && !needsRewrite(report, *document)) {
    // Stamped in place: the caller keeps owning the document.
    working = std::shared_ptr<UniversalASTDocument>(document, [](UniversalASTDocument*) {});
  } else {
    auto copy = cloneUniversalASTForLowering(document);
    if (!copy.ok()) {
      out.Err = copy.error();
      return out;
    }
    working = std::make_shared<UniversalASTDocument>(std::move(copy).value());
  }
  if (Error invalid = validateUniversalASTDocument(working.get())) {
    out.Err = invalid;
    return out;
  }
  // Taken before the rewrite changes the node count: 12 nodes give a bound of 13.
  const int64_t bound = static_cast<int64_t>(working->Nodes.size()) + 1;
  auto fixed = RewriteNativeFixedPoint(programAroundUniversalAST(working), report.Recipes, target, bound);
  if (!fixed.ok()) {
    out.Err = fixed.error();
    return out;
  }
  std::shared_ptr<UniversalASTDocument> closed = fixed->Program->UniversalAST;
  for (const NativeRewriteProof& proof : fixed->Proofs) out.Applied.push_back(proof.RecipeID);
  closed->Metadata["primitive.closure"] = "generated";
  closed->Metadata["primitive.closure.target"] = NormalizeLanguage(target);
  // Written even when nothing was rewritten, as "0".
  closed->Metadata["primitive.closure.count"] = std::to_string(out.Applied.size());
  stampResolutions(*closed);
  out.Err = validateUniversalASTDocument(closed.get());
  // In the in-place case `closed` is the caller's own object, so it is copied; moving from it
  // would empty the caller's document. A separate document can be moved. This runs even when the
  // validation above failed, so callers must look at `Err` before using the document.
  out.Document = closed.get() == document ? *document : std::move(*closed);
  return out;
}

PrimitiveClosureOutcome ApplyPrimitiveClosure(UniversalASTDocument* document, std::string_view target) {
  auto report = CompileUniversalPrimitiveSpecs();
  if (!report.ok()) {
    PrimitiveClosureOutcome out;
    out.Err = report.error();
    return out;
  }
  return applyPrimitiveClosureWith(**report, document, target);
}

}  // namespace qm
