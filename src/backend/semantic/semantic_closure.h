// The semantic closure model: the thirteen languages, the canonical construct
// forms, the semantic features, the UAST relation kinds, ten dependency kinds
// and five phase kinds related through sparse 0/1 matrices, with the relation
// patterns, composition recipes and compiler evidence they were built from.
// The model is built and cached by backend/uast/semantic_closure.h, which
// also stamps it into UAST documents; this header holds the record and the
// pure helpers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backend/semantic/compiler_evidence.h"
#include "matrix/matrix.h"
#include "support/json.h"

namespace qm {

struct SemanticRelationPattern {
  std::string ID;
  std::string FromFeature;
  std::string Relation;
  std::string ToFeature;
  std::string EvidenceState;
};

struct SemanticCompositionRecipe {
  std::string ID;
  std::string Pattern;
  std::vector<std::string> Operations;
  std::vector<std::string> Guards;
  std::string Evidence;
};

// F canonical forms, N features, P relation patterns, R relation kinds.
// Every stored cell holds 1.
struct SemanticClosureMatrix {
  std::vector<std::string> Languages;        // the 13 matrix languages, in matrix order
  std::vector<std::string> CanonicalForms;   // ascending
  std::vector<std::string> Features;         // the 32 matrix features with the evidence features, ascending
  std::vector<std::string> Relations;        // projected relation kinds with the patterns' kinds, ascending
  std::vector<std::string> DependencyKinds;  // 10
  std::vector<std::string> PhaseKinds;       // 5
  matrixir::SparseMatrix MLang;              // (13 x F) x N: row form + F x language
  matrixir::SparseMatrix MUAST;              // N x F
  matrixir::SparseMatrix MFrontend;          // 13 x F
  matrixir::SparseMatrix MRel;               // P x R
  matrixir::SparseMatrix MObserved;          // P x 3
  matrixir::SparseMatrix MCompose;           // 4 x 3
  matrixir::SparseMatrix MDep;               // 13 x 10
  matrixir::SparseMatrix MPhase;             // 13 x 5
  std::vector<SemanticRelationPattern> RelationPatterns;  // 12 built-in, then one per relation evidence row
  std::vector<SemanticCompositionRecipe> Composition;     // 4
  std::vector<CompilerFrontendEvidence> CompilerEvidence;
  std::vector<FrontendFeatureEvidence> FrontendFeatures;
  std::vector<FrontendPhaseEvidence> FrontendPhases;
  std::vector<FrontendRelationEvidence> FrontendRelations;
  std::vector<CompilerSourceEvidence> CompilerSources;
};

// The UAST relation kind of an evidence relation verb (trimmed, upper-cased:
// "CALL" -> "call.calls", "SCOPE_CONTAINS" -> "scope.parent", ...); any other
// verb gives "evidence." + the trimmed verb with blanks as "_", lower-cased.
std::string compilerEvidenceRelation(std::string_view relation);

// The "frontend_compiler_evidence" value of a language: an object with
// "schema" "compiler-frontend-evidence.v1", "language" (the normalised
// name) and the lists "evidence_ids", "observed_features",
// "phase_evidence", "relation_evidence" (each sorted, repeats kept) and
// "sources" (table order). Lists are empty, never absent, for a name that is
// no language. Members in ascending key order.
json::Value compilerEvidenceForLanguage(const SemanticClosureMatrix& model, std::string_view language);

}  // namespace qm
