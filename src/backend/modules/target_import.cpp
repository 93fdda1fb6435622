// ImportTarget: one file or directory on disk into a stored module.
#include <algorithm>

#include "backend/binary/binary_input.h"
#include "backend/frontend/lower_source.h"
#include "backend/model/statement.h"
#include "backend/modules/graph_merge.h"
#include "backend/modules/module_fs.h"
#include "backend/modules/resolver.h"
#include "backend/modules/sp_forms.h"
#include "backend/modules/spz.h"
#include "backend/semantic/new_program.h"
#include "backend/uast/document.h"
#include "backend/uast/semantic_document.h"
#include "backend/uast/semantic_json.h"
#include "lang/registry.h"
#include "support/format.h"
#include "support/hash.h"
#include "support/json.h"
#include "backend/modules/module_text.h"

namespace qm::target_import_detail {

// The two members of a module.meta the directory cache compares.
struct CacheProbe {
  // Hex SHA-256 as importDirectory stores it. openDirectoryCache compares it as plain text, so
  // both sides must use the same hex form.
  std::string SourceHash;
  // Paths of the directory's files other than the primary. Both sides are slashed and sorted
  // before they are compared, so the stored order does not matter.
  std::vector<std::string> Dependencies;
};

}  // namespace qm::target_import_detail

// openDirectoryCache reads module.meta through these key names. If they stop matching the keys in
// the stored file, lookups miss and directories are imported afresh.
QM_JSON_RECORD(qm::target_import_detail::CacheProbe,
               QM_JSON_FIELD(qm::target_import_detail::CacheProbe, SourceHash, "source_hash"),
               QM_JSON_FIELD(qm::target_import_detail::CacheProbe, Dependencies, "dependencies"));

