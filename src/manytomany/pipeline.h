// The translation pipeline: parse a source into a semantic program, link the
// modules it names, then climb the ladder of routes (direct, lowered, through
// an intermediate language, compatibility) until the target's own checker
// accepts a text; plus the smaller entries the batch driver's other modes
// use (parse, read a semantic document, emit, the SP form both ways).
//
// Every operation is offered twice: as a free function using the system's
// real services, and as a method of `Pipeline`, whose services can be
// replaced (tests inject doubles at these seams).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/lowering/trace.h"
#include "backend/modules/store.h"
#include "backend/model/program.h"
#include "manytomany/checker.h"
#include "manytomany/trace.h"
#include "support/result.h"

namespace qm {

namespace matrixir {
class Graph;
}

// A parsed program as the pipeline hands it around. Copies share the
// semantic program.
struct Program {
  std::shared_ptr<SemanticProgram> Semantic;
  std::string Source;  // normalised source id, or "semantic"
  // The relation graph of canonical actions the frontend's canonicaliser
  // built from the source (taken from the semantic program by Parse); null
  // when the program was read another way.
  std::shared_ptr<matrixir::Graph> Graph;
  std::string CanonicalR;
};

struct TranspileRequest {
  std::string Source;
  std::string SourceLanguage;
  std::string TargetLanguage;
  std::string EntryPoint;
  std::string ModuleBaseDir;
  std::string ModuleStoreRoot;
  bool EmbedAllModules = false;
  SemanticModuleEmbeddingMode ModuleEmbeddingMode;
  bool DisableRuntimeFallback = false;
  // Whether the trace gets the digest of the parsed program (UASTSHA256): a
  // canonical write of the whole document, which a caller that never reads
  // the trace can spare.
  bool DigestUAST = true;
};

struct TranspileTrace {
  int64_t SourceLength = 0;
  std::string SourceSHA256;
  std::string NormalizedSourceSHA256;
  std::string SourceLanguage;
  std::string TargetLanguage;
  std::string EntryPoint;
  std::string UASTSHA256;
  std::string ProjectionMode;
  std::string FinalSourceSHA256;
  std::string ErrorClass;
  bool NativeAttempt = false;
  bool RuntimeFallback = false;
  std::string IntermediateRoute;
  bool UniversalLoweringAttempt = false;
  bool UniversalLoweringSuccess = false;
  int64_t UniversalLoweringIterations = 0;
  std::vector<std::string> UniversalLoweringRules;
  std::vector<std::string> UniversalLoweringResiduals;
};

struct TranspileResult {
  std::string Code;  // empty on failure
  TranspileTrace Trace;
};

// The record of a successful intermediate route (hashes: lower-case hex SHA-256).
struct semanticIntermediateRoute {
  std::string Language;
  std::string Route;
  std::string Leg1InputHash;
  std::string Leg1OutputHash;
  std::string Leg2InputHash;
  std::string Leg2OutputHash;
  std::string RootUASTHash;
  std::string IntermediateUASTHash;
  std::string FinalUASTHash;
};

struct IntermediateResult {
  std::string Text;
  std::string Route;
  semanticIntermediateRoute Record;
};

// The services the pipeline calls in other subsystems.
struct PipelineServices {
  using ProgramPtr = std::shared_ptr<SemanticProgram>;
  std::function<Result<ProgramPtr>(std::string_view language, std::string_view file_name, std::string_view source)>
      LowerSource;
  std::function<Result<std::string>(SemanticProgram*, bool enforce)> RSource;
  std::function<Result<std::string>(SemanticProgram*)> MarshalSemanticJSON;
  std::function<Result<ProgramPtr>(std::string_view data)> ParseSemanticJSON;
  std::function<Result<std::string>(std::string_view target, SemanticProgram*)> EmitSemantic;
  std::function<Result<std::string>(std::string_view target, SemanticProgram*)> EmitSemanticDirect;
  std::function<Result<std::string>(std::string_view target, SemanticProgram*, LoweringTrace&)>
      EmitSemanticLoweredDirect;
  std::function<Result<std::string>(std::string_view target, SemanticProgram*)> EmitSemanticCompatibility;
  std::function<std::vector<std::string>(std::string_view text)> AnalyzeRuntimeTaint;
  std::function<TargetSyntaxCheck(std::string_view target, std::string_view text)> CheckTargetSyntax;
  std::function<void(SemanticProgram*, std::string_view base_dir)> NormalizeGoPackageModuleReferences;
  std::function<Result<std::string>()> DefaultSemanticModuleStore;
  std::function<Error(std::string_view root)> EnsureModuleStore;
  std::function<Error(std::string_view root, SemanticProgram*, const SemanticModuleLinkOptions&)>
      LinkSemanticDependencies;
  std::function<Result<std::string>(SemanticProgram*)> MarshalSemanticSP;
  std::function<Result<ProgramPtr>(std::string_view data)> ParseSemanticSP;
  std::function<Result<ProgramPtr>(std::string_view data)> ParseSemanticSPZ;
  // Reads an environment variable (empty when unset).
  std::function<std::string(const char* name)> Getenv;
};

// The system's real services.
PipelineServices DefaultPipelineServices();

class Pipeline {
 public:
  Pipeline();
  explicit Pipeline(PipelineServices services);

