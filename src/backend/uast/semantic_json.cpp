#include "backend/uast/semantic_json.h"

#include <map>

#include "backend/model/statement.h"
#include "backend/semantic/document_decoration.h"
#include "backend/semantic/document_tree.h"
#include "backend/semantic/evidence_check.h"
#include "backend/semantic/feature_profile.h"
#include "backend/semantic/new_program.h"
#include "backend/semantic/semantic_walk.h"
#include "backend/semantic/tree_document.h"
#include "backend/semantic/type_relations.h"
#include "backend/semantic/typed_operation.h"
#include "backend/semantic/typed_requirements.h"
#include "backend/uast/document.h"
#include "backend/uast/outside_document.h"
#include "backend/uast/semantic_compat.h"
#include "backend/uast/semantic_document.h"
#include "backend/uast/syntax_cycle.h"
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

// The most JSON values (containers, strings and keys, numbers and literals)
// a document may hold. Each is some hundred bytes once read, whatever its
// size in the text, so a document is counted before it is read: this bounds
// what reading it builds (a program's document holds far fewer).
constexpr size_t kMaxDocumentValues = 2'000'000;

// Whether the JSON text `data` holds more than `most` values, counted as
// above. Malformed text is counted as far as it goes (the reader judges it).
bool moreValuesThan(std::string_view data, size_t most) {
  size_t values = 0;
  bool inString = false;
  bool inScalar = false;
  for (size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    const bool delimiter = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':' || c == '[' ||
                           c == ']' || c == '{' || c == '}' || c == '"';
    if (inScalar && !delimiter) continue;
    inScalar = false;
    if (c == '"') {
      inString = true;
    } else if (!delimiter) {
      inScalar = true;
    } else if (c != '[' && c != '{') {
      continue;
    }
    if (++values > most) return true;
  }
  return false;
}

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
  // Written in canonical form directly (members sorted as they are written).
  return json::MarshalCanonical(*program->UniversalAST);
}

Result<std::shared_ptr<SemanticProgram>> ParseSemanticJSON(std::string_view data) {
  if (moreValuesThan(data, kMaxDocumentValues)) {
    return Errorf("semantic document JSON: more than %d values", kMaxDocumentValues);
  }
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
  QM_TRY(checkOutsideUniversalAST(*document));
  QM_TRY(validateUniversalASTDocument(document.get()));
  QM_TRY(checkUniversalSyntaxAcyclic(*document));
  auto program = std::make_shared<SemanticProgram>();
  // The program's settings (origin with its modules, metadata, ...) are the
  // document's; a statement view below may replace them with its own.
  static_cast<ProgramSettings&>(*program) = static_cast<const ProgramSettings&>(*document);
  program->Evidence = document->Evidence;
  program->UniversalAST = document;
  program->ContractSchema = document->ContractSchema;
  program->ContractTable = document->ContractTable;
  program->ContractRefs = document->ContractRefs;
  auto frontend = document->Metadata.find("frontend");
  bool native_go = frontend != document->Metadata.end() && frontend->second == "native-go-uast-v1";
  if (document->Projection == "semantic_document.v1" && !native_go) {
    // The compatibility view installs the statement tree and the document's
    // settings; when it cannot be derived the program has no tree.
    (void)documentFromCanonicalUniversalAST(program.get());
  }
  return program;
}

Result<std::shared_ptr<SemanticProgram>> ParseSemanticDocument(const SemanticDocument& document) {
  if (document.UniversalAST) QM_TRY(checkOutsideUniversalAST(*document.UniversalAST));
  SemanticDocument copy = document;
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
  QM_TRY_ASSIGN(StmtPtr tree, documentStatementAST(copy.Root));
  if (tree->kind() != StmtKind::Block) return Error::New("semantic document root must be a block");
  std::shared_ptr<BlockStmt> block(static_cast<BlockStmt*>(tree.release()));

  const bool typed = copy.TypeRelations || !copy.TypeTable.empty() || copy.TypeGraph.Rows != 0 ||
                     copy.TypeGraph.Cols != 0 || copy.TypeGraph.NonZeros() != 0;
  if (typed) {
    QM_TRY_ASSIGN(SemanticTypeTable derived, deriveTypeTable(copy.Root));
    QM_TRY_ASSIGN(std::string given, json::Marshal(copy.TypeTable));
    QM_TRY_ASSIGN(std::string rebuilt, json::Marshal(derived.Table));
    if (given != rebuilt || !sameSparse(copy.TypeGraph, derived.Graph)) {
      return Error::New("semantic type table or type graph does not match HIR");
    }
    if (copy.TypeRelations) {
      QM_TRY_ASSIGN(SemanticTypeRelations relations, deriveTypeRelations(&copy.Root, derived.Table));
      if (!copy.TypeRelations->Nominal) relations.Nominal = nullptr;
      if (!copy.TypeRelations->Equivalence) relations.Equivalence = nullptr;
      QM_TRY_ASSIGN(std::string givenRelations, json::Marshal(*copy.TypeRelations));
      QM_TRY_ASSIGN(std::string rebuiltRelations, json::Marshal(relations));
      if (givenRelations != rebuiltRelations) return Error::New("semantic type relations do not match HIR");
    }
  }

  std::shared_ptr<SemanticProgram> program = NewSemanticProgram(block, copy.Evaluation);
  if (program->ValueModel == "tagged_exact_scalars_v1" && copy.ValueModel != program->ValueModel) {
    return Error::New("typed operations require exact scalar value contract");
  }
  program->ValueModel = copy.ValueModel;
  program->IndexBase = copy.IndexBase;
  program->Types = copy.Types;
  program->Origin = copy.Origin;
  program->Metadata = copy.Metadata;
  program->Extensions = copy.Extensions;
  program->Contracts = copy.Contracts;
  program->Dialects = copy.Dialects;
  program->SemanticFeatures = copy.SemanticFeatures;
  QM_TRY(validateSemanticFeatureModel(program->SemanticFeatures.get(), program->Origin.SourceLanguage));
  QM_TRY(validateDialects(program->Dialects));
  if (program->Origin.SourceLanguage.empty() || program->Origin.EntryPoint.empty()) {
    return Error::New("semantic origin missing source language or entry point");
  }
  QM_TRY(validateSemanticEvidence(copy.Evidence, program->Evidence));
  QM_TRY_ASSIGN(SemanticDocument own, Document(program.get()));

  // The input tree without its spans, through its JSON form.
  QM_TRY_ASSIGN(std::string rootText, json::Marshal(copy.Root));
  SemanticStatement stripped;
  QM_TRY(json::Unmarshal(rootText, stripped, json::DecodeMode::Lenient));
  std::map<int64_t, SemanticSourceSpan> spans;
  sourceSpanVisitor strip(spans, /*restore=*/false);
  QM_TRY(WalkSemanticStatement(&stripped, &strip));
  QM_TRY_ASSIGN(std::string input, json::Marshal(stripped));
  QM_TRY_ASSIGN(std::string output, json::Marshal(own.Root));
  input = canonicalizeScopeIDs(input);
  output = canonicalizeScopeIDs(output);
  if (input != output) {
    TextDifference d = firstDifference(input, output);
    return Errorf(
        "semantic executable tree contains inconsistent or unsupported annotations; refusing information loss "
        "(first difference at byte %d, input=%s, output=%s)",
        static_cast<int64_t>(d.Prefix), d.Left, d.Right);
  }
  program->nodeSources = std::move(spans);
  program->sourceTree = std::move(output);
  program->UniversalAST = copy.UniversalAST;
  return program;
}

}  // namespace qm
