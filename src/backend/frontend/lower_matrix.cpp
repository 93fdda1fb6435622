/*
 * Lowers source text to a semantic program, trying up to three ways in turn. When a table bundle
 * resolves, the text is parsed with it and the producer's events are built into a document; if
 * that document is not usable, the same parse tree is projected instead. When the tables give no
 * program, the canonicaliser parses the text. Each way ends in the same wrapping step, which
 * copies settings out of the document, so the document must be complete by then.
 */
#include "backend/frontend/lower_matrix.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "backend/frontend/canonical_pipeline.h"
#include "backend/frontend/frontend_facts.h"
#include "backend/frontend/matrix_facts.h"
#include "backend/frontend/parse_node_projection.h"
#include "backend/frontend/producer_events.h"
#include "backend/model/statement.h"
#include "backend/semantic/feature_profile.h"
#include "backend/semantic/new_program.h"
#include "backend/uast/node_decode.h"
#include "backend/uast/surface.h"
#include "lang/language.h"
#include "matrixir/exec_ready_bundle.h"
#include "matrixir/glr_driver.h"
#include "matrixir/parse_producer.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm {

namespace {

enum class Route { Canonicalizer, Tables };

// The program around a finished UAST: settings copied from it, its metadata
// (kept equal to the UAST's), the UAST itself; the canonicaliser route adds
// the canonical R text and its relation graph, the table routes the
// contract table.
std::shared_ptr<SemanticProgram> programOf(UniversalASTDocument u, Route route, std::string compatibilityR,
                                           std::shared_ptr<matrixir::Graph> canonicalGraph = nullptr) {
  auto program = std::make_shared<SemanticProgram>();
  program->Evaluation = u.Evaluation;
  program->ValueModel = u.ValueModel;
  program->IndexBase = u.IndexBase;
  program->Types = u.Types;
  program->Origin = u.Origin;
  program->Extensions = u.Extensions;
  program->Contracts = u.Contracts;
  program->Dialects = u.Dialects;
  program->SemanticFeatures = u.SemanticFeatures;
  program->Evidence = u.Evidence;
  program->Metadata = u.Metadata;
  if (route == Route::Tables) {
    program->ContractSchema = u.ContractSchema;
    program->ContractTable = u.ContractTable;
    program->ContractRefs = u.ContractRefs;
  } else {
    program->CompatibilityR = std::move(compatibilityR);
    program->CanonicalGraph = std::move(canonicalGraph);
  }
  // The move comes after the settings are copied; done earlier, they would be read from an emptied
  // document.
  program->UniversalAST = std::make_shared<UniversalASTDocument>(std::move(u));
  return program;
}

std::shared_ptr<UniversalASTSurface> surfaceOf(std::string_view language, std::string_view text) {
  return std::make_shared<UniversalASTSurface>(NewUniversalASTSurface(language, text));
}

// True when some node is a placeholder for a construct the producer could
// not give ("unsupported." operators, any letter case).
bool hasUnsupportedPlaceholder(const UniversalASTDocument& u) {
  for (const UniversalASTNode& node : u.Nodes) {
    universalDecodedCommon common;
    // A non-empty error converts to true: a node that does not decode is passed over and does not
    // count as a placeholder.
    if (decodeUniversalCommon(node, common)) continue;
    if (unicode::ToLower(common.Operation.Operator).rfind("unsupported.", 0) == 0) return true;
  }
  return false;
}

Result<std::shared_ptr<SemanticProgram>> canonicalizerRoute(std::string_view language, std::string_view text) {
  matrixir::GenericLexerLREngine engine{std::string(language)};
  FrontendFactsBuilder builder;
  std::string compatibilityR;
  std::shared_ptr<matrixir::Graph> graph;
  {
    // The canonicaliser's program is let go once its facts are made: only
    // its R text and its relation graph are kept.
    QM_TRY_ASSIGN(matrixir::CanonicalProgram canonical, engine.Parse(text));
    QM_TRY(materializeStructuredMatrixFacts(language, canonical.SemanticEvents, builder));
    // Moved out only after the events have been read; closing the scope then frees the rest of the
    // canonical program before the document is built.
    compatibilityR = std::move(canonical.R);
    graph = std::move(canonical.Graph);
  }
  auto built = BuildCanonicalUniversalASTFromFrontendFacts(std::move(builder.Facts));
  if (!built.ok()) return Errorf("matrix structured facts to UAST: %w", built.error());
  UniversalASTDocument u = std::move(*built);
  u.Surface = surfaceOf(language, text);
  u.Metadata["frontend_route"] = "CANONICALIZE_ONLY";
  return programOf(std::move(u), Route::Canonicalizer, std::move(compatibilityR), std::move(graph));
}

}  // namespace

