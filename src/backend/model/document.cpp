/*
 * Compiles in one translation unit what the record header only declares: the special members of
 * the five large records, the span check, the type key and the JSON readers and writers. The
 * records are plain data, and the member tables in the header decide which JSON members are read
 * and written. SemanticTypeKey goes through that same writer, so a change to the table of
 * SemanticType changes the keys too.
 */
#include "backend/model/document.h"

namespace qm {

// Defaulted here, where SemanticField and SemanticTypeTerm are complete, so the vectors of them
// can be built and destroyed. The copy goes member by member: pointers such as Element are shared
// with the source, not cloned.
SemanticType::SemanticType() = default;
SemanticType::SemanticType(const SemanticType&) = default;
SemanticType::SemanticType(SemanticType&&) noexcept = default;
SemanticType& SemanticType::operator=(const SemanticType&) = default;
SemanticType& SemanticType::operator=(SemanticType&&) noexcept = default;
SemanticType::~SemanticType() = default;

SemanticSemantics::SemanticSemantics() = default;
SemanticSemantics::SemanticSemantics(const SemanticSemantics&) = default;
SemanticSemantics::SemanticSemantics(SemanticSemantics&&) noexcept = default;
SemanticSemantics& SemanticSemantics::operator=(const SemanticSemantics&) = default;
SemanticSemantics& SemanticSemantics::operator=(SemanticSemantics&&) noexcept = default;
SemanticSemantics::~SemanticSemantics() = default;

SemanticExpression::SemanticExpression() = default;
SemanticExpression::SemanticExpression(const SemanticExpression&) = default;
SemanticExpression::SemanticExpression(SemanticExpression&&) noexcept = default;
SemanticExpression& SemanticExpression::operator=(const SemanticExpression&) = default;
SemanticExpression& SemanticExpression::operator=(SemanticExpression&&) noexcept = default;
SemanticExpression::~SemanticExpression() = default;

SemanticStatement::SemanticStatement() = default;
SemanticStatement::SemanticStatement(const SemanticStatement&) = default;
SemanticStatement::SemanticStatement(SemanticStatement&&) noexcept = default;
SemanticStatement& SemanticStatement::operator=(const SemanticStatement&) = default;
SemanticStatement& SemanticStatement::operator=(SemanticStatement&&) noexcept = default;
SemanticStatement::~SemanticStatement() = default;

SemanticEvidence::SemanticEvidence() = default;
SemanticEvidence::SemanticEvidence(const SemanticEvidence&) = default;
SemanticEvidence::SemanticEvidence(SemanticEvidence&&) noexcept = default;
SemanticEvidence& SemanticEvidence::operator=(const SemanticEvidence&) = default;
SemanticEvidence& SemanticEvidence::operator=(SemanticEvidence&&) noexcept = default;
SemanticEvidence::~SemanticEvidence() = default;

bool SemanticSourceSpan::Valid() const {
  // EndOffset needs no sign test of its own: once StartOffset is at least 0, an end that is not
  // below it cannot be negative.
  if (StartOffset < 0 || EndOffset < StartOffset) return false;
  if (StartLine < 0 || EndLine < 0 || EndLine < StartLine) return false;
  if (StartColumn < 0 || EndColumn < 0) return false;
  if (StartLine == EndLine && EndColumn < StartColumn) return false;
  return true;
}

std::string SemanticTypeKey(const SemanticType& type) {
  // A failed write gives the empty string and the error text is dropped. A type with nothing set
  // still gives {}, so the two results differ.
  auto text = json::Marshal(type);
  return text.ok() ? *text : std::string();
}

}  // namespace qm

// One line for each QM_JSON_EXTERN of the header. A record declared extern there needs its line
// here, or its users find no compiled reader and writer at link time.
QM_JSON_INSTANTIATE(qm::SemanticType);
QM_JSON_INSTANTIATE(qm::SemanticField);
QM_JSON_INSTANTIATE(qm::SemanticTypeTerm);
QM_JSON_INSTANTIATE(qm::SemanticTypeDefinition);
QM_JSON_INSTANTIATE(qm::SemanticSourceSpan);
QM_JSON_INSTANTIATE(qm::SemanticSemantics);
QM_JSON_INSTANTIATE(qm::SemanticOperation);
QM_JSON_INSTANTIATE(qm::SemanticCallCandidate);
QM_JSON_INSTANTIATE(qm::SemanticCallResolution);
QM_JSON_INSTANTIATE(qm::SemanticArgument);
QM_JSON_INSTANTIATE(qm::SemanticParameter);
QM_JSON_INSTANTIATE(qm::SemanticFunction);
QM_JSON_INSTANTIATE(qm::SemanticExpression);
QM_JSON_INSTANTIATE(qm::SemanticStatement);
QM_JSON_INSTANTIATE(qm::SemanticTypeContract);
QM_JSON_INSTANTIATE(qm::SemanticOrigin);
QM_JSON_INSTANTIATE(qm::SemanticContracts);
QM_JSON_INSTANTIATE(qm::SemanticDialectOperation);
QM_JSON_INSTANTIATE(qm::SemanticDialect);
QM_JSON_INSTANTIATE(qm::SemanticFeatureBasis);
QM_JSON_INSTANTIATE(qm::SemanticFeatureModel);
QM_JSON_INSTANTIATE(qm::SemanticTypeEdge);
QM_JSON_INSTANTIATE(qm::SemanticNominalRelations);
QM_JSON_INSTANTIATE(qm::SemanticTypeEquivalence);
QM_JSON_INSTANTIATE(qm::SemanticTypeRelations);
QM_JSON_INSTANTIATE(qm::SemanticContract);
QM_JSON_INSTANTIATE(qm::SemanticContractReference);
QM_JSON_INSTANTIATE(qm::SemanticNode);
QM_JSON_INSTANTIATE(qm::SemanticScopeSemantics);
QM_JSON_INSTANTIATE(qm::SemanticScope);
QM_JSON_INSTANTIATE(qm::SemanticBindingSemantics);
QM_JSON_INSTANTIATE(qm::SemanticBinding);
QM_JSON_INSTANTIATE(qm::SemanticEvidence);