namespace qm {

using target_import_detail::CacheProbe;

namespace {

using moduletext::Lower;

// Turns "a\b.sp" into "a/b.sp", so that a dependency list written with one separator compares
// equal to one written with the other.
std::string Slashed(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// Does nothing when the caller set no Progress callback. A directory import passes index 0 for
// "discovered", 1 for "primary" and the one-based list position for a "unit".
void Report(const ModuleImportOptions& options, std::string stage, std::string path, int64_t index, int64_t total) {
  if (options.Progress) options.Progress(ModuleImportProgress{std::move(stage), std::move(path), index, total});
}

// Expects a lower-case extension with its dot. Whatever is neither an object nor an assembly
// extension, here .dll and .exe, counts as an executable. The target is fixed to 64-bit Windows
// and does not depend on the host.
CompileOptions BinaryOptions(const std::string& ext) {
  CompileOptions options;
  options.InputKind = ext == ".obj" ? "object" : (ext == ".asm" || ext == ".s") ? "assembly" : "executable";
  options.TargetArch = "x86_64";
  options.TargetOS = "windows";
  options.ABI = "win64";
  return options;
}

// A lifted program carries only a statement tree: it gets its universal
// AST from the document projection, keeping its origin and metadata.
Error GiveCanonicalUAST(SemanticProgram* program) {
  // A program that already has a universal AST is left untouched, its metadata included.
  if (program->UniversalAST) return Error();
  // Document works on the program itself, so origin and metadata are copied first and put back
  // afterwards, into both the program and its new AST. Without the copies, values set by the
  // projection could replace those of the lifted program.
  SemanticOrigin origin = program->Origin;
  auto metadata = program->Metadata;
  QM_TRY_ASSIGN(SemanticDocument document, Document(program));
  (void)document;
  // The returned document is not used. What counts is that the projection attached an AST to the
  // program, and this line checks that it did.
  if (!program->UniversalAST) return Error::New("missing canonical UAST");
  program->Origin = origin;
  program->Metadata = metadata;
  program->UniversalAST->Origin = origin;
  program->UniversalAST->Metadata = metadata;
  return Error();
}

// A lifted binary's statements (the value its entry returns) become the
// body of a function named after the module ("five.asm": five), so that
// linking the module adds a function and leaves the program's own entry
// point the program's.
void MakeModuleFunction(SemanticProgram* program, std::string_view file) {
  // Must run before GiveCanonicalUAST: once an AST exists, wrapping the body would leave the two
  // forms describing different programs, so such a program is skipped.
  if (program == nullptr || !program->Body || program->UniversalAST) return;
  // Cuts at the first dot, so "five.v2.asm" also gives "five". A name without a dot is taken
  // whole, because substr accepts npos as its length.
  std::string stem(file.substr(0, file.find('.')));
  std::string name;
  // Works byte by byte: "my-lib" becomes "my_lib", and a two-byte UTF-8 letter becomes two
  // underscores. Different file names can therefore end up as the same function name.
  for (char c : stem) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    name += word ? c : '_';
  }
  // An identifier may not be empty or start with a digit: "7zip.dll" gives "module_7zip", and
  // ".asm", whose stem is empty, gives "module_".
  if (name.empty() || (name.front() >= '0' && name.front() <= '9')) name = "module_" + name;
  auto function = std::make_unique<FunctionExpr>();
  function->Body = std::make_unique<BlockStmt>();
  // The statements are moved, not cloned, which leaves empty pointers in the old list. The old
  // body must not be walked after this; it is replaced below.
  for (StmtPtr& statement : program->Body->List) function->Body->List.push_back(std::move(statement));
  auto body = std::make_shared<BlockStmt>();
  body->List.push_back(std::make_unique<AssignStmt>(name, "<-", std::move(function)));
  program->Body = std::move(body);
}

// The storage-form reader of a file by its lower-case extension.
Result<std::shared_ptr<SemanticProgram>> ReadStorageForm(const std::string& ext, std::string_view text) {
  // Any extension other than .spz and .json is read as SP text, so callers check the extension
  // before they come here.
  if (ext == ".spz") return ParseSemanticSPZ(text);
  if (ext == ".json") return ParseSemanticJSON(text);
  return ParseSemanticSP(text);
}

// importDirectory uses this to choose the merge: two programs without a statement body can be
// joined on their universal ASTs alone.
bool HasBody(const SemanticProgram* p) { return p != nullptr && p->Body != nullptr; }

}  // namespace

// Gives code outside this file access to the function of the unnamed namespace above.
Error giveCanonicalUAST(SemanticProgram* program) { return GiveCanonicalUAST(program); }

std::shared_ptr<SemanticProgram> opaqueNativeExternalProgram(std::string_view identity, std::string_view bytes,
                                                             const Error& cause) {
  auto program = NewSemanticProgram(std::make_shared<BlockStmt>(), "eager_left_to_right");
  program->Origin = SemanticOrigin{};
  program->Origin.SourceLanguage = "binary";
  program->Origin.EntryPoint = std::string(identity);
  program->Metadata = {{"artifact_kind", "NATIVE_EXTERNAL"},
                       {"analysis_status", "UNKNOWN"},
                       {"binary_sha256", Sha256Hex(bytes)}};
  if (cause) program->Metadata["analysis_error"] = cause.Text();
  // An Error that tests true is a failure, so this block is the fallback and not the usual path.
  if (GiveCanonicalUAST(program.get())) {
    // The document projection refused the placeholder: a one-node document
    // that names the binary (no storage form accepts it).
    program->Body = std::make_shared<BlockStmt>();
    auto document = std::make_shared<UniversalASTDocument>();
    document->SchemaVersion = 1;
    document->Projection = "external_binary.v1";
    document->LanguageProfile = "binary";
    document->Origin = program->Origin;
    document->Metadata = program->Metadata;
    UniversalASTNode root;
    root.ID = 0;
    root.StructuralKind = "ModuleDecl";
    // Names the two fields that are filled in on this node.
    root.FieldMask = {"id", "structural_kind"};
    document->Nodes.push_back(std::move(root));
    program->UniversalAST = document;
  }
  return program;
}

// Hashes the primary's bytes in full, followed by the raw 32-byte SHA-256 of the other files in
// list order. A 100-byte primary with two more files makes a stream of 100 + 32 + 32 = 164 bytes.
// The result depends on the order, so the list must be sorted as importDirectory sorts it. File
// names do not enter the hash.
std::string directorySourceHash(std::string_view primary_bytes, const std::vector<std::string>& files,
                                const std::string& primary) {
  std::string stream(primary_bytes);
  for (const std::string& file : files) {
    if (file == primary) continue;
    auto bytes = modfs::ReadModuleFile(file);
    if (!bytes.ok()) continue;
    stream += Sha256Raw(*bytes);
  }
  return Sha256Hex(stream);
}

Result<SemanticModule> UniversalModuleResolver::persist(SemanticModule module) const {
  // The check completes the document in place; the root is taken after it,
  // as the store takes it.
  if (module.Program && module.Program->UniversalAST) {
    QM_TRY(validateUniversalASTDocument(module.Program->UniversalAST.get()));
  }
  // Metadata and AST changes must be finished before persist is called, since the root and the key
  // are derived from the module as it stands here.
  QM_TRY_ASSIGN(module.SemanticRoot, semanticModuleRoot(module.Program.get()));
  // Emptied first, so that a key left from an earlier computation cannot influence the new one.
  module.CacheKey.clear();
  QM_TRY_ASSIGN(module.CacheKey, moduleCacheKey(&module));
  // Without a store root nothing is written, but the caller still gets the module with its root
  // and cache key filled in.
  if (!Store.Root.empty()) QM_TRY(Store.Put(&module));
  return module;
}

// Settles the language, hands directories to importDirectory, then chooses by extension: storage
// forms, assembly and native binaries have their own branches, and the rest goes to ImportModule
// as source. A single .sp or .json file takes that last path too.
Result<SemanticModule> UniversalModuleResolver::ImportTarget(std::string_view target_view,
                                                             const ModuleImportOptions& options) const {
  if (target_view.empty()) return Error::New("empty module target");
  std::string target(target_view);
  DetectionResult detection = DetectArtifact(target);
  // An explicit language wins over the detected one, and giving one also lifts the refusal of
  // ambiguous artifacts below.
  std::string language = NormalizeLanguage(options.Language);
  if (language.empty()) language = detection.Language;
  if (detection.Confidence == "AMBIGUOUS" && options.Language.empty()) {
    return Error::New("ambiguous artifact language; use --language");
  }
  if (detection.Confidence == "UNKNOWN" && language.empty()) return Error::New("unknown artifact; use --language");
  if (modfs::IsDir(target)) return importDirectory(target, language, detection, options);

  QM_TRY_ASSIGN(std::string bytes, modfs::ReadModuleFile(target));
  const std::string ext = modfs::LowerExt(target);
  const std::string base = modfs::BaseName(target);
  if (ext == ".se" || ext == ".spz") {
    QM_TRY_ASSIGN(std::shared_ptr<SemanticProgram> program, ReadStorageForm(ext, bytes));
    QM_TRY_ASSIGN(SemanticModule module, NewSemanticModule(base, "semantic", bytes, program));
    module.Kind = "SEMANTIC_MODULE";
    // Kind is set before this call, so the module is verified in the form in which it will be
    // stored.
    QM_TRY(VerifySemanticModule(&module));
    return persist(std::move(module));
  }
  if (ext == ".asm" || ext == ".s") {
    // Assembly that cannot be lifted fails the import. The native binaries below differ: they fall
    // back to an opaque module.
    QM_TRY_ASSIGN(std::shared_ptr<SemanticProgram> program, LiftBinaryInput(bytes, BinaryOptions(ext)));
    MakeModuleFunction(program.get(), base);
    QM_TRY(GiveCanonicalUAST(program.get()));
    QM_TRY_ASSIGN(SemanticModule module, NewSemanticModule(base, "assembly", bytes, program));
    module.Kind = "ASSEMBLY_MODULE";
    module.ABI = "win64";
    return persist(std::move(module));
  }
  if (ext == ".dll" || ext == ".exe" || ext == ".obj") {
    auto lifted = LiftBinaryInput(bytes, BinaryOptions(ext));
    if (lifted.ok()) MakeModuleFunction(lifted->get(), base);
    // Gathers both ways to fail, lifting and projecting the AST. Either one leads to the opaque
    // module, with this error kept as the explanation.
    Error failure = lifted.ok() ? GiveCanonicalUAST(lifted->get()) : lifted.error();
    if (!failure) {
      QM_TRY_ASSIGN(SemanticModule module, NewSemanticModule(base, "binary", bytes, *lifted));
      module.Kind = "BINARY_MODULE";
      module.ABI = "win64";
      return persist(std::move(module));
    }
    std::shared_ptr<SemanticProgram> program = opaqueNativeExternalProgram(base, bytes, failure);
    QM_TRY_ASSIGN(SemanticModule module, NewSemanticModule(base, "binary", bytes, program));
    module.Kind = "NATIVE_EXTERNAL";
    module.ABI = "unknown";
    module.Capabilities = {"symbols", "abi", "runtime_external"};
    module.RuntimeRequirements = {"external_native"};
    // The AST holds its own copy of the metadata, so the entry is written to both. This has to
    // come before persist, which takes the root and writes the module.
    program->Metadata["binary_analysis"] = failure.Text();
    if (program->UniversalAST) program->UniversalAST->Metadata["binary_analysis"] = failure.Text();
    return persist(std::move(module));
  }
  // Checked this late because the branches above go by extension and need no language.
  if (language.empty()) return Error::New("language detection failed; use --language");
  QM_TRY_ASSIGN(SemanticModule module, ImportModule(base, language, target, bytes));
  // Returning here also skips what persist does besides storing: the AST check, the semantic root
  // and the cache key.
  if (options.SkipPersist) return module;
  return persist(std::move(module));
}

// Lists and filters the files, picks a primary, tries the store, and otherwise imports the primary
// and merges the other files into it. The merged module then gets its dependencies, source hash
// and final AST.
Result<SemanticModule> UniversalModuleResolver::importDirectory(const std::string& directory,
                                                                const std::string& language,
                                                                const DetectionResult& detection,
                                                                const ModuleImportOptions& options) const {
  std::vector<std::string> files = modfs::WalkFiles(directory, ".semantic-cache");
  // The order decides which file becomes primary, the order of merging and the source hash.
  // Sorting makes them independent of the order in which the file system lists entries.
  std::sort(files.begin(), files.end());
  // A file of the directory that is a link leading out of it is refused
  // (the directory's own path may be a link; its files are judged against
  // where it resolves).
  QM_TRY_ASSIGN(const std::string realDirectory, modfs::RealPath(directory));
  // Runs before any file content is read, and a single file outside the directory fails the whole
  // import.
  for (const std::string& file : files) {
    QM_TRY_ASSIGN(std::string real, modfs::RealPath(file));
    if (!modfs::WithinDir(realDirectory, real)) return Errorf("module file %q resolves outside its directory", file);
  }
  const bool semanticMode = Lower(options.Language) == "sp" || Lower(options.Language) == "semantic" ||
                            Lower(language) == "sp" || Lower(language) == "semantic";
  if (semanticMode) {
    std::vector<std::string> kept;
    for (const std::string& file : files) {
      std::string ext = modfs::LowerExt(file);
      bool keep = ext == ".se" || ext == ".sp" || ext == ".spz" || ext == ".smod";
      // The .json extension alone proves nothing, so the file is kept only if it parses as a
      // semantic program. Others, such as configuration files, drop out of the merge, the hash and
      // the dependencies.
      if (!keep && ext == ".json") {
        auto text = modfs::ReadModuleFile(file);
        keep = text.ok() && ParseSemanticJSON(*text).ok();
      }
      if (keep) kept.push_back(file);
    }
    files = std::move(kept);
  }
  if (files.empty()) return Error::New("directory contains no importable artifacts");
  const int64_t total = static_cast<int64_t>(files.size());
  Report(options, "discovered", directory, 0, total);

  std::string primary;
  // The first file in the chosen language wins. Until one is found, the first file with any
  // detected language is held in reserve: with the language "go", a Python file listed first gives
  // way to a later Go file, but stays primary if there is none.
  for (const std::string& file : files) {
    DetectionResult d = DetectArtifact(file);
    if (d.Language.empty()) continue;
    if (d.Language == language) {
      primary = file;
      break;
    }
    if (primary.empty()) primary = file;
  }
  // A main.se, in any letter case, overrides the choice by language.
  for (const std::string& file : files) {
    if (Lower(modfs::BaseName(file)) == "main.se") {
      primary = file;
      break;
    }
  }
  if (primary.empty()) return Error::New("directory has no source for selected language");
  QM_TRY_ASSIGN(std::string primaryBytes, modfs::ReadModuleFile(primary));

  // Tried before anything is lowered or merged. A hit is returned directly and is not persisted
  // again.
  if (auto cached = openDirectoryCache(directory, files, primary, primaryBytes)) {
    Report(options, "cache-hit", directory, total, total);
    SemanticProgram* program = cached->Program.get();
    if (program->UniversalAST) {
      for (auto* metadata : {&program->UniversalAST->Metadata, &program->Metadata}) {
        (*metadata)["graph_merge"] = "uast-disjoint-namespace-v1";
        (*metadata)["graph_merge_inputs"] = std::to_string(total);
      }
    }
    return std::move(*cached);
  }

  Report(options, "primary", primary, 1, total);
  const std::string directoryName = modfs::BaseName(directory);
  const std::string primaryExt = modfs::LowerExt(primary);
  SemanticModule module;
  // A primary in a storage form is parsed as it is; any other is lowered as source in the chosen
  // language.
  if (primaryExt == ".se" || primaryExt == ".sp" || primaryExt == ".spz" || primaryExt == ".json") {
    QM_TRY_ASSIGN(std::shared_ptr<SemanticProgram> program, ReadStorageForm(primaryExt, primaryBytes));
    QM_TRY_ASSIGN(module, NewSemanticModule(directoryName, "semantic", primary, program));
  } else {
    QM_TRY_ASSIGN(module, ImportModule(directoryName, language, primary, primaryBytes));
  }
  SemanticProgram* program = module.Program.get();

  bool batchCanonical = false;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    if (file == primary) continue;
    // Files without an extension are not merged, yet the loop further down still counts them, so
    // editing one changes the source hash.
    if (modfs::LowerExt(file).empty()) continue;
    Report(options, "unit", file, static_cast<int64_t>(i) + 1, total);
    QM_TRY_ASSIGN(std::string text, modfs::ReadModuleFile(file));
    const std::string ext = modfs::LowerExt(file);
    auto unit = ext == ".se" || ext == ".sp" || ext == ".spz" || ext == ".json" ? ReadStorageForm(ext, text)
                                                                                : LowerSource(language, file, text);
    // A file that can be read but not parsed or lowered is left out of the merge without an error,
    // whereas a failed read just above ends the import.
    if (!unit.ok()) continue;
    SemanticProgram* u = unit->get();
    // The raw merge joins the node lists and leaves the closing work to one finalize call after
    // the loop. It needs an AST and no statement body on both sides; otherwise, or if it reports
    // an error, mergeSemanticPrograms takes the unit.
    if (!HasBody(program) && !HasBody(u) && program->UniversalAST && u->UniversalAST) {
      size_t before = program->UniversalAST->Nodes.size();
      if (!mergeCanonicalUniversalASTRaw(program->UniversalAST.get(), u->UniversalAST.get())) {
        program->Origin.Modules = mergeModuleNames(program->Origin.Modules, u->Origin.Modules);
        program->UniversalAST->Origin.Modules = program->Origin.Modules;
        // Set only when nodes were really added, because the flag later changes the projection
        // label, the finalize mode and the metadata.
        if (program->UniversalAST->Nodes.size() > before) batchCanonical = true;
        continue;
      }
    }
    mergeSemanticPrograms(program, u);
  }

