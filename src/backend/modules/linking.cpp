// LinkSemanticDependenciesWithOptions and its plans, marks and package links.
#include <algorithm>
#include <limits>
#include <optional>

#include "backend/model/statement.h"
#include "backend/modules/graph_merge.h"
#include "backend/modules/module_fs.h"
#include "backend/modules/resolver.h"
#include "backend/modules/spz.h"
#include "backend/uast/semantic_document.h"
#include "backend/uast/semantic_json.h"
#include "lang/registry.h"
#include "support/format.h"
#include "backend/modules/module_text.h"

namespace qm {

namespace {

using moduletext::TrimSpaceText;

// Empty pieces are kept: "a;;b" gives "a", "" and "b", and an empty text gives one empty piece.
// Callers must deal with blank entries themselves.
std::vector<std::string> Split(std::string_view text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t cut = text.find(sep, start);
    if (cut == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, cut - start));
    start = cut + 1;
  }
}

std::string Slashed(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 become where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Absolute (a leading separator or a drive letter) or with a ".." element.
bool UnsafeRelativePath(std::string_view path) {
  // An empty path passes here, so callers that need a name must check for that themselves.
  if (path.empty()) return false;
  if (path.front() == '/' || path.front() == '\\') return true;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return true;
  // Elements are compared whole after the backslashes are turned, so "a\..\b" is caught while a
  // name such as "a..b" passes.
  for (const std::string& element : Split(Slashed(std::string(path)), '/')) {
    if (element == "..") return true;
  }
  return false;
}

// A missing key and an empty value look the same to the callers, which read both as "not set".
std::string MetadataValue(const SemanticProgram* program, const std::string& key) {
  auto it = program->Metadata.find(key);
  return it == program->Metadata.end() ? std::string() : it->second;
}

bool IsOriginModule(const SemanticProgram* program, const std::string& name) {
  const auto& modules = program->Origin.Modules;
  return std::find(modules.begin(), modules.end(), name) != modules.end();
}

// The set keeps its names sorted, so the key does not depend on the order in which roots were
// written: "b;a" and "a;b" both give "a;b". An unset plan gives "all".
std::string RootKey(const SemanticLinkPlan& roots) {
  if (!roots) return "all";
  std::string out;
  for (const std::string& name : *roots) out += (out.empty() ? "" : ";") + name;
  return out;
}

std::string UnitKey(const SemanticUnitPlan& units) {
  if (!units) return "all";
  std::vector<std::string> pairs;
  for (const auto& [module, paths] : *units) {
    for (const std::string& path : paths) pairs.push_back(module + "|" + path);
  }
  // Map order is by module name alone and can differ from the order of the joined strings: "a"
  // comes before "a b", yet "a b|x" sorts before "a|x". Sorting the pairs gives the key one fixed
  // form.
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const std::string& pair : pairs) out += (out.empty() ? "" : ";") + pair;
  return out;
}

// Spells out both plans in one string that can be compared later. With neither plan set it is
// "selected-roots:all|units:all".
std::string SelectedRootsMark(const SemanticLinkPlan& roots, const SemanticUnitPlan& units) {
  return "selected-roots:" + RootKey(roots) + "|units:" + UnitKey(units);
}

void WriteMark(SemanticProgram* program, const std::string& mark) {
  program->Metadata["semantic_modules_linked"] = mark;
  // The mark is written to the universal AST as well, so that the program and its document carry
  // the same one.
  if (program->UniversalAST) program->UniversalAST->Metadata["semantic_modules_linked"] = mark;
}

// Null means that no unit plan exists and nothing is filtered, while a pointer to an empty set
// means that a plan exists but lists no unit of this module. The pointer leads into `units`, or to
// a static set, so `units` must outlive it.
const std::set<std::string>* UnitSelection(const SemanticUnitPlan& units, const std::string& module) {
  if (!units) return nullptr;
  auto it = units->find(module);
  static const std::set<std::string> kNone;
  return it == units->end() ? &kNone : &it->second;
}

// A name that exists must resolve, links followed, inside the base
// directory: a link may not carry it out any more than a ".." element.
Error ConfinedModulePath(const std::string& baseDir, const std::string& candidate, const std::string& module) {
  // An empty base directory stands for the current one. Both sides are resolved before they are
  // compared, since a link in the base itself would otherwise make a file inside it look foreign.
  auto base = modfs::RealPath(baseDir.empty() ? std::string(".") : baseDir);
  if (!base.ok()) return Errorf("link semantic module %q: %w", module, base.error());
  auto real = modfs::RealPath(candidate);
  if (!real.ok()) return Errorf("link semantic module %q: %w", module, real.error());
  if (!modfs::WithinDir(*base, *real)) return Errorf("unsafe module name %q: it resolves outside the base directory", module);
  return Error();
}

