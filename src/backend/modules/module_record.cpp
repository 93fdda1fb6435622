/*
 * Builds module records in an order that matters: the universal AST document is validated first,
 * the semantic root is taken from it, and the cache key is hashed last, over values that include
 * that root and the source hash. Importing from text lowers the source and hands the program to
 * the same constructor. Verification recomputes the root from the attached program and the key
 * from the record, so record and program have to change together. The metadata text leaves the
 * program out, so a parsed record has none until the caller attaches it.
 */
#include "backend/modules/module_record.h"

#include <algorithm>
#include <ctime>

#include "backend/frontend/lower_source.h"
#include "backend/modules/merkle_roots.h"
#include "backend/uast/document.h"
#include "lang/registry.h"
#include "support/format.h"
#include "support/hash.h"

namespace qm {

Result<std::string> semanticModuleRoot(const SemanticProgram* program) {
  if (program == nullptr || !program->UniversalAST) return Error::New("missing canonical UAST");
  SFPCQuery query;
  query.program = program;
  QM_TRY_ASSIGN(SFPCTreeRoots roots, query.MerkleRoots());
  return roots.ProgramRoot;
}

Result<std::string> semanticModuleStableRoot(const SemanticProgram* program) { return semanticModuleRoot(program); }

std::string moduleSourceHash(std::string_view source) { return Sha256Hex(source); }

// A null program, or one without a universal AST, skips the validation and fails at the root with
// "missing canonical UAST", so the code after that step can dereference `program`. Validation may
// change the document in place, which other holders of the shared program see too.
Result<SemanticModule> NewSemanticModule(std::string_view identity, std::string_view language,
                                         std::string_view source, std::shared_ptr<SemanticProgram> program) {
  // The check completes the document in place (field masks, ...), so the
  // root taken now is the root of the program as it is stored and read back.
  if (program && program->UniversalAST) QM_TRY(validateUniversalASTDocument(program->UniversalAST.get()));
  QM_TRY_ASSIGN(std::string root, semanticModuleRoot(program.get()));
  SemanticModule module;
  module.Identity = std::string(identity);
  module.Origin = program->Origin;
  module.SemanticRoot = root;
  module.SourceHash = moduleSourceHash(source);
  module.Frontend = NormalizeLanguage(language);
  module.FrontendVersion = "modern";
  module.Kind = "SOURCE_MODULE";
  // Both lists start out equal, but only Dependencies enters the cache key.
  module.Imports = program->Origin.Modules;
  module.Dependencies = program->Origin.Modules;
  // The pointer is moved after the last read through `program`; the steps below reach it through
  // the record.
  module.Program = std::move(program);
  // Only the record's copy of the origin gets the fallback language; the program's own origin
  // stays as it was.
  if (module.Origin.SourceLanguage.empty()) module.Origin.SourceLanguage = NormalizeLanguage(language);
  enrichSemanticModule(&module);
  QM_TRY_ASSIGN(module.CacheKey, moduleCacheKey(&module));
  return module;
}

// The structural kind is compared in lower case, so "FunctionDecl" and "functiondecl" fill the
// same list. A name is added once per list, yet can stand in several lists when nodes of different
// kinds share it. Running this again on an unchanged program therefore adds nothing, which lets
// the store call it on a record that is already filled.
void enrichSemanticModule(SemanticModule* module) {
  if (module == nullptr || !module->Program || !module->Program->UniversalAST) return;
  auto add = [](std::vector<std::string>& list, const std::string& name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
  };
  for (const UniversalASTNode& node : module->Program->UniversalAST->Nodes) {
    auto field = node.Fields.find("name");
    if (field == node.Fields.end() || !field->second.is_string() || field->second.text().empty()) continue;
    const std::string& name = field->second.text();
    std::string kind = node.StructuralKind;
    std::transform(kind.begin(), kind.end(), kind.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (kind == "binding" || kind == "variabledecl") {
      add(module->Bindings, name);
    } else if (kind == "exportdecl") {
      add(module->Exports, name);
    } else if (kind == "globaldecl") {
      add(module->Globals, name);
    } else if (kind == "constantdecl") {
      add(module->Constants, name);
    } else if (kind == "functiondecl" || kind == "methoddecl") {
      add(module->Functions, name);
    } else if (kind == "typealiasdecl" || kind == "recordtypedecl" || kind == "nominaltypedecl" ||
               kind == "interfacetypedecl") {
      add(module->Types, name);
    }
  }
  for (auto* list : {&module->Bindings, &module->Exports, &module->Globals, &module->Constants, &module->Functions,
                     &module->Types}) {
    std::sort(list->begin(), list->end());
  }
}

namespace {

// Takes the list by value, so sorting leaves the record's own order alone. Duplicates stay: "b",
// "a", "a" gives "a,a,b", and an empty list gives an empty text.
std::string SortedJoined(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += list[i];
  }
  return out;
}

}  // namespace

// A recorded root is used as it stands; an empty one is computed from the program but not written
// back. Symbol lists, identity and kind are not hashed, so changing them keeps the key.
Result<std::string> moduleCacheKey(const SemanticModule* module) {
  if (module == nullptr) return Error::New("missing module");
  std::string root = module->SemanticRoot;
  if (root.empty() && module->Program) {
    QM_TRY_ASSIGN(root, semanticModuleRoot(module->Program.get()));
  }
  std::string text = module->SourceHash + "|" + module->FrontendVersion + "|1|" + root + "|" +
                     SortedJoined(module->Dependencies) + "|" + SortedJoined(module->Contracts);
  return Sha256Hex(text);
}

Result<SemanticModule> ImportModule(std::string_view identity, std::string_view language, std::string_view filename,
                                    std::string_view source) {
  QM_TRY_ASSIGN(std::shared_ptr<SemanticProgram> program, LowerSource(language, filename, source));
  return NewSemanticModule(identity, language, source, std::move(program));
}

// The root is compared first, so the key is then hashed over a root that agrees with the program,
// whether it was recorded or has to be computed.
Error VerifySemanticModule(const SemanticModule* module) {
  if (module == nullptr || !module->Program) return Error::New("missing module");
  QM_TRY_ASSIGN(std::string root, semanticModuleRoot(module->Program.get()));
  if (!module->SemanticRoot.empty() && module->SemanticRoot != root) return Error::New("semantic root mismatch");
  if (!module->CacheKey.empty()) {
    QM_TRY_ASSIGN(std::string key, moduleCacheKey(module));
    if (key != module->CacheKey) return Error::New("module cache key mismatch");
  }
  return Error();
}

Result<std::string> marshalModuleMeta(const SemanticModule& module, std::string_view created) {
  QM_TRY_ASSIGN(std::string compact, json::Marshal(module));
  // The creation time is no member of the record, so the text is parsed back and the time appended
  // as the last member. It takes no part in the cache key.
  QM_TRY_ASSIGN(json::Value value, json::Parse(compact));
  value.members().emplace_back("created", json::Value::String(std::string(created)));
  return json::Write(value, "  ");
}

Result<SemanticModule> parseModuleMeta(std::string_view text) {
  SemanticModule module;
  QM_TRY(json::Unmarshal(text, module, json::DecodeMode::Lenient));
  return module;
}

std::string rfc3339Now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  long offset = local.tm_gmtoff;
  if (offset == 0) return std::string(stamp) + "Z";
  char sign = offset < 0 ? '-' : '+';
  // The sign is split off before dividing, since both quotients of a negative offset would be
  // negative. An offset of -12600 seconds becomes 12600, then 3 hours and 1800 / 60 = 30 minutes:
  // "-03:30".
  if (offset < 0) offset = -offset;
  return Sprintf("%s%s%02d:%02d", stamp, std::string(1, sign), static_cast<int64_t>(offset / 3600),
                 static_cast<int64_t>((offset % 3600) / 60));
}

}  // namespace qm
