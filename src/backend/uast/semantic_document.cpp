/*
 * Builds the semantic document of a program and writes the result back into that program. A
 * program with a universal AST has its document derived from that AST; one without has its
 * statement tree converted, numbered, decorated, typed and reconciled into an AST. Both routes
 * pass the signature and call checks before installLegacyProgramView touches the program. The
 * second route also stores the AST it produced, so the next call for that program takes the first
 * route. That route needs the execution-contract check, a process-wide function pointer, to have
 * been installed beforehand.
 */
#include "backend/uast/semantic_document.h"

#include <atomic>
#include <map>
#include <memory>
#include <utility>

#include "backend/model/statement.h"
#include "backend/semantic/call_resolution.h"
#include "backend/semantic/document_decoration.h"
#include "backend/semantic/document_tree.h"
#include "backend/semantic/feature_profile.h"
#include "backend/semantic/semantic_walk.h"
#include "backend/semantic/signature.h"
#include "backend/semantic/tree_document.h"
#include "backend/semantic/type_relations.h"
#include "backend/semantic/typed_operation.h"
#include "backend/uast/document.h"
#include "support/format.h"

namespace qm {

namespace {

Error executionCheckUnavailable(const UniversalASTDocument*) {
  return Error::New("universal execution contract check is not available");
}

// The static inside the function is initialised on first use, so a check can be installed from
// another file's static initialiser whatever the initialisation order. The atomic lets a store and
// a load on different threads meet without a data race.
std::atomic<UniversalExecutionContractCheck>& executionCheck() {
  static std::atomic<UniversalExecutionContractCheck> check{&executionCheckUnavailable};
  return check;
}

// The two checks a document passes before a program takes it.
Error checkSignaturesAndCalls(SemanticDocument& document) {
  if (auto signatures = validateSignatureContracts(document); !signatures.ok()) return signatures.error();
  if (auto calls = validateCallResolutions(document); !calls.ok()) return calls.error();
  return Error();
}

}  // namespace

void SetUniversalExecutionContractCheck(UniversalExecutionContractCheck check) {
  // Null puts the refusing default back, so the stored pointer can be called without a null test.
  executionCheck().store(check != nullptr ? check : &executionCheckUnavailable);
}

Error validateUniversalExecutionContractsSeam(const UniversalASTDocument* document) {
  return executionCheck().load()(document);
}

Result<std::string> MarshalSemanticDocument(const SemanticDocument& document) { return json::Marshal(document); }

void installLegacyProgramView(SemanticProgram* program, const SemanticDocument& document) {
  if (program == nullptr) return;
  auto tree = documentStatementAST(document.Root);
  // The failed conversion is tested first because `*tree` may be read only when the result is ok.
  // The outcome is not returned: a caller learns of it from a null Body.
  if (!tree.ok() || (*tree)->kind() != StmtKind::Block) {
    program->Body = nullptr;
    return;
  }
  // The kind test above is what makes this downcast valid. release() gives up the result's
  // ownership, so the shared pointer becomes the sole owner.
  program->Body = std::shared_ptr<BlockStmt>(static_cast<BlockStmt*>(tree->release()));
  program->Evaluation = document.Evaluation;
  program->ValueModel = document.ValueModel;
  program->IndexBase = document.IndexBase;
  program->Types = document.Types;
  program->Origin = document.Origin;
  program->Metadata = document.Metadata;
  program->Extensions = document.Extensions;
  program->Contracts = document.Contracts;
  program->Dialects = document.Dialects;
  program->SemanticFeatures = document.SemanticFeatures;
  program->Evidence = document.Evidence;
}

Result<SemanticDocument> documentFromCanonicalUniversalAST(SemanticProgram* program) {
  if (program == nullptr) return Error::New("missing semantic program");
  const std::shared_ptr<UniversalASTDocument>& ast = program->UniversalAST;
  if (!ast) return Error::New("semantic program has no universal AST");
  QM_TRY(validateUniversalASTDocument(ast.get()));
  if (ast->Projection != "semantic_document.v1" && ast->Projection != "frontend_facts.v1") {
    return Error::New("universal AST payload is canonical but has no SemanticDocument compatibility view");
  }
  if (!ast->Dialects.empty()) {
    return Error::New("universal AST dialect contracts have no lossless SemanticDocument compatibility view");
  }
  QM_TRY(validateUniversalExecutionContractsSeam(ast.get()));
  QM_TRY_ASSIGN(SemanticDocument document, SemanticDocumentFromUniversalAST(ast));
  QM_TRY(validateSemanticFeatureModel(document.SemanticFeatures.get(), document.Origin.SourceLanguage));
  QM_TRY(validateDialects(document.Dialects));
  QM_TRY(checkSignaturesAndCalls(document));
  // The steps that can return an error come before this line, so a refused AST leaves the program
  // as it was.
  installLegacyProgramView(program, document);
  return document;
}

Result<SemanticDocument> Document(SemanticProgram* program) {
  if (program == nullptr) return Error::New("missing semantic program");
  if (program->UniversalAST) return documentFromCanonicalUniversalAST(program);
  if (!program->Body) return Error::New("missing semantic program body");
  if (program->Evaluation != "lazy_demand" && program->Evaluation != "eager_left_to_right") {
    return Errorf("unknown evaluation contract %q", program->Evaluation);
  }
  if (!validValueContract(program->ValueModel, program->Types) || program->IndexBase != 1) {
    return Error::New("unmodeled semantic value contract");
  }
  QM_TRY_ASSIGN(SemanticStatement root, documentStatement(program->Body.get()));
  QM_TRY(assignDocumentIDs(root));
  decorateDocument(root, program->IndexBase, program->Evidence);
  if (!program->nodeSources.empty()) {
    QM_TRY_ASSIGN(std::string text, json::Marshal(root));
    // ParseSemanticDocument records this text from a tree that has no restored spans, so the
    // comparison has to run before the restore below. Scope IDs are put in canonical form so that
    // a different numbering alone does not count as a mutation.
    if (canonicalizeScopeIDs(text) != program->sourceTree) {
      return Error::New("source mapping invalidated by tree mutation; remap source spans explicitly");
    }
    std::map<int64_t, SemanticSourceSpan> spans = program->nodeSources;
    sourceSpanVisitor restore(spans, /*restore=*/true);
    QM_TRY(WalkSemanticStatement(&root, &restore));
  }
  QM_TRY_ASSIGN(SemanticTypeTable types, deriveTypeTable(root));
  // The relations read the derived table, so they are computed before the table is moved into the
  // document.
  QM_TRY_ASSIGN(SemanticTypeRelations relations, deriveTypeRelations(&root, types.Table));
  QM_TRY(validateSemanticFeatureModel(program->SemanticFeatures.get(), program->Origin.SourceLanguage));

  SemanticDocument document;
  document.SchemaVersion = kSemanticDocumentSchemaVersion;
  document.Schema = std::string(kSemanticDocumentSchema);
  document.ContractSchema = program->ContractSchema;
  document.Evaluation = program->Evaluation;
  document.ValueModel = program->ValueModel;
  document.IndexBase = program->IndexBase;
  document.Types = program->Types;
  document.Origin = program->Origin;
  document.Metadata = program->Metadata;
  document.Extensions = program->Extensions;
  document.Contracts = program->Contracts;
  document.Dialects = program->Dialects;
  document.SemanticFeatures = program->SemanticFeatures;
  document.TypeTable = std::move(types.Table);
  document.TypeGraph = std::move(types.Graph);
  document.TypeRelations = std::make_shared<SemanticTypeRelations>(std::move(relations));
  document.ContractTable = program->ContractTable;
  document.ContractRefs = program->ContractRefs;
  document.Root = std::move(root);
  document.Evidence = program->Evidence;

  QM_TRY(reconcileUniversalAST(document));
  // The AST's contract fields replace those copied from the program, which keeps the document and
  // the AST it carries in agreement.
  if (document.UniversalAST) {
    document.ContractSchema = document.UniversalAST->ContractSchema;
    document.ContractTable = document.UniversalAST->ContractTable;
    document.ContractRefs = document.UniversalAST->ContractRefs;
  }
  // The checks run before the program takes anything, so that a program
  // refused here keeps its tree and is refused again on the next attempt.
  QM_TRY(checkSignaturesAndCalls(document));
  program->UniversalAST = document.UniversalAST;
  installLegacyProgramView(program, document);
  return document;
}

}  // namespace qm

void qm::json::Codec<qm::SemanticDocument, void>::Write(Writer& w, const qm::SemanticDocument& document) {
  if (!qm::IsStandardSemanticDocument(document)) {
    // Casting to the base picks the wire record's codec; encoding the derived type would come back
    // to this function.
    Encode(w, static_cast<const qm::SemanticDocumentWire&>(document));
    return;
  }
  // Reconciling changes the document, which is const here, hence the copy. An error is handed to
  // the writer before anything is encoded.
  qm::SemanticDocument copy = document;
  if (qm::Error err = qm::reconcileUniversalAST(copy)) {
    w.Fail(err);
    return;
  }
  Encode(w, static_cast<const qm::SemanticDocumentWire&>(copy));
}
