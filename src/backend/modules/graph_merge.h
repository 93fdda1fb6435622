// Folding one program (the source) into another (the destination): the
// graph join of two universal ASTs with renumbered nodes and scopes and
// shared contracts, the finalisation that derives type table, evidence and
// document digest again for a joined graph, the merge of two whole programs
// (graph join when it can, statement trees otherwise), and the ordered
// union of module name lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backend/model/program.h"
#include "support/error.h"

namespace qm {

inline constexpr const char* kSemanticContractSchemaV2 = "quillmorph.semantic-contracts.v2";

// Trimmed names of `left` then `right`, first occurrence kept, blanks skipped.
std::vector<std::string> mergeModuleNames(const std::vector<std::string>& left,
                                          const std::vector<std::string>& right);

// Appends the source's nodes, relations, contracts, references and type
// table to the destination, all or nothing: node numbers continue past the
// destination's largest, scopes past its largest "scope_id", equal
// contracts (kind and canonical payload) are shared, and the source root
// becomes the last "statement" child of the destination root. The source
// is only read. A join that would number past the 64-bit range fails.
Error mergeCanonicalUniversalASTRaw(UniversalASTDocument* dst, const UniversalASTDocument* src);

// After one or more joins: digest placeholder, type relations and evidence
// cleared, type table derived again (dense relations only outside a package
// link), evidence recomputed (or marked "derived.evidence" = "lazy" after a
// package link), semantic document digest rebuilt or the projection
// downgraded to "frontend_facts.v1".
Error finalizeCanonicalModuleMergeMode(const std::shared_ptr<UniversalASTDocument>& dst, bool linkedProject);

// One join followed by a plain finalisation.
Error mergeCanonicalUniversalAST(const std::shared_ptr<UniversalASTDocument>& dst, const UniversalASTDocument* src);

// Folds `src` into `dst` in place; either may be null (nothing happens).
// Graph route when neither has a statement tree (after offering each its
// statement view) and both carry a universal AST; a failed join is recorded
// under "canonical_merge_fallback" and the statement route runs. The
// statement route moves the source's statements to the end of the
// destination's and then rebuilds the destination's universal AST and
// evidence from the merged tree; when that fails the destination keeps no
// universal AST and "canonical_merge_fallback" says why.
void mergeSemanticPrograms(SemanticProgram* dst, SemanticProgram* src);

// Evidence of a universal AST left marked "derived.evidence" = "lazy" by a
// package link, derived now; the program takes it. No-op otherwise.
Error deriveLazyModuleEvidence(SemanticProgram* program);

}  // namespace qm
