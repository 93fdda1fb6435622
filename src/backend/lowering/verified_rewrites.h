// The verified graph rewrites of the derived primitives that have one:
// DOUBLE(x) = x + x, AVERAGE2(a, b) = (a + b) / 2, MEAN(x) = sum(x) /
// length(x), ALL(x) = reduce_and(x) and RMS(x) = rms(x). Each rewrites one
// matched call node in its own deep copy of the document and returns the
// copy; the document handed in is never changed. Each checks what makes the
// step sound before it touches the copy: the exact formula of the recipe,
// the identity of the node, and, where an operand is evaluated twice, that
// the operand is pure.
//
// DOUBLE and AVERAGE2 (and MEAN in a "semantic_document.v1" document) finish
// by the round trip through the lossless statement document, which renumbers
// the nodes; ALL, RMS and MEAN elsewhere finish by the closures (crosswalk
// fields, structural closure, semantic closure) and keep the node ids. Every
// result carries "lowering.recipe", "lowering.target" and "lowering.proof" in
// its metadata (and "lowering.builtin" "rms" after RMS).
//
// New nodes take the largest id present plus one. Walks over operands use
// explicit stacks: an operand's depth is bounded only by memory.
#pragma once

#include <cstdint>
#include <vector>

#include "backend/lowering/primitive_recipes.h"
#include "backend/uast/document.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

// Whether the syntax subtree under node `root` may be evaluated twice: every
// node reached through "syntax.child" relations is a literal or identifier
// (whose children are not looked at) or a tuple, unary, binary, aggregate or
// typed operation, none with effects or a call resolution. Errors: "cycle at
// node %d", "missing node %d", a decoding error, "node %d kind %q carries
// observable effects", "invalid child reference %q", "node %d kind %q is
// outside the pure duplication family". A node shared by several parents is
// checked once.
Error verifyDuplicablePureOperand(const UniversalASTDocument& document, int64_t root);

// The five rewrites: (document, match list of one node id, recipe, target)
// to the rewritten copy. The texts of their refusals name the primitive,
// e.g. "recipe %q is not the exact DOUBLE=ADD($0,$0) rewrite", "AVERAGE2
// rewrite node %d requires exactly two operands, got %d", "MEAN rewrite
// operand is not safely reusable: %w", "recipe %q is not the exact RMS
// formula".
Result<UniversalASTDocument> applyVerifiedDoubleRewrite(const UniversalASTDocument& document,
                                                        const std::vector<int64_t>& match,
                                                        const GeneratedLoweringRecipe& recipe, std::string_view target);
Result<UniversalASTDocument> applyVerifiedAverage2Rewrite(const UniversalASTDocument& document,
                                                          const std::vector<int64_t>& match,
                                                          const GeneratedLoweringRecipe& recipe,
                                                          std::string_view target);
Result<UniversalASTDocument> applyVerifiedMeanRewrite(const UniversalASTDocument& document,
                                                      const std::vector<int64_t>& match,
                                                      const GeneratedLoweringRecipe& recipe, std::string_view target);
Result<UniversalASTDocument> applyVerifiedAllRewrite(const UniversalASTDocument& document,
                                                     const std::vector<int64_t>& match,
                                                     const GeneratedLoweringRecipe& recipe, std::string_view target);
Result<UniversalASTDocument> applyVerifiedRMSRewrite(const UniversalASTDocument& document,
                                                     const std::vector<int64_t>& match,
                                                     const GeneratedLoweringRecipe& recipe, std::string_view target);

}  // namespace qm