  Result<Program> Parse(std::string_view source, std::string_view code) const;
  Result<Program> ParseDocument(std::string_view data) const;
  Result<std::string> Emit(std::string_view target, const Program& program) const;
  Result<std::string> EmitDirect(std::string_view target, const Program& program) const;
  Result<std::string> SemanticSP(std::string_view source, std::string_view code) const;
  Result<std::string> TranspileSemanticSPWithOptions(std::string_view target, std::string_view data,
                                                     const TranspileRequest& request) const;
  // The result (with its trace) is returned also on failure, beside the error.
  Error TranspileCore(const TranspileRequest& request, TranspileResult& result) const;
  // As TranspileCore, for a program already read from `request.Source` by
  // Parse under `request.SourceLanguage`: the ladder starts from `parsed`
  // instead of reading the source again, and may complete or rewrite its
  // semantic program (give it a copy of its own).
  Error TranspileParsed(const TranspileRequest& request, const Program& parsed, TranspileResult& result) const;
  // `digests`: whether the route's record gets the digests of the programs
  // (two canonical writes), which only the trace file reads.
  Result<IntermediateResult> transpileViaIntermediate(std::string_view target, const Program& program,
                                                      bool digests = true) const;
  // Only a text that was checked and found invalid gives an error.
  Error targetSyntaxError(std::string_view target, std::string_view text) const;

  const PipelineServices& services() const { return services_; }

 private:
  Error linkModules(SemanticProgram* program, const TranspileRequest& request) const;
  std::string semanticHash(SemanticProgram* program) const;
  Error transpile(const TranspileRequest& request, const Program* given, TranspileResult& result) const;
  Error transpileLadder(const TranspileRequest& request, const Program* given, TranspileResult& result, bool& parsed,
                        std::shared_ptr<SemanticProgram>& semantic, semanticIntermediateRoute& route) const;
  PipelineServices services_;
};

// Free forms of the operations above, with the real services.
Result<Program> Parse(std::string_view source, std::string_view code);
Result<Program> ParseDocument(std::string_view data);
Result<std::string> Emit(std::string_view target, const Program& program);
Result<std::string> EmitDirect(std::string_view target, const Program& program);
Result<std::string> SemanticSP(std::string_view source, std::string_view code);
Result<std::string> TranspileSemanticSPWithOptions(std::string_view target, std::string_view data,
                                                   const TranspileRequest& request);
// The translation; `result` holds the code (empty on failure) and the trace.
Error TranspileCore(const TranspileRequest& request, TranspileResult& result);
Error TranspileParsed(const TranspileRequest& request, const Program& parsed, TranspileResult& result);

// 64 lower-case hexadecimal digits of the SHA-256 of the text.
std::string sha256Text(std::string_view text);

// The route record of the route trace.
SemanticTraceRoute semanticTraceRoute(const Error& err, const TranspileTrace& trace,
                                      const semanticIntermediateRoute& route, std::string_view case_id);

}  // namespace qm
