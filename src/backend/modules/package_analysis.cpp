// One file of a package: read, analysed into a semantic unit when a reader
// takes it, and stored under the package directory.
#include <algorithm>
#include <optional>

#include "backend/binary/binary_input.h"
#include "backend/frontend/lower_source.h"
#include "backend/modules/artifact_detection.h"
#include "backend/modules/module_fs.h"
#include "backend/modules/package_import.h"
#include "backend/modules/resolver.h"
#include "backend/modules/se_text.h"
#include "backend/modules/sp_forms.h"
#include "backend/modules/spz.h"
#include "backend/uast/semantic_json.h"
#include "lang/language.h"
#include "lang/registry.h"
#include "support/hash.h"
#include "backend/modules/module_text.h"

namespace qm {

namespace {

using moduletext::AsciiSpace;
using moduletext::TrimSpace;
using moduletext::TrimSlashes;

// Expects a lower-case extension with its dot. Anything but ".obj", ".asm" and ".s" counts as an
// executable, which for the caller here means ".exe" and ".dll". The target is fixed and not read
// from the file.
CompileOptions BinaryOptions(const std::string& ext) {
  CompileOptions options{};
  options.InputKind = ext == ".obj" ? "object" : (ext == ".asm" || ext == ".s") ? "assembly" : "executable";
  options.TargetArch = "x86_64";
  options.TargetOS = "windows";
  options.ABI = "win64";
  return options;
}

// `rel` may hold subdirectories, which are made first: "source/a/b.py" under "out" creates
// "out/source/a". It must be relative, because Join returns an absolute second part unchanged and
// the file would land outside `out`.
Error WriteUnder(const std::string& out, const std::string& rel, std::string_view bytes) {
  std::string target = modfs::Join(out, rel);
  QM_TRY(modfs::MakeDirs(modfs::DirName(target)));
  return modfs::WriteFile(target, bytes);
}

}  // namespace

// The language name is normalised before the lookup, and an unknown one matches no path. The
// extension is compared in lower case, so "A.PY" is treated like "a.py".
bool packagePathMatchesLanguage(std::string_view path, std::string_view language) {
  const std::optional<LanguageId> id = LanguageNamed(NormalizeLanguage(language));
  if (!id) return false;
  const NameList extensions = Info(*id).package_extensions;
  return std::find(extensions.begin(), extensions.end(), modfs::LowerExt(path)) != extensions.end();
}

// Keeps prose and data tables away from source lowering even when a language was detected for
// them. Names without a listed extension can still count through the licence-name test.
bool isPackageDocumentation(std::string_view path) {
  const std::string ext = modfs::LowerExt(path);
  for (const char* doc : {".md", ".markdown", ".rst", ".txt", ".adoc", ".csv", ".tsv", ".log"}) {
    if (ext == doc) return true;
  }
  return isLicenseName(modfs::BaseName(path));
}

// Decides by the first path element alone: "net/http" has no dot in "net" and counts, while
// "example.com/net" does not. A blank path does not count.
bool isGoStandardLibraryPath(std::string_view path) {
  std::string_view t = TrimSpace(path);
  if (t.empty()) return false;
  return t.substr(0, t.find('/')).find('.') == std::string_view::npos;
}

// Compares whole elements, so "a/testdata/b" matches and "a/testdata2/b" does not. The "_test"
// suffix is tested only at the end of the path.
bool isGoNonRuntimePackage(std::string_view path) {
  std::string_view t = TrimSlashes(path);
  if (t.size() >= 5 && t.substr(t.size() - 5) == "_test") return true;
  size_t start = 0;
  while (start <= t.size()) {
    size_t cut = t.find('/', start);
    if (cut == std::string_view::npos) cut = t.size();
    std::string_view element = t.substr(start, cut - start);
    if (element == "example" || element == "examples" || element == "testdata") return true;
    start = cut + 1;
  }
  return false;
}

// `path` must begin with `root`, as only the length of `root` is cut off: "/p" and "/p/src/a.py"
// leave "/src/a.py", then "src/a.py". Err is set only when the file cannot be read; a file that no
// reader accepts comes back without an error and with the status "UNSUPPORTED".
PackageFileAnalysis analyzePackageSource(const std::string& root, const std::string& path, std::string_view language) {
  PackageFileAnalysis result;
  std::string rel = path.substr(std::min(path.size(), root.size()));
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  auto bytes = modfs::ReadFile(path);
  if (!bytes.ok()) {
    result.File.Path = rel;
    result.Err = bytes.error();
    return result;
  }
  SemanticPackageFile& file = result.File;
  file.Path = rel;
  // This status holds until the program has been serialised, so the early return for a failed
  // reader needs no status of its own.
  file.Status = "UNSUPPORTED";
  file.SourceHash = Sha256Hex(*bytes);
  DetectionResult detection = DetectArtifact(path);
  file.Kind = detection.Kind;
  file.Language = detection.Language;
  // The caller's language overrides the detected one only when the extension belongs to it, so
  // other files in a mixed package keep their own.
  if (!language.empty() && packagePathMatchesLanguage(path, language)) file.Language = NormalizeLanguage(language);

  const std::string ext = modfs::LowerExt(path);
  // Starts as a failure, so a file that enters none of the branches below ends as unsupported.
  Result<std::shared_ptr<SemanticProgram>> read = Error::New("no reader");
  if (ext == ".s" || ext == ".asm" || ext == ".exe" || ext == ".dll" || ext == ".obj") {
    read = LiftBinaryInput(*bytes, BinaryOptions(ext));
    if (read.ok()) {
      // A lifted program that cannot be given its canonical UAST counts as a failed read, which
      // sends native binaries on to the fallback below.
      if (Error err = giveCanonicalUAST(read->get())) read = err;
    }
    // Native binaries that cannot be lifted are still recorded as opaque external programs, with
    // the reason passed along. Assembly text gets no such fallback and stays unsupported.
    if (!read.ok() && (ext == ".exe" || ext == ".dll" || ext == ".obj")) {
      read = opaqueNativeExternalProgram(rel, *bytes, read.error());
    }
  } else if (ext == ".se" || ext == ".sp") {
    read = ParseSemanticSP(*bytes);
  } else if (ext == ".spz") {
    read = ParseSemanticSPZ(*bytes);
  } else if (ext == ".json") {
    read = ParseSemanticJSON(*bytes);
  } else if (!file.Language.empty() && !isPackageDocumentation(path)) {
    read = LowerSource(file.Language, path, *bytes);
  }
  if (!read.ok() || *read == nullptr) return result;
  std::shared_ptr<SemanticProgram> program = *read;
  // Taken before serialising, so the symbols are kept even when the status becomes
  // "SEMANTIC_SERIALIZE_FAILED".
  file.Symbols = semanticProgramSymbolIdentities(program.get());
  auto spz = MarshalSemanticSPZ(program.get());
  if (!spz.ok()) {
    file.Status = "SEMANTIC_SERIALIZE_FAILED";
    return result;
  }
  file.Status = "SEMANTIC_READY";
  // The source extension stays in the name, so "a.py" and "a.js" become "a.py.spz" and "a.js.spz"
  // and do not overwrite each other.
  file.SemanticPath = "semantic/" + rel + ".spz";
  file.ReadableSemanticPath = "semantic/" + rel + ".se";
  for (const std::string& module : program->Origin.Modules) {
    if (!module.empty()) file.Dependencies.push_back(module);
  }
  result.Semantic = std::move(*spz);
  result.Program = std::move(program);
  return result;
}

// The source is read again from `sourceRoot`, since the analysis does not carry its bytes, and is
// copied whatever the status. The semantic files follow only for "SEMANTIC_READY", where the
// analysis has set both paths, the serialised bytes and the program. A failure part way leaves the
// files already written in place.
Error persistPackageAnalysis(const std::string& out, const std::string& sourceRoot, const PackageFileAnalysis& analysis) {
  const SemanticPackageFile& file = analysis.File;
  QM_TRY_ASSIGN(std::string bytes, modfs::ReadFile(modfs::Join(sourceRoot, file.Path)));
  QM_TRY(WriteUnder(out, "source/" + file.Path, bytes));
  if (file.Status != "SEMANTIC_READY") return {};
  QM_TRY(WriteUnder(out, file.SemanticPath, analysis.Semantic));
  QM_TRY_ASSIGN(std::string se, MarshalSemanticSEReadable(analysis.Program.get()));
  return WriteUnder(out, file.ReadableSemanticPath, se);
}

}  // namespace qm