// A file or directory whose kind or language cannot be told (an ambiguous
// directory of mixed sources, say) is no module anything could link; it is
// passed over as a name nothing provides.
bool UndetectedArtifact(const std::string& path) {
  DetectionResult detection = DetectArtifact(path);
  return detection.Confidence == "AMBIGUOUS" || (detection.Confidence == "UNKNOWN" && detection.Language.empty());
}

// Callers compare this count before and after a merge to tell whether the merge added anything.
size_t NodeCount(const SemanticProgram* program) {
  return program->UniversalAST ? program->UniversalAST->Nodes.size() : 0;
}

// ---------------------------------------------------------------- calls

// Calls `visit` on every JSON string below `value` (explicit stack).
template <typename Visit>
void EachString(json::Value& value, Visit&& visit) {
  // Strings are reached in stack order, not document order, so `visit` must not depend on the
  // sequence. It may replace the string it is given, but object keys are not offered to it.
  std::vector<json::Value*> stack{&value};
  while (!stack.empty()) {
    json::Value* at = stack.back();
    stack.pop_back();
    if (at->is_string()) {
      visit(*at);
    } else if (at->is_array()) {
      for (json::Value& item : at->items()) stack.push_back(&item);
    } else if (at->is_object()) {
      for (auto& [key, member] : at->members()) stack.push_back(&member);
    }
  }
}

// Covers node fields and relation attributes only. Document extensions are left out, so function
// names held there keep their old numbers when the nodes are renamed.
template <typename Visit>
void EachNodeString(UniversalASTDocument& document, Visit&& visit) {
  for (UniversalASTNode& node : document.Nodes) {
    for (auto& [key, value] : node.Fields) EachString(value, visit);
  }
  for (UniversalASTRelation& relation : document.Relations) {
    for (auto& [key, value] : relation.Attributes) EachString(value, visit);
  }
}