  // Dependencies and the directory source hash.
  module.Dependencies.clear();
  // Layout and order must stay as in directorySourceHash, because openDirectoryCache compares that
  // function's result with the SourceHash stored from here.
  std::string stream = primaryBytes;
  for (const std::string& file : files) {
    if (file == primary) continue;
    auto bytes = modfs::ReadModuleFile(file);
    std::string digest = Sha256Raw(bytes.ok() ? *bytes : std::string());
    stream += digest;
    std::string path = Slashed(file);
    module.Dependencies.push_back(path);
    program->Metadata["component_hash:" + path] = HexEncode(digest);
  }
  module.SourceHash = Sha256Hex(stream);
  std::sort(module.Dependencies.begin(), module.Dependencies.end());

  if (program->UniversalAST) {
    // Raw merging added nodes after this projection was made, so its label is changed and the
    // document hash that went with it is cleared before finalizing.
    if (batchCanonical && program->UniversalAST->Projection == "semantic_document.v1") {
      program->UniversalAST->Projection = "frontend_facts.v1";
      program->UniversalAST->SemanticDocumentSHA256.clear();
    }
    QM_TRY(finalizeCanonicalModuleMergeMode(program->UniversalAST, batchCanonical));
    if (batchCanonical) {
      program->Metadata["canonical_merge_mode"] = "batch_raw_then_single_closure";
      program->Metadata["graph_merge"] = "uast-disjoint-namespace-v1";
      program->Metadata["graph_merge_inputs"] = std::to_string(total);
    }
    // Finalizing works on the AST, so its evidence and origin are copied back to keep the program
    // in step with it.
    program->Evidence = program->UniversalAST->Evidence;
    program->Origin = program->UniversalAST->Origin;
  }
  if (detection.Mixed) module.Capabilities.push_back("mixed_components");
  if (options.SkipPersist) return module;
  return persist(std::move(module));
}

