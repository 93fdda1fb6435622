// The universal AST basis: the compiled-in catalogue of every label a UAST
// document may use (features, facets, semantic and relation axes, languages,
// structural kinds, concrete relations, fields, layers, global relations,
// crosswalk fields) and the fourteen sparse matrices between them.
//
// `loadUniversalASTBasis` builds the record once per process from the tables
// the catalogue generator writes beside the embedded text (the text itself
// is decoded only by `loadUniversalASTBasisText`);
// `uastEmbedded` is the loaded record. `validateUniversalASTBasis` is the
// shape check of a decoded catalogue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "matrix/matrix.h"
#include "matrix/matrix_json.h"
#include "support/error.h"
#include "support/json.h"

namespace qm {

inline constexpr std::string_view kUniversalASTBasisSchema = "quillmorph.universal-ast-basis.v1";

struct UniversalASTBasis {
  std::string Schema;
  std::vector<std::string> Features;
  std::vector<std::string> Facets;
  std::vector<std::string> SemanticAxes;
  std::vector<std::string> RelationAxes;
  std::vector<std::string> Languages;
  std::vector<std::string> StructuralKinds;
  std::vector<std::string> ConcreteRelations;
  std::vector<std::string> Fields;
  std::vector<std::string> Layers;
  std::vector<std::string> GlobalRelations;
  std::vector<std::string> CrosswalkFields;
  matrixir::SparseMatrix FeatureFacet;                // features x facets
  matrixir::SparseMatrix FeatureSignature;            // features x (semantic + relation axes)
  matrixir::SparseMatrix FacetAxis;                   // facets x semantic axes
  matrixir::SparseMatrix FacetRelationAxis;           // facets x relation axes
  matrixir::SparseMatrix LanguageFacet;               // languages x facets
  matrixir::SparseMatrix CoverageLower;               // languages x facets
  matrixir::SparseMatrix CoverageUpper;               // languages x facets
  matrixir::SparseMatrix StructuralFacetSeed;         // structural kinds x facets
  matrixir::SparseMatrix FacetLayer;                  // facets x layers
  matrixir::SparseMatrix StructuralLayer;             // structural kinds x layers
  matrixir::SparseMatrix FacetConcreteRelation;       // facets x concrete relations
  matrixir::SparseMatrix StructuralConcreteRelation;  // structural kinds x concrete relations
  matrixir::SparseMatrix FacetField;                  // facets x fields
  matrixir::SparseMatrix StructuralField;             // structural kinds x fields
};

// The decoded embedded text: the basis identifier and the catalogue.
struct UASTEmbedded {
  std::string BasisSHA256;
  UniversalASTBasis Basis;
};

// Builds the basis from its tables on the first call of the process and
// returns the kept error of that load on every call (none on success).
Error loadUniversalASTBasis();

// The loaded record, read-only. Runs the load first if it has not run; after
// a failed load the record is empty.
const UASTEmbedded& uastEmbedded();

// The shape check of a decoded catalogue; the first failure, or none.
Error validateUniversalASTBasis(const UniversalASTBasis& basis);

// The two steps of the load applied to any text: decode it (ordinary reader,
// undeclared members ignored) into `out`, then check the catalogue. A decoding
// error is returned unchanged and the check is skipped.
Error loadUniversalASTBasisText(std::string_view text, UASTEmbedded& out);

// The basis record built from the generated tables of the embedded text
// (generated/uast_basis_tables.def) without decoding or checking it: the
// generator checked the catalogue. Never fails.
Error buildUniversalASTBasisFromTables(UASTEmbedded& out);

// Position of `label` in `labels` (linear search), or -1.
int64_t basisIndex(const std::vector<std::string>& labels, std::string_view label);

// How many times this process decoded the embedded text (0 or 1).
int uastBasisLoadCount();

}  // namespace qm

QM_JSON_RECORD(qm::UniversalASTBasis,
               QM_JSON_FIELD(qm::UniversalASTBasis, Schema, "schema"),
               QM_JSON_FIELD(qm::UniversalASTBasis, Features, "features"),
               QM_JSON_FIELD(qm::UniversalASTBasis, Facets, "facets"),
               QM_JSON_FIELD(qm::UniversalASTBasis, SemanticAxes, "semantic_axes"),
               QM_JSON_FIELD(qm::UniversalASTBasis, RelationAxes, "relation_axes"),
               QM_JSON_FIELD(qm::UniversalASTBasis, Languages, "languages"),
               QM_JSON_FIELD(qm::UniversalASTBasis, StructuralKinds, "structural_kinds"),
               QM_JSON_FIELD(qm::UniversalASTBasis, ConcreteRelations, "concrete_relations"),
               QM_JSON_FIELD(qm::UniversalASTBasis, Fields, "fields"),
               QM_JSON_FIELD(qm::UniversalASTBasis, Layers, "layers"),
               QM_JSON_FIELD(qm::UniversalASTBasis, GlobalRelations, "global_relations"),
               QM_JSON_FIELD(qm::UniversalASTBasis, CrosswalkFields, "crosswalk_fields"),
               QM_JSON_FIELD(qm::UniversalASTBasis, FeatureFacet, "feature_facet"),
               QM_JSON_FIELD(qm::UniversalASTBasis, FeatureSignature, "feature_signature"),
               QM_JSON_FIELD(qm::UniversalASTBasis, FacetAxis, "facet_axis"),
               QM_JSON_FIELD(qm::UniversalASTBasis, FacetRelationAxis, "facet_relation_axis"),
               QM_JSON_FIELD(qm::UniversalASTBasis, LanguageFacet, "language_facet"),
               QM_JSON_FIELD(qm::UniversalASTBasis, CoverageLower, "coverage_lower"),
               QM_JSON_FIELD(qm::UniversalASTBasis, CoverageUpper, "coverage_upper"),
               QM_JSON_FIELD(qm::UniversalASTBasis, StructuralFacetSeed, "structural_facet_seed"),
               QM_JSON_FIELD(qm::UniversalASTBasis, FacetLayer, "facet_layer"),
               QM_JSON_FIELD(qm::UniversalASTBasis, StructuralLayer, "structural_layer"),
               QM_JSON_FIELD(qm::UniversalASTBasis, FacetConcreteRelation, "facet_concrete_relation"),
               QM_JSON_FIELD(qm::UniversalASTBasis, StructuralConcreteRelation, "structural_concrete_relation"),
               QM_JSON_FIELD(qm::UniversalASTBasis, FacetField, "facet_field"),
               QM_JSON_FIELD(qm::UniversalASTBasis, StructuralField, "structural_field"));

QM_JSON_RECORD(qm::UASTEmbedded,
               QM_JSON_FIELD(qm::UASTEmbedded, Basis, "basis"),
               QM_JSON_FIELD(qm::UASTEmbedded, BasisSHA256, "basis_sha256"));
