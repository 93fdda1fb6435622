/*
 * Compiles in one place the special members and JSON code of the records built around the program
 * settings, plus the check that tells whether a document's schema is the supported one.
 */
#include "backend/model/semantic_document.h"

namespace qm {

// Copying is memberwise, so both records then point at the same SemanticFeatures;
// CopySemanticProgram exists to separate them.
ProgramSettings::ProgramSettings() = default;
ProgramSettings::ProgramSettings(const ProgramSettings&) = default;
ProgramSettings::ProgramSettings(ProgramSettings&&) noexcept = default;
ProgramSettings& ProgramSettings::operator=(const ProgramSettings&) = default;
ProgramSettings& ProgramSettings::operator=(ProgramSettings&&) noexcept = default;
ProgramSettings::~ProgramSettings() = default;

UniversalASTDocument::UniversalASTDocument() = default;
UniversalASTDocument::UniversalASTDocument(const UniversalASTDocument&) = default;
UniversalASTDocument::UniversalASTDocument(UniversalASTDocument&&) noexcept = default;
UniversalASTDocument& UniversalASTDocument::operator=(const UniversalASTDocument&) = default;
UniversalASTDocument& UniversalASTDocument::operator=(UniversalASTDocument&&) noexcept = default;
UniversalASTDocument::~UniversalASTDocument() = default;

SemanticDocumentWire::SemanticDocumentWire() = default;
SemanticDocumentWire::SemanticDocumentWire(const SemanticDocumentWire&) = default;
SemanticDocumentWire::SemanticDocumentWire(SemanticDocumentWire&&) noexcept = default;
SemanticDocumentWire& SemanticDocumentWire::operator=(const SemanticDocumentWire&) = default;
SemanticDocumentWire& SemanticDocumentWire::operator=(SemanticDocumentWire&&) noexcept = default;
SemanticDocumentWire::~SemanticDocumentWire() = default;

// Both parts must match: version 1 under another schema name gives false, as does a
// default-constructed document, whose version is 0.
bool IsStandardSemanticDocument(const SemanticDocumentWire& document) {
  return document.SchemaVersion == kSemanticDocumentSchemaVersion && document.Schema == kSemanticDocumentSchema;
}

}  // namespace qm

QM_JSON_INSTANTIATE(qm::UniversalASTReference);
QM_JSON_INSTANTIATE(qm::UniversalASTNode);
QM_JSON_INSTANTIATE(qm::UniversalASTRelation);
QM_JSON_INSTANTIATE(qm::UniversalASTSurface);
QM_JSON_INSTANTIATE(qm::UniversalASTDocument);

// Pairs with the QM_JSON_EXTERN in the header; without it, code relying on that declaration would
// find no definition when linking.
QM_JSON_INSTANTIATE(qm::SemanticDocumentWire);