// Each byte of a directive line except a carriage return becomes one space, so byte offsets and
// line numbers still fit the source. "  #region A" with a CRLF line end becomes eleven spaces and
// the same line end.
std::string stripCSharpTriviaDirectives(std::string_view source) {
  std::string out(source);
  std::size_t start = 0;
  // `<=` admits the empty line after a final newline; the search then finds no further newline and
  // the loop ends.
  while (start <= out.size()) {
    std::size_t end = out.find('\n', start);
    const std::size_t stop = end == std::string::npos ? out.size() : end;
    const std::string_view trimmed = unicode::TrimSpace(std::string_view(out).substr(start, stop - start));
    bool trivia = false;
    for (std::string_view prefix : {"#nullable ", "#pragma ", "#region", "#endregion", "#line "}) {
      if (trimmed.substr(0, prefix.size()) == prefix) trivia = true;
    }
    if (trivia) {
      for (std::size_t i = start; i < stop; ++i) {
        if (out[i] != '\r') out[i] = ' ';
      }
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Lists the nearest directory first, two candidates per level, up to the root: from /a/b on POSIX
// the levels are /a/b, /a and /, which gives six paths. Existence is not checked here, and an
// unreadable working directory gives an empty list.
std::vector<std::string> executionReadyCandidates() {
  std::vector<std::string> out;
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::current_path(ec);
  if (ec) return out;
  while (true) {
    out.push_back((dir / "matrices" / "REAL_TS_MATRIX" / "execution_ready").string());
    out.push_back((dir / ".cache" / "execution-ready-in" / "matrix_execution_ready").string());
    std::filesystem::path parent = dir.parent_path();
    // The parent of a root is the root itself, so without this test the loop would never end.
    if (parent == dir || parent.empty()) break;
    dir = std::move(parent);
  }
  return out;
}

// The profile function works on a program, so an empty one is made with the document's evaluation
// setting and only the features are taken from it. If attaching fails, the document keeps the
// features it had.
void attachMatrixSemanticProfile(std::string_view language, UniversalASTDocument* u) {
  if (u == nullptr) return;
  std::shared_ptr<SemanticProgram> scratch = NewSemanticProgram(std::make_shared<BlockStmt>(), u->Evaluation);
  if (AttachSemanticFeatureProfile(scratch.get(), language)) return;
  u->SemanticFeatures = scratch->SemanticFeatures;
}

// Program and document hold separate metadata maps; writing just one would let them drift apart.
void setProgramMetadata(SemanticProgram& program, const std::string& key, const std::string& value) {
  program.Metadata[key] = value;
  if (program.UniversalAST) program.UniversalAST->Metadata[key] = value;
}

Result<std::shared_ptr<SemanticProgram>> LowerMatrixLanguageFromTables(std::string_view language,
                                                                      std::string_view source,
                                                                      const std::string& tableDir) {
  const std::string lang(language);
  matrixir::GenericLexerLREngine engine{lang};
  matrixir::RealParseResult parsed = engine.ParseRealNodes(source, tableDir);
  if (parsed.Err) return parsed.Err;
  if (!parsed.Ok || !parsed.Root) return Errorf("table-driven frontend did not produce a parse node for %s", lang);
  std::string hash;
  // A directory that does not resolve as a bundle leaves the hash empty; the metadata entry is
  // still written and lowering goes on.
  if (auto bundle = matrixir::ResolveExecutionReadyBundle(tableDir, {}); bundle.ok()) hash = bundle->Hash;
  auto tableRoute = [&](UniversalASTDocument u, std::string_view route) {
    // Features and metadata must be set before `programOf`, because it copies both into the
    // program.
    attachMatrixSemanticProfile(lang, &u);
    u.Metadata["frontend_route"] = std::string(route);
    u.Metadata["frontend_table_bundle_hash"] = hash;
    u.Metadata["frontend_table_bundle_language"] = lang;
    u.Surface = surfaceOf(lang, source);
    return programOf(std::move(u), Route::Tables, "");
  };

  // The producer's events, when every step of them gives a usable UAST.
  if (auto tables = matrixir::LoadExecutionReadyTables(tableDir, lang); tables.ok()) {
    std::vector<matrixir::CanonicalSemanticEvent> events =
        matrixir::GenericProducerEngine{}.ProduceParseNode(lang, *tables, parsed.Root.get());
    for (matrixir::CanonicalSemanticEvent& e : events) {
      e.StructureKind = std::string(producerStructureConstruct(e.StructureKind));
    }
    refineProducerEvents(source, parsed.Root.get(), events);
    FrontendFactsBuilder builder;
    // No error leaves this attempt: tables that do not load, an empty event list, failed facts or
    // a failed build all lead to the projection below.
    if (!events.empty() && !materializeStructuredMatrixFacts(lang, events, builder)) {
      auto built = BuildCanonicalUniversalASTFromFrontendFacts(std::move(builder.Facts));
      // A document of one node or with a placeholder is turned down even though it was built
      // without error, so that the projection gets its chance.
      if (built.ok() && built->Nodes.size() > 1 && !hasUnsupportedPlaceholder(*built)) {
        return tableRoute(std::move(*built), "TABLE_PLUS_GENERIC_PRODUCER");
      }
    }
  }

  auto projected = BuildCanonicalUniversalASTFromParseNode(lang, parsed.Root.get());
  if (!projected.ok()) return Errorf("parse node to canonical UAST: %w", projected.error());
  return tableRoute(std::move(*projected), "TABLE_PARSE_NODE_PROJECTION");
}

Result<std::shared_ptr<SemanticProgram>> LowerMatrixLanguage(std::string_view language, std::string_view source) {
  std::string text(source);
  if (IsLanguage(language, LanguageId::CSharp)) text = stripCSharpTriviaDirectives(text);
  const char* dir = std::getenv("QUILLMORPH_EXECUTION_READY_DIR");
  auto bundle = matrixir::ResolveExecutionReadyBundle(dir == nullptr ? std::string() : std::string(dir),
                                                      executionReadyCandidates());
  // Kept in case the canonicaliser fails too. Without a bundle it stays empty, and the
  // canonicaliser's error is then returned as it is.
  Error tableError;
  if (bundle.ok()) {
    auto program = LowerMatrixLanguageFromTables(language, text, bundle->Dir);
    if (program.ok() && *program) return program;
    tableError = program.ok() ? Error::New("table-driven route gave no program") : program.error();
  }
  auto program = canonicalizerRoute(language, text);
  // The graph is the source's only when the canonicaliser read the source
  // itself, not the text blanked of C#'s directives.
  if (program.ok() && *program && text != source) (*program)->CanonicalGraph.reset();
  if (program.ok() || !tableError) return program;
  // Both texts are joined, but the canonicaliser's error is the one wrapped as the cause.
  return Error::Wrap(program.error().Text() + "; table-driven route: " + tableError.Text(), program.error());
}

}  // namespace qm