// Looks through the stored modules for one made from the same files. A missing store, an
// unreadable entry or a module that does not open counts as a miss, never as an error, and the
// caller then imports normally.
std::optional<SemanticModule> UniversalModuleResolver::openDirectoryCache(const std::string& directory,
                                                                          const std::vector<std::string>& files,
                                                                          const std::string& primary,
                                                                          std::string_view primary_bytes) const {
  (void)directory;
  if (Store.Root.empty() || std::all_of(Store.Root.begin(), Store.Root.end(), ::isspace)) return std::nullopt;
  const std::string modules = modfs::Join(Store.Root, "modules");
  auto entries = modfs::ReadDir(modules);
  if (!entries.ok()) return std::nullopt;
  const std::string hash = directorySourceHash(primary_bytes, files, primary);
  std::vector<std::string> wantDeps;
  for (const std::string& file : files) {
    if (file != primary) wantDeps.push_back(Slashed(file));
  }
  std::sort(wantDeps.begin(), wantDeps.end());
  for (const modfs::DirEntry& entry : *entries) {
    if (!entry.IsDir) continue;
    const std::string dir = modfs::Join(modules, entry.Name);
    auto text = modfs::ReadFile(modfs::Join(dir, "module.meta"));
    if (!text.ok()) continue;
    CacheProbe meta;
    // The cheap comparison of metadata comes first, so a module is opened only after hash,
    // dependencies and size have passed.
    if (json::Unmarshal(*text, meta).ok() == false || meta.SourceHash != hash) continue;
    std::vector<std::string> deps;
    for (const std::string& d : meta.Dependencies) deps.push_back(Slashed(d));
    std::sort(deps.begin(), deps.end());
    // The hash covers contents but not names. Renaming a secondary file without changing the
    // sorted order leaves the hash as it was, and this comparison catches it.
    if (deps != wantDeps) continue;
    // A negative size or one above the limit rules the entry out before its container is loaded.
    long long size = modfs::FileSize(modfs::Join(dir, "module.spz"));
    if (size < 0 || size > kModuleCacheMaxSPZBytes) continue;
    auto opened = Store.Open(entry.Name);
    // A matching entry that fails to open does not end the search; a later one may still serve.
    if (!opened.ok() || !opened->Program) continue;
    return std::move(*opened);
  }
  return std::nullopt;
}

}  // namespace qm
