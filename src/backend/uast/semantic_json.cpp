#include "backend/uast/semantic_json.h"

#include "backend/uast/semantic_document.h"
#include "backend/semantic/typed_operation.h"
#include "backend/semantic/typed_requirements.h"
#include "backend/uast/document.h"
#include "support/format.h"
#include "support/json.h"

namespace qm::semantic_json_detail {

// The one member the shape probe reads; every other member is ignored.
struct BasisProbe {
  std::string BasisSHA256;
};

}  // namespace qm::semantic_json_detail

QM_JSON_RECORD(qm::semantic_json_detail::BasisProbe,
               QM_JSON_FIELD(qm::semantic_json_detail::BasisProbe, BasisSHA256, "basis_sha256"));

namespace qm {

namespace {

// Reads the first JSON value of `data` strictly into `out`; `prefix` names the
// reader in its errors.
template <class T>
Error ReadOneStrict(std::string_view data, T& out, std::string_view prefix) {
  json::ParseOptions first;
  first.exactly_one = false;
  auto value = json::Parse(data, first);
  if (!value.ok()) return Errorf("%s: %w", prefix, value.error());
  if (Error err = json::Decode(*value, out, json::DecodeMode::Strict)) return Errorf("%s: %w", prefix, err);
  json::ParseOptions whole;
  whole.exactly_one = true;
  if (!json::Parse(data, whole).ok()) return Errorf("%s: expected exactly one document", prefix);
  return Error();
}

}  // namespace

Result<std::string> MarshalSemanticJSON(SemanticProgram* program) {
  if (program != nullptr && program->UniversalAST) return MarshalUniversalASTJSON(program);
  QM_TRY_ASSIGN(SemanticDocument document, Document(program));
  return MarshalSemanticDocument(document);
}

Result<std::string> MarshalUniversalASTJSON(SemanticProgram* program) {
  if (program == nullptr || !program->UniversalAST) return Error::New("semantic program has no universal AST");
  QM_TRY(validateUniversalASTDocument(program->UniversalAST.get()));
  QM_TRY_ASSIGN(std::string text, json::Marshal(*program->UniversalAST));
  return json::CanonicalJSONBytes(text);
}

Result<std::shared_ptr<SemanticProgram>> ParseSemanticJSON(std::string_view data) {
  // Probe: the whole input read as a record with the single member
  // "basis_sha256" (keys matched as the ordinary record reader matches them);
  // a non-empty digest marks a canonical UAST.
  json::ParseOptions whole;
  whole.exactly_one = true;
  if (auto value = json::Parse(data, whole); value.ok()) {
    semantic_json_detail::BasisProbe probe;
    if (json::Decode(*value, probe, json::DecodeMode::Lenient).ok() && !probe.BasisSHA256.empty()) {
      return ParseUniversalASTJSON(data);
    }
  }
  SemanticDocument document;
  QM_TRY(ReadOneStrict(data, document, "semantic document JSON"));
  return ParseSemanticDocument(document);
}

Result<std::shared_ptr<SemanticProgram>> ParseUniversalASTJSON(std::string_view data) {
  auto document = std::make_shared<UniversalASTDocument>();
  QM_TRY(ReadOneStrict(data, *document, "universal AST JSON"));
  QM_TRY(validateUniversalASTDocument(document.get()));
  auto program = std::make_shared<SemanticProgram>();
  program->UniversalAST = document;
  program->ContractSchema = document->ContractSchema;
  program->ContractTable = document->ContractTable;
  program->ContractRefs = document->ContractRefs;
  auto frontend = document->Metadata.find("frontend");
  bool native_go = frontend != document->Metadata.end() && frontend->second == "native-go-uast-v1";
  if (document->Projection == "semantic_document.v1" && !native_go) {
    // The compatibility view installs the statement tree and the document's
    // settings; when it cannot be derived the program has no tree.
    (void)Document(program.get());
  }
  return program;
}

Result<std::shared_ptr<SemanticProgram>> ParseSemanticDocument(const SemanticDocument& document) {
  SemanticDocument copy = document;
  // Malformed typed operations refuse the document before anything else.
  QM_TRY(typedRequirements(copy).error);
  if (!IsStandardSemanticDocument(document)) {
    return Errorf("unsupported semantic document schema %q version %d", document.Schema, document.SchemaVersion);
  }
  if (document.Evaluation != "lazy_demand" && document.Evaluation != "eager_left_to_right") {
    return Errorf("unknown semantic evaluation contract %q", document.Evaluation);
  }
  if (!validValueContract(document.ValueModel, document.Types) || document.IndexBase != 1) {
    return Error::New("unmodeled semantic value contract");
  }
  QM_TRY(reconcileUniversalAST(copy));
  return Error::New("semantic document reading of a statement tree is not available");
}

}  // namespace qm