// The number of a Go frontend function name "native_function_<n>".
std::optional<int64_t> GoFunctionNumber(std::string_view name) {
  constexpr std::string_view kPrefix = "native_function_";
  // The prefix alone is no function name, as at least one digit must follow it.
  if (name.size() <= kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  int64_t n = 0;
  for (char c : name.substr(kPrefix.size())) {
    // The bound is tested before the multiplication: with n at most (max - 9) / 10, n * 10 + 9
    // still fits, so the next step cannot overflow.
    if (c < '0' || c > '9' || n > (std::numeric_limits<int64_t>::max() - 9) / 10) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

const json::Value* ExtensionMember(const UniversalASTDocument& document, std::string_view extension,
                                   std::string_view member) {
  auto it = document.Extensions.find(std::string(extension));
  if (it == document.Extensions.end() || !it->second.is_object()) return nullptr;
  // An empty member name asks for the extension object itself, which is how the whole table of
  // entry bindings is fetched.
  return member.empty() ? &it->second : it->second.Find(member);
}

// A Go package linked into a Go program: the frontend names each file's
// functions "native_function_<n>" from 0, so the package's names are moved
// past the program's, and the program's calls "<package>.<Function>" (the
// frontend's name for a call into an imported package) are made calls of
// the package's function. The package's main, when it has one, stays a
// function of the package: it is not the program's entry point.
void connectGoPackageCalls(SemanticProgram* program, SemanticProgram* module) {
  if (program == nullptr || module == nullptr || !program->UniversalAST || !module->UniversalAST) return;
  UniversalASTDocument& dst = *program->UniversalAST;
  UniversalASTDocument& src = *module->UniversalAST;
  const json::Value* package = ExtensionMember(src, "native_package_context", "package");
  const json::Value* entries = ExtensionMember(src, "function_entry_bindings", "");
  // Without a package name and entry bindings there is nothing to link calls by, and both programs
  // are left as they are.
  if (package == nullptr || !package->is_string() || package->text().empty() || entries == nullptr) return;

  // One more than the largest function number found in the program, or 0 when it has none. If the
  // program uses 0 to 2, `past` is 3 and the package's functions 0 and 1 become 3 and 4. Packages
  // merged earlier are counted too, as their nodes are already in the program.
  int64_t past = 0;
  EachNodeString(dst, [&](json::Value& text) {
    if (auto n = GoFunctionNumber(text.text()); n && *n < std::numeric_limits<int64_t>::max()) {
      past = std::max(past, *n + 1);
    }
  });
  auto renamed = [&](std::string_view name) -> std::optional<std::string> {
    auto n = GoFunctionNumber(name);
    // A number that would pass the 64-bit range once shifted gives no new name, so the old text
    // stays.
    if (!n || *n > std::numeric_limits<int64_t>::max() - past) return std::nullopt;
    return "native_function_" + std::to_string(*n + past);
  };
  // The package must be renamed before it is merged, because afterwards its names could no longer
  // be told from the program's own.
  EachNodeString(src, [&](json::Value& text) {
    if (auto name = renamed(text.text())) text = json::Value::String(*name);
  });

  std::map<std::string, std::string> calls;
  for (const auto& [name, binding] : entries->members()) {
    if (!binding.is_string() || name == "main" || name.find('#') != std::string::npos) continue;
    // Bindings come from an extension that the renaming above did not touch, so the target is
    // shifted here by the same amount. With `past` at 3, a package "util" whose "Add" is bound to
    // "native_function_0" gives "util.Add" -> "native_function_3".
    if (auto target = renamed(binding.text())) calls[package->text() + "." + name] = *target;
  }
  if (calls.empty()) return;
  // Only strings equal to a whole key are replaced; a longer text that merely contains "util.Add"
  // is left alone.
  EachNodeString(dst, [&](json::Value& text) {
    if (auto it = calls.find(text.text()); it != calls.end()) text = json::Value::String(it->second);
  });
}

// The names a module's file is imported by: its stem ("calc" for
// "lib/calc.py", the directory's name for a package's "__init__") and its
// dotted path from the package root ("lib.calc").
std::vector<std::string> ModuleQualifiers(std::string_view path) {
  std::string slashed = Slashed(std::string(path));
  while (slashed.rfind("./", 0) == 0) slashed.erase(0, 2);
  const size_t slash = slashed.rfind('/');
  const size_t dot = slashed.rfind('.');
  // The dot counts as an extension only after the last slash, so the directory in "v1.2/calc" is
  // not cut.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) slashed.erase(dot);
  // A bare "__init__" has no directory to take a name from, so it yields no qualifier.
  if (slashed == "__init__") return {};
  // Nine is the length of "/__init__". "lib/calc/__init__.py" is thereby reduced to "lib/calc" and
  // yields "calc" and "lib.calc".
  if (slashed.size() > 9 && slashed.compare(slashed.size() - 9, 9, "/__init__") == 0) slashed.erase(slashed.size() - 9);
  std::vector<std::string> out;
  const size_t last = slashed.rfind('/');
  std::string stem = last == std::string::npos ? slashed : slashed.substr(last + 1);
  if (!stem.empty()) out.push_back(stem);
  std::string dotted = slashed;
  std::replace(dotted.begin(), dotted.end(), '/', '.');
  // Paths that climb or start at the root give no usable dotted name: "../x" turns into "...x" and
  // "/a/x" into ".a.x". Only their stem is kept. A path of one element is not listed twice.
  if (!dotted.empty() && dotted != stem && dotted.find("..") == std::string::npos && dotted.front() != '.') {
    out.push_back(dotted);
  }
  return out;
}

// The name field of a node, when it is a string.
const std::string* NodeName(const UniversalASTNode& node) {
  // The pointer leads into the node's own field, so it must not be used after that field is
  // replaced.
  auto it = node.Fields.find("name");
  return it != node.Fields.end() && it->second.is_string() ? &it->second.text() : nullptr;
}

std::string NodeKind(const UniversalASTNode& node) {
  auto it = node.Fields.find("kind");
  return it != node.Fields.end() && it->second.is_string() ? it->second.text() : std::string();
}

// A module imported whole and called by qualified name (Python's
// `import calc` then `calc.scale(5)`): the program's references
// "<qualifier>.<function>" to a function the module declares become
// references to that function, which linking brings in under its own name.
// A qualifier the program declares itself (a variable or class of that name)
// keeps its references.
void connectQualifiedCalls(SemanticProgram* program, const SemanticProgram* module,
                           const std::vector<std::string>& qualifiers) {
  if (program == nullptr || module == nullptr || !program->UniversalAST || !module->UniversalAST) return;
  if (qualifiers.empty()) return;
  std::set<std::string> functions;
  for (const UniversalASTNode& node : module->UniversalAST->Nodes) {
    const std::string* name = NodeName(node);
    if (name != nullptr && !name->empty() && NodeKind(node) == "function") functions.insert(*name);
  }
  if (functions.empty()) return;
  // Collects the names of nodes of other kinds than "identifier", since an identifier is a mere
  // use of a name. This has to run before the module is merged, or the module's own declarations
  // would count as the program's.
  std::set<std::string> declared;
  for (const UniversalASTNode& node : program->UniversalAST->Nodes) {
    const std::string* name = NodeName(node);
    if (name != nullptr && NodeKind(node) != "identifier") declared.insert(*name);
  }
  std::map<std::string, std::string> calls;
  for (const std::string& qualifier : qualifiers) {
    if (declared.count(qualifier) != 0) continue;
    // Each qualifier is paired with each function: "calc" and "lib.calc" with "scale" give
    // "calc.scale" and "lib.calc.scale", both leading to "scale".
    for (const std::string& function : functions) calls.emplace(qualifier + "." + function, function);
  }
  for (UniversalASTNode& node : program->UniversalAST->Nodes) {
    // Only identifier nodes are rewritten, so a declaration that happens to have a dotted name
    // keeps it.
    if (NodeKind(node) != "identifier") continue;
    auto it = node.Fields.find("name");
    if (it == node.Fields.end() || !it->second.is_string()) continue;
    if (auto call = calls.find(it->second.text()); call != calls.end()) it->second = json::Value::String(call->second);
  }
}

// A program grown past the bound by its modules is refused before anything
// derives facts of the whole.
Error CheckLinkedSize(const SemanticProgram* program) {
  // Both counts are checked because a program may hold its content as graph nodes, as statements
  // or as both. A count equal to the bound still passes.
  const size_t nodes = NodeCount(program);
  const size_t statements = program->Body ? program->Body->List.size() : 0;
  if (nodes > kMaxLinkedProgramNodes) {
    return Errorf("linked program has more than %d nodes", static_cast<long long>(kMaxLinkedProgramNodes));
  }
  if (statements > kMaxLinkedProgramNodes) {
    return Errorf("linked program has more than %d statements", static_cast<long long>(kMaxLinkedProgramNodes));
  }
  return Error();
}

}  // namespace

SemanticPackageRef semanticPackageReference(std::string_view reference) {
  std::string trimmed = TrimSpaceText(reference);
  SemanticPackageRef ref;
  size_t first = trimmed.find(':');
  // Only the first two colons separate, so the name may contain more of them: "pkg:python:a:b" has
  // the name "a:b". The "pkg" part is matched without regard to case.
  size_t second = first == std::string::npos ? std::string::npos : trimmed.find(':', first + 1);
  if (second != std::string::npos && EqualFold(trimmed.substr(0, first), "pkg")) {
    std::string language = NormalizeLanguage(trimmed.substr(first + 1, second - first - 1));
    std::string name = TrimSpaceText(trimmed.substr(second + 1));
    if (!language.empty() && !name.empty()) return {language, name, true};
  }
  // Anything else, including a "pkg:" form with an empty language or name, is kept whole as a
  // plain name.
  ref.Name = trimmed;
  return ref;
}

Result<SemanticLinkPlan> semanticModuleLinkRoots(const SemanticProgram* program) {
  std::string value = TrimSpaceText(MetadataValue(program, "semantic_module_link_roots"));
  // A blank value means that there is no plan, so no module is filtered out. This differs from a
  // plan that turns out to be empty, which is an error below.
  if (value.empty()) return SemanticLinkPlan();
  std::set<std::string> roots;
  for (const std::string& entry : Split(value, ';')) {
    std::string name = TrimSpaceText(entry);
    if (name.empty()) continue;
    // A root must be spelled as it is in the origin modules; a name found nowhere there would
    // otherwise silently select nothing.
    if (!IsOriginModule(program, name)) {
      return Errorf("semantic module link root %q is not declared in origin modules", name);
    }
    roots.insert(name);
  }
  // Reached by a value such as ";;", which is not blank yet names no root.
  if (roots.empty()) return Error::New("semantic module link plan has no roots");
  return SemanticLinkPlan(std::move(roots));
}

Result<SemanticUnitPlan> semanticModuleUnitRoots(const SemanticProgram* program) {
  std::string value = TrimSpaceText(MetadataValue(program, "semantic_module_unit_roots"));
  if (value.empty()) return SemanticUnitPlan();
  std::map<std::string, std::set<std::string>> units;
  // Remembers modules in the order they are first mentioned, so that the error below names the
  // first offender in the metadata rather than the first by alphabet.
  std::vector<std::string> order;
  for (const std::string& entry : Split(value, ';')) {
    std::string trimmed = TrimSpaceText(entry);
    size_t bar = trimmed.find('|');
    std::string module = bar == std::string::npos ? std::string() : TrimSpaceText(trimmed.substr(0, bar));
    // Slashes are made uniform here because linkSMODUnits looks units up by their slashed manifest
    // path.
    std::string unit = bar == std::string::npos ? std::string() : Slashed(TrimSpaceText(trimmed.substr(bar + 1)));
    // Each entry needs the form "module|path". Unlike the link roots, a blank entry is refused, so
    // a trailing ";" makes the plan invalid.
    if (bar == std::string::npos || module.empty() || unit.empty() || !IsOriginModule(program, module)) {
      return Errorf("invalid semantic module unit root %q", entry);
    }
    bool endsSPZ = unit.size() >= 4 && unit.compare(unit.size() - 4, 4, ".spz") == 0;
    if (unit.front() == '/' || unit.find("../") != std::string::npos || !endsSPZ || UnsafeRelativePath(unit)) {
      return Errorf("invalid semantic module unit path %q", unit);
    }
    if (units.count(module) == 0) order.push_back(module);
    units[module].insert(unit);
  }
  // The check runs one way: a module with units must also be a link root, but a root may have no
  // units. An invalid root plan is not reported here, as the linking method parses that plan first
  // and returns its error.
  auto roots = semanticModuleLinkRoots(program);
  if (roots.ok() && *roots) {
    for (const std::string& module : order) {
      if ((*roots)->count(module) == 0) {
        return Errorf("semantic module unit root %q lacks a matching link root", module);
      }
    }
  }
  return SemanticUnitPlan(std::move(units));
}

bool semanticModulesAlreadyLinked(const SemanticProgram* program, const SemanticLinkPlan& roots,
                                  const SemanticUnitPlan& units, bool embedAll) {
  if (program == nullptr || program->Metadata.empty()) return false;
  std::string mark = TrimSpaceText(MetadataValue(program, "semantic_modules_linked"));
  // A program with everything embedded satisfies any narrower plan, so this comes before the other
  // tests. The reverse does not hold, and a selective mark does not satisfy a request to embed
  // all.
  if (mark == "embed-all") return true;
  if (embedAll) return false;
  // The whole mark is compared, so a change in either plan leads to linking again.
  return mark == SelectedRootsMark(roots, units);
}

void markSemanticModulesLinked(SemanticProgram* program, const SemanticLinkPlan& roots,
                               const SemanticUnitPlan& units, bool embedAll) {
  if (program == nullptr) return;
  WriteMark(program, embedAll ? std::string("embed-all") : SelectedRootsMark(roots, units));
}

std::vector<std::string> semanticProgramSymbolIdentities(SemanticProgram* program) {
  std::vector<std::string> out;
  if (program == nullptr) return out;
  auto json = MarshalSemanticJSON(program);
  if (!json.ok()) return out;
  const std::string& text = *json;
  // The identities are searched for in the serialised text, which relies on the serialiser putting
  // no space after the colon.
  const std::string needle = "\"identity\":\"";
  std::set<std::string> seen;
  size_t pos = 0;
  for (;;) {
    size_t at = text.find(needle, pos);
    if (at == std::string::npos) break;
    size_t start = at + needle.size();
    size_t end = text.find('"', start);
    if (end == std::string::npos) break;
    std::string value = text.substr(start, end - start);
    // `seen` removes duplicates while `out` keeps the order of first appearance.
    if (!value.empty() && seen.insert(value).second) out.push_back(value);
    pos = end + 1;
  }
  return out;
}

Result<std::shared_ptr<SemanticPackageManifest>> UniversalModuleResolver::importPackage(
    std::string_view name, std::string_view language) const {
  // ImportPackageFn, when set, takes the place of the built-in import and receives the same store
  // root, name and language.
  if (ImportPackageFn) return ImportPackageFn(Store.Root, name, language);
  return ImportPackage(Store.Root, name, language);
}

Error UniversalModuleResolver::linkSMODUnits(SemanticProgram* program, const std::string& manifest_path,
                                             const std::set<std::string>* selection) const {
  QM_TRY_ASSIGN(std::string text, modfs::ReadModuleFile(manifest_path));
  QM_TRY_ASSIGN(SemanticPackageManifest manifest, parsePackageManifest(text));
  const std::string unitDir = modfs::DirName(manifest_path);
  QM_TRY_ASSIGN(const std::string realUnitDir, modfs::RealPath(unitDir));
  std::set<std::string> matched;
  std::vector<std::string> incompatible;
  auto note = [&](std::string text) {
    // At most three reasons are kept, so that the final error stays readable for a package with
    // many units.
    if (incompatible.size() < 3) incompatible.push_back(std::move(text));
  };
  int linked = 0;
  bool batchCanonical = false;
  for (const SemanticPackageFile& file : manifest.Files) {
    if (file.Status != "SEMANTIC_READY" || file.SemanticPath.empty()) continue;
    const std::string key = Slashed(file.SemanticPath);
    if (selection != nullptr && selection->count(key) == 0) continue;
    // Noted before the unit is read, so a selected unit that then fails to load is not reported
    // below as absent from the manifest.
    matched.insert(key);
    if (UnsafeRelativePath(file.SemanticPath)) {
      note(Sprintf("%s: unsafe semantic path %q", file.Path, file.SemanticPath));
      continue;
    }
    // A unit that is a link, or lies below one, is read only where it
    // resolves inside its package.
    const std::string unitPath = modfs::Join(unitDir, key);
    // Containment is judged on resolved paths, since a textual check for ".." cannot see where a
    // link leads.
    auto real = modfs::RealPath(unitPath);
    if (!real.ok()) continue;
    if (!modfs::WithinDir(realUnitDir, *real)) {
      note(Sprintf("%s: semantic path %q resolves outside its package", file.Path, file.SemanticPath));
      continue;
    }
    auto bytes = modfs::ReadModuleFile(unitPath);
    if (!bytes.ok()) {
      note(Sprintf("%s: %s", file.Path, bytes.error().Text()));
      continue;
    }
    auto unit = ParseSemanticSPZ(*bytes);
    if (!unit.ok()) continue;
    SemanticProgram* u = unit->get();
    // Calls are connected before either merge route, while the program's references and the unit's
    // declarations can still be told apart.
    connectGoPackageCalls(program, u);
    connectQualifiedCalls(program, u, ModuleQualifiers(file.Path));
    // With no statement tree on either side the graphs are joined directly, and the costly
    // derivation of facts is left until all units are in. Any other pairing goes through the full
    // merge below.
    if (!program->Body && !u->Body && program->UniversalAST && u->UniversalAST) {
      size_t before = NodeCount(program);
      // An Error tests true when it holds a failure, so this branch is the successful join. A
      // failed join leaves the destination unchanged, which is why the full merge can still be
      // tried on the same unit.
      if (!mergeCanonicalUniversalASTRaw(program->UniversalAST.get(), u->UniversalAST.get())) {
        if (NodeCount(program) > before) {
          ++linked;
          batchCanonical = true;
        }
        continue;
      }
    }
    // The unit is offered a statement view first. If that fails the reason is noted, but the merge
    // is still attempted.
    if (!u->Body && u->UniversalAST) {
      auto view = documentFromCanonicalUniversalAST(u);
      if (!view.ok()) note(file.Path + ": " + view.error().Text());
    }
    size_t before = NodeCount(program);
    mergeSemanticPrograms(program, u);
    if (program->UniversalAST && NodeCount(program) > before) ++linked;
  }
  // Every selected unit must have been listed in the manifest as ready; a plan that names another
  // one fails even if the rest were linked.
  if (selection != nullptr) {
    std::vector<std::string> missing;
    for (const std::string& key : *selection) {
      if (matched.count(key) == 0) missing.push_back(key);
    }
    if (!missing.empty()) {
      std::string list;
      for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
      return Errorf("module unit roots not found in manifest: %s", list);
    }
  }
  if (batchCanonical) {
    // One finalisation serves the whole batch. As a package link it may leave the evidence marked
    // as lazy, which the linking method settles after its last module.
    QM_TRY(finalizeCanonicalModuleMergeMode(program->UniversalAST, /*linkedProject=*/true));
    // The program holds its own evidence and origin beside those of the document, so they are
    // taken over once the document has been finalised.
    program->Evidence = program->UniversalAST->Evidence;
    program->Origin = program->UniversalAST->Origin;
  }
  if (linked > 0) return Error();
  if (incompatible.empty()) return Error::New("module contains no linkable semantic units");
  std::string joined;
  for (const std::string& t : incompatible) joined += (joined.empty() ? "" : "; ") + t;
  return Errorf("module contains no linkable semantic units: %s", joined);
}

Error UniversalModuleResolver::linkPackageName(SemanticProgram* program, std::string_view name,
                                               const std::set<std::string>* selection) const {
  QM_TRY_ASSIGN(std::vector<modfs::DirEntry> entries, modfs::ReadDir(Store.Root));
  // Only a name that is a single path element may be used to build a file name. Other names can
  // still match through the name inside a manifest.
  const bool plainName = !name.empty() && name.find('/') == std::string_view::npos &&
                         name.find('\\') == std::string_view::npos && name != "." && name != "..";
  for (const modfs::DirEntry& entry : entries) {
    // A package directory being written (".tmp-" in its name) is not one yet.
    if (!entry.IsDir || entry.Name.find(".tmp-") != std::string::npos) continue;
    const std::string dir = modfs::Join(Store.Root, entry.Name);
    // Within one directory "<name>.smod" is tried before its manifests are read. The first
    // directory that matches either way wins, in the order the store lists them.
    if (plainName) {
      std::string exact = modfs::Join(dir, std::string(name) + ".smod");
      if (modfs::TypeOf(exact) == modfs::EntryType::File) return linkSMODUnits(program, exact, selection);
    }
    auto files = modfs::ReadDir(dir);
    if (!files.ok()) continue;
    for (const modfs::DirEntry& file : *files) {
      if (file.IsDir || file.Name.size() < 5 || file.Name.compare(file.Name.size() - 5, 5, ".smod") != 0) continue;
      const std::string path = modfs::Join(dir, file.Name);
      auto text = modfs::ReadFile(path);
      if (!text.ok()) continue;
      auto manifest = parsePackageManifest(*text);
      // A manifest that cannot be read as one is passed over, because the wanted package may lie
      // in a later file or directory.
      if (!manifest.ok() || !EqualFold(manifest->Name, name)) continue;
      return linkSMODUnits(program, path, selection);
    }
  }
  // The caller tells this from other failures: "not found" lets it go on to an automatic import,
  // anything else stops the linking.
  return modfs::ErrNotExist();
}

Error UniversalModuleResolver::LinkSemanticDependenciesWithOptions(SemanticProgram* program,
                                                                   const SemanticModuleLinkOptions& options) const {
  if (program == nullptr) return Error::New("nil semantic program");
  // Both plans are parsed before the mode is looked at, so an invalid plan fails the request even
  // where "all" would drop it.
  QM_TRY_ASSIGN(SemanticLinkPlan roots, semanticModuleLinkRoots(program));
  QM_TRY_ASSIGN(SemanticUnitPlan units, semanticModuleUnitRoots(program));
  // EmbedAll overrides Mode. An empty mode takes the same path as "needed".
  const std::string mode = options.EmbedAll ? std::string("all") : options.Mode;
  if (mode != "" && mode != "needed" && mode != "references" && mode != "all") {
    return Errorf("unknown semantic module embedding mode %q (expected needed, references, or all)", mode);
  }
  if (mode == "all") {
    roots.reset();
    units.reset();
  }
  // A copy is needed because linking a package can replace program->Origin while this list is
  // being walked.
  const std::vector<std::string> modules = program->Origin.Modules;
  if (mode == "references") {
    for (const std::string& module : modules) {
      SemanticPackageRef ref = semanticPackageReference(module);
      // This mode only makes sure that automatic packages can be imported. Plain names are skipped
      // and nothing is merged into the program.
      if (!ref.Automatic) continue;
      if (UnsafeRelativePath(ref.Name)) return Errorf("unsafe module name %q", module);
      auto imported = importPackage(ref.Name, ref.Language);
      if (!imported.ok()) return Errorf("acquire Semantic module %q: %w", module, imported.error());
    }
    markSemanticModulesLinked(program, roots, units, false);
    // This value equals none of the marks that semanticModulesAlreadyLinked accepts, so a later
    // request to embed still does its work.
    WriteMark(program, "references-only");
    return Error();
  }
  if (semanticModulesAlreadyLinked(program, roots, units, options.EmbedAll)) return Error();

  for (const std::string& module : modules) {
    if (TrimSpaceText(module).empty()) continue;
    if (roots && roots->count(module) == 0) continue;
    SemanticPackageRef ref = semanticPackageReference(module);
    if (UnsafeRelativePath(ref.Name)) return Errorf("unsafe module name %q", module);
    const std::set<std::string>* selection = UnitSelection(units, module);
    const std::string candidate = options.BaseDir.empty() ? ref.Name : modfs::Join(options.BaseDir, ref.Name);
    std::optional<SemanticModule> found;
    // Sources are tried in order: a path under the base directory, then the store, then an
    // automatic import. An existing path keeps the store from being asked at all.
    if (modfs::Exists(candidate)) {
      QM_TRY(ConfinedModulePath(options.BaseDir, candidate, module));
      if (modfs::LowerExt(candidate) == ".smod") {
        if (Error err = linkSMODUnits(program, candidate, selection)) {
          return Errorf("link semantic module %q: %w", module, err);
        }
        QM_TRY(CheckLinkedSize(program));
        continue;
      }
      // Pipes, devices and the like are refused before the import tries to read them.
      if (modfs::TypeOf(candidate) == modfs::EntryType::Other) {
        return Errorf("link semantic module %q: %s: not a regular file or directory", module, candidate);
      }
      auto imported = ImportTarget(candidate, ModuleImportOptions{});
      // When the language cannot be told, `found` stays empty and control falls through to the
      // automatic import, which applies to "pkg:" references only.
      if (imported.ok()) {
        found = std::move(*imported);
      } else if (!UndetectedArtifact(candidate)) {
        // A module the program names that cannot be read or analysed fails
        // the request: translating without it would give another program.
        return Errorf("link semantic module %q: %w", module, imported.error());
      }
    } else if (!Store.Root.empty()) {
      auto stored = Store.FindModule(ref.Name);
      if (stored.ok()) {
        found = std::move(*stored);
      } else {
        Error err = linkPackageName(program, ref.Name, selection);
        if (!err) {
          QM_TRY(CheckLinkedSize(program));
          continue;
        }
        if (!modfs::IsNotExist(err)) return Errorf("link semantic package %q: %w", ref.Name, err);
      }
    }
    if (found && found->Program) {
      // As for package units, both connecting steps must come before the merge.
      connectGoPackageCalls(program, found->Program.get());
      // Only the last path element is passed, so "lib/calc.py" yields the qualifier "calc" and not
      // "lib.calc".
      connectQualifiedCalls(program, found->Program.get(), ModuleQualifiers(modfs::BaseName(ref.Name)));
      mergeSemanticPrograms(program, found->Program.get());
      QM_TRY(CheckLinkedSize(program));
      continue;
    }
    // A plain name that nothing provides is passed over without an error, whereas a "pkg:"
    // reference must end in a linked package or fail.
    if (!ref.Automatic) continue;
    auto imported = importPackage(ref.Name, ref.Language);
    if (!imported.ok()) {
      return Errorf("MODULE_NOT_INSTALLED %q: automatic %s package import failed: %w", module, ref.Language,
                    imported.error());
    }
    const std::shared_ptr<SemanticPackageManifest>& manifest = *imported;
    if (!manifest || manifest->Root.empty()) {
      return Errorf("MODULE_NOT_INSTALLED %q: automatic %s package import produced no manifest", module,
                    ref.Language);
    }
    // The path is built from the manifest's own name and root, which may differ in spelling from
    // the reference in the program.
    std::string path = modfs::Join(manifest->Root, SafeModuleName(manifest->Name) + ".smod");
    if (Error err = linkSMODUnits(program, path, selection)) {
      return Errorf("MODULE_NOT_INSTALLED %q: imported package cannot link: %w", module, err);
    }
    QM_TRY(CheckLinkedSize(program));
  }
  // Runs once after the last module, so evidence that package links put off is derived for the
  // finished program rather than after each link.
  QM_TRY(deriveLazyModuleEvidence(program));
  // The mark comes last: a failure in any step above returns without it, so the program is not
  // taken for linked.
  markSemanticModulesLinked(program, roots, units, mode == "all");
  return Error();
}

}  // namespace qm
