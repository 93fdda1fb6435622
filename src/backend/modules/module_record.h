// The record of one stored module (`SemanticModule`, written as module.meta)
// and the operations that make, name and check it: the semantic root of a
// program, the symbol lists read from its universal AST, the cache key that
// names the module's directory in the store, and the constructors from a
// lowered program or from source text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/model/program.h"
#include "support/json.h"
#include "support/result.h"

namespace qm {

// "SOURCE_MODULE", "SEMANTIC_MODULE", "ASSEMBLY_MODULE", "BINARY_MODULE" or
// "NATIVE_EXTERNAL" (an executable or object that could not be analysed).
using ArtifactKind = std::string;

struct SemanticModule {
  std::string Identity;
  SemanticOrigin Origin;
  std::string Version;
  std::vector<std::string> Exports;
  std::vector<std::string> Imports;
  std::vector<std::string> Dependencies;
  std::string SemanticRoot;
  std::string SourceHash;
  std::string Frontend;
  std::string FrontendVersion;
  std::string CacheKey;
  ArtifactKind Kind;
  std::vector<std::string> Capabilities;
  std::string ABI;
  std::vector<std::string> RuntimeRequirements;
  std::vector<std::string> Types;
  std::vector<std::string> Functions;
  std::vector<std::string> Globals;
  std::vector<std::string> Constants;
  std::vector<std::string> Bindings;
  std::vector<std::string> Effects;
  std::vector<std::string> Contracts;
  std::vector<std::string> Capsules;
  // The module's program; never written.
  std::shared_ptr<SemanticProgram> Program;
};

// The program's semantic root: the program root of its Merkle roots
// ("sha256:" and 64 hexadecimal digits). "missing canonical UAST" for no
// program or no universal AST. The two names behave the same.
Result<std::string> semanticModuleRoot(const SemanticProgram* program);
Result<std::string> semanticModuleStableRoot(const SemanticProgram* program);

// Lower-case hexadecimal SHA-256 of the bytes.
std::string moduleSourceHash(std::string_view source);

// A record for a lowered program: identity, origin copy, semantic root,
// source hash, normalised frontend name, "modern", "SOURCE_MODULE", imports
// and dependencies from the origin modules, symbol lists and cache key.
Result<SemanticModule> NewSemanticModule(std::string_view identity, std::string_view language,
                                         std::string_view source, std::shared_ptr<SemanticProgram> program);

// Fills the six symbol lists from the names of the universal AST's
// declaration nodes (entries already present stay), each sorted.
void enrichSemanticModule(SemanticModule* module);

// SHA-256 over source hash, frontend version, "1", semantic root, sorted
// dependencies and sorted contracts joined by "|". "missing module" for null.
Result<std::string> moduleCacheKey(const SemanticModule* module);

// Lowers the source (LowerSource) and makes its record.
Result<SemanticModule> ImportModule(std::string_view identity, std::string_view language, std::string_view filename,
                                    std::string_view source);

// "missing module", "semantic root mismatch", "module cache key mismatch";
// an empty stored root or key skips its check.
Error VerifySemanticModule(const SemanticModule* module);

// The record's module.meta text: its members in order, then "created" (the
// given RFC 3339 time), two-space indent, no final newline.
Result<std::string> marshalModuleMeta(const SemanticModule& module, std::string_view created);
// Reads a module.meta text ("created" and unknown keys ignored).
Result<SemanticModule> parseModuleMeta(std::string_view text);
// The current local time in RFC 3339 with whole seconds ("Z" for UTC).
std::string rfc3339Now();

}  // namespace qm

QM_JSON_RECORD(qm::SemanticModule,
               QM_JSON_FIELD(qm::SemanticModule, Identity, "identity"),
               QM_JSON_FIELD(qm::SemanticModule, Origin, "origin"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, Version, "version"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, Exports, "exports"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, Imports, "imports"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, Dependencies, "dependencies"),
               QM_JSON_FIELD(qm::SemanticModule, SemanticRoot, "semantic_root"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, SourceHash, "source_hash"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, Frontend, "frontend"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, FrontendVersion, "frontend_version"),
               QM_JSON_FIELD(qm::SemanticModule, CacheKey, "cache_key"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, Kind, "kind"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, Capabilities, "capabilities"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, ABI, "abi"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, RuntimeRequirements, "runtime_requirements"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, Types, "types"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, Functions, "functions"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, Globals, "globals"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, Constants, "constants"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, Bindings, "bindings"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, Effects, "effects"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, Contracts, "contracts"),
               QM_JSON_FIELD_OMIT(qm::SemanticModule, Capsules, "capsules"));
