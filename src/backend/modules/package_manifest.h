// The manifest of a package directory in the module store (a ".smod" file:
// the package's files with their status, semantic units, licences and
// dependencies), the package hash over its files, and the file-system-safe
// name a package directory and its manifest carry.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace qm {

struct SemanticPackageFile {
  std::string Path;  // relative to the package root, "/" separators
  std::string Kind;
  std::string Language;
  std::string SemanticPath;          // "semantic/<path>.spz" for a ready unit
  std::string ReadableSemanticPath;  // "semantic/<path>.se" for a ready unit
  std::string SourceHash;            // lower-case hexadecimal SHA-256 of the bytes
  std::vector<std::string> Dependencies;
  std::vector<std::string> Symbols;
  std::string Status;  // "SEMANTIC_READY", "UNSUPPORTED" or "SEMANTIC_SERIALIZE_FAILED"
};

struct SemanticPackageManifest {
  int64_t SchemaVersion = 1;
  std::string Name;
  std::string ModulePath;
  std::map<std::string, std::string> GoRequirements;
  std::string Source;
  std::string Root;
  std::string PackageHash;
  std::vector<SemanticPackageFile> Files;  // null when there are none
  std::vector<std::string> Licenses;
  std::vector<std::string> Dependencies;
};

// The manifest text: members in order, two-space indent, "<", ">" and "&"
// escaped, no final newline.
Result<std::string> marshalPackageManifest(const SemanticPackageManifest& manifest);
// Reads a manifest (unknown keys ignored).
Result<SemanticPackageManifest> parsePackageManifest(std::string_view text);

// One SHA-256 over the file records in order: each record's path bytes,
// then the 32 raw bytes of its source hash. A source hash that is not 64
// hexadecimal digits contributes its text as written.
std::string packageHash(const std::vector<SemanticPackageFile>& files);

// Blanks, then dots, trimmed at both ends; every character that is not an
// ASCII letter, digit, "-" or "_" becomes one "-" (one per code point, one
// per invalid byte); "-" and "_" trimmed at both ends; "module" when empty.
std::string SafeModuleName(std::string_view name);

}  // namespace qm

QM_JSON_RECORD(qm::SemanticPackageFile,
               QM_JSON_FIELD(qm::SemanticPackageFile, Path, "path"),
               QM_JSON_FIELD_OMIT(qm::SemanticPackageFile, Kind, "kind"),
               QM_JSON_FIELD_OMIT(qm::SemanticPackageFile, Language, "language"),
               QM_JSON_FIELD_OMIT(qm::SemanticPackageFile, SemanticPath, "semantic_path"),
               QM_JSON_FIELD_OMIT(qm::SemanticPackageFile, ReadableSemanticPath, "readable_semantic_path"),
               QM_JSON_FIELD(qm::SemanticPackageFile, SourceHash, "source_hash"),
               QM_JSON_FIELD_OMIT(qm::SemanticPackageFile, Dependencies, "dependencies"),
               QM_JSON_FIELD_OMIT(qm::SemanticPackageFile, Symbols, "symbols"),
               QM_JSON_FIELD(qm::SemanticPackageFile, Status, "status"));

QM_JSON_RECORD(qm::SemanticPackageManifest,
               QM_JSON_FIELD(qm::SemanticPackageManifest, SchemaVersion, "schema_version"),
               QM_JSON_FIELD(qm::SemanticPackageManifest, Name, "name"),
               QM_JSON_FIELD_OMIT(qm::SemanticPackageManifest, ModulePath, "module_path"),
               QM_JSON_FIELD_OMIT(qm::SemanticPackageManifest, GoRequirements, "go_requirements"),
               QM_JSON_FIELD(qm::SemanticPackageManifest, Source, "source"),
               QM_JSON_FIELD(qm::SemanticPackageManifest, Root, "root"),
               QM_JSON_FIELD(qm::SemanticPackageManifest, PackageHash, "package_hash"),
               QM_JSON_FIELD_NULL(qm::SemanticPackageManifest, Files, "files"),
               QM_JSON_FIELD_OMIT(qm::SemanticPackageManifest, Licenses, "licenses"),
               QM_JSON_FIELD_OMIT(qm::SemanticPackageManifest, Dependencies, "dependencies"));
