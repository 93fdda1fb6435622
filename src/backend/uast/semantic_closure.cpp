/*
 * Builds a model of languages, canonical forms, features and relation patterns, and uses it to
 * check and annotate documents. buildSemanticClosureRecord fills the lists;
 * buildSemanticClosureMatrices starts from them and adds sparse matrices whose rows and columns
 * are positions in those lists, so the lists must keep their order afterwards. The model with
 * matrices and the one without are held in separate process-wide catalogues. ApplySemanticClosure
 * reads only the one without, checks the document and its relations, and then writes summaries
 * into the document's extensions.
 */
#include "backend/uast/semantic_closure.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <unordered_set>

#include "backend/semantic/frontend_constructs.h"
#include "backend/uast/basis.h"
#include "backend/uast/direct_tables.h"
#include "backend/uast/document.h"
#include "lang/registry.h"
#include "matrixir/spaces.h"
#include "support/format.h"
#include "support/lazy_catalogue.h"
#include "support/unicode.h"

namespace qm {

namespace {

// The order is part of the contract: columns of MDep are positions in this list and
// buildSemanticClosureMatrices sets them by number, so a name inserted in the middle would shift
// their meaning.
const std::vector<std::string> kDependencyKinds = {
    "LOCAL_SOURCE",     "SAME_LANGUAGE_PACKAGE", "STANDARD_LIBRARY",   "KNOWN_TARGET_NATIVE", "FOREIGN_LIBRARY",
    "NATIVE_EXTENSION", "FFI_DEPENDENCY",        "COMPILETIME_ONLY",   "RUNTIME_DEPENDENCY",  "UNRESOLVED_EXTERNAL",
};

// The order is fixed by the numbers used for MPhase, both the literal columns and those in
// phaseColumn: RUNTIME_OBSERVABLE must stay at 2 and MIXED at 3.
const std::vector<std::string> kPhaseKinds = {"PARSE_ONLY", "COMPILETIME_ONLY", "RUNTIME_OBSERVABLE", "MIXED",
                                              "UNKNOWN"};

// The features each canonical form stands for; any other form stands for none.
const std::map<std::string, std::vector<std::string>, std::less<>>& featureFor() {
  // Keys are looked up by exact form name. A feature listed here takes effect only if the model's
  // Features also holds it; the seeding loop skips it otherwise.
  static const std::map<std::string, std::vector<std::string>, std::less<>> table = {
      {"block", {"scope", "multiline"}},
      {"assign", {"binding", "reassignment"}},
      {"expression", {"arithmetic", "grouping"}},
      {"if", {"if_else", "boolean"}},
      {"while", {"while", "control"}},
      {"for", {"for", "control"}},
      {"return", {"function", "control"}},
      {"identifier", {"binding", "scope"}},
      {"literal", {"arithmetic", "string_comment"}},
      {"call", {"function", "scope"}},
      {"index", {"index"}},
      {"function", {"function", "closure", "scope"}},
      {"binary", {"arithmetic", "comparison", "boolean"}},
      {"unary", {"boolean"}},
      {"iteration", {"for", "control"}},
      {"parameter", {"binding", "function"}},
      {"module", {"modules"}},
  };
  return table;
}

// Each row gives id, left side, relation and right side, and all rows share one proof text. A
// relation named here reaches m.Relations through the union made in buildSemanticClosureRecord, so
// a new row needs no second entry elsewhere.
std::vector<SemanticRelationPattern> builtInPatterns() {
  const char* const rows[][4] = {
      {"parent_child", "scope", "syntax.child", "scope"},
      {"sequence", "control", "evaluation.before", "control"},
      {"data_flow", "binding", "data.def_use", "expression"},
      {"binding", "identifier", "binding.refers", "binding"},
      {"declaration", "assign", "binding.declares", "binding"},
      {"resolution", "identifier", "name.resolves", "binding"},
      {"control", "if", "control.true", "block"},
      {"control_else", "if", "control.false", "block"},
      {"call", "call", "call.calls", "function"},
      {"operand", "expression", "data.operand", "expression"},
      {"scope", "block", "scope.parent", "scope"},
      {"type", "expression", "type.has", "type"},
  };
  std::vector<SemanticRelationPattern> out;
  for (const auto& row : rows) out.push_back({row[0], row[1], row[2], row[3], "EMPIRICALLY_PROVEN"});
  return out;
}

std::vector<SemanticCompositionRecipe> compositionRecipes() {
  return {
      {"return_cleanup", "return + cleanup", {"evaluate_return", "cleanup_stack", "return"}, {"lifo", "exit_paths"},
       "EMPIRICALLY_PROVEN"},
      {"exception_cleanup", "exception + cleanup", {"unwind", "cleanup_stack", "resume"}, {"unwind_order"},
       "EMPIRICALLY_PROVEN"},
      {"closure_capture", "closure + capture", {"capture_environment", "closure_call"}, {"scope"},
       "EMPIRICALLY_PROVEN"},
      {"scope_control", "scope + control", {"scope_enter", "control_edge", "scope_exit"}, {"scope"},
       "EMPIRICALLY_PROVEN"},
  };
}

// Position of `name` in `names`, or -1.
int64_t positionOf(const std::vector<std::string>& names, std::string_view name) {
  auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int64_t>(it - names.begin());
}

// Holds the full model with its matrices. It is separate from the catalogue in
// semanticClosureRecord, so applying the closure to a document does not build the matrices.
LazyCatalogue<SemanticClosureMatrix>& cache() {
  static LazyCatalogue<SemanticClosureMatrix> c([](SemanticClosureMatrix& out) { return buildSemanticClosureMatrices(out); });
  return c;
}

json::Value count(std::size_t n) { return json::Value::Int(static_cast<int64_t>(n)); }

// The set of relation keys "kind:from:domain:id" met so far, hashed and
// compared without building the texts: an open-addressing table of relation
// positions, sized once for every relation of the document. Kinds are
// registered names without ':' and `from` is a number, so two keys are the
// same text exactly when kind and from are equal and so is domain + ":" + id.
class relationKeySet {
 public:
  // Keeps a reference to the vector, not a copy. The vector must outlive the set and stay
  // unchanged, since the slots hold positions in it.
  explicit relationKeySet(const std::vector<UniversalASTRelation>& relations) : relations_(relations) {
    // The size is a power of two and at least twice the number of relations: 8 relations get 16
    // slots, 10 get 32. This lets insert use a mask in place of a modulo and leaves at least half
    // the table free.
    std::size_t size = 16;
    while (size < 2 * relations.size()) size *= 2;
    slots_.assign(size, kEmpty);
  }

  // Adds relation i; false when a relation with the same key was added before.
  bool insert(std::size_t i) {
    const std::size_t mask = slots_.size() - 1;
    // Linear probing, wrapping at the end of the table. The loop needs no end test: a position is
    // stored at most once, so free slots remain and each probe ends at one of them or at an equal
    // key.
    for (std::size_t slot = hash(relations_[i]) & mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] == kEmpty) {
        slots_[slot] = i;
        return true;
      }
      if (sameKey(relations_[slots_[slot]], relations_[i])) return false;
    }
  }

 private:
  // No position in a vector reaches the largest size_t, so that value can mark a free slot.
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);

  static uint64_t mix(uint64_t h, std::string_view bytes) {
    // Reading the bytes as unsigned char keeps values above 127 from being sign-extended and
    // disturbing the upper bits. The multiplication wraps modulo 2^64, which is well defined for
    // unsigned types.
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
  }

  static uint64_t hash(const UniversalASTRelation& r) {
    uint64_t h = mix(14695981039346656037ull, r.Kind);
    h = (h ^ static_cast<uint64_t>(r.From)) * 1099511628211ull;
    // Domain, colon and id are hashed as one run of bytes, so targets that join to the same text
    // get the same hash wherever the domain ends. Without this, sameTarget might not be asked
    // about such a pair at all.
    return mix(mix(mix(h, r.To.Domain), ":"), r.To.ID);
  }

  // domain + ":" + id of both, compared without joining them.
  static bool sameTarget(const UniversalASTReference& a, const UniversalASTReference& b) {
    // With domains of equal length the colon sits at the same place in both texts, so the parts
    // can be compared one by one.
    if (a.Domain.size() == b.Domain.size()) return a.Domain == b.Domain && a.ID == b.ID;
    // Domains of different length can still give the same text: "a" with id "b:c" and "a:b" with
    // id "c" both read "a:b:c". Equal total length is required before characters are compared.
    if (a.Domain.size() + a.ID.size() != b.Domain.size() + b.ID.size()) return false;
    // Gives character k of the joined text. For domain "a" and id "b:c", k = 0 gives 'a', k = 1
    // the colon and k = 2 the first character of the id.
    auto at = [](const UniversalASTReference& r, std::size_t k) {
      if (k < r.Domain.size()) return r.Domain[k];
      return k == r.Domain.size() ? ':' : r.ID[k - r.Domain.size() - 1];
    };
    for (std::size_t k = 0, n = a.Domain.size() + a.ID.size() + 1; k < n; ++k) {
      if (at(a, k) != at(b, k)) return false;
    }
    return true;
  }

  static bool sameKey(const UniversalASTRelation& a, const UniversalASTRelation& b) {
    return a.From == b.From && a.Kind == b.Kind && sameTarget(a.To, b.To);
  }

  const std::vector<UniversalASTRelation>& relations_;
  std::vector<std::size_t> slots_;
};

}  // namespace

std::vector<std::string> semanticClosureForms() {
  // The set drops names that occur in both tables and sorts the rest. A form's position in the
  // returned list is its index in the matrices.
  std::set<std::string> forms;
  for (const FrontendConstructMatrixEntry& row : UniversalFrontendConstructMatrix()) {
    if (row.Construct.empty() || row.Construct == "unknown") continue;
    forms.insert(row.Construct);
  }
  for (const DirectStructureRow& row : directSemanticStructure) forms.insert(std::string(row.SemanticKind));
  return {forms.begin(), forms.end()};
}

namespace {

// formEvidenceMatches on names already passed through canonicalHarvestConstruct.
bool canonicalFormEvidenceMatches(std::string_view f, std::string_view n) {
  // The match has a direction: form "function" accepts the feature "lambda", while form "lambda"
  // accepts only itself.
  if (f == n) return true;
  auto among = [&](std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), n) != names.end();
  };
  if (f == "for" || f == "iteration") return among({"loop", "range", "iteration"});
  if (f == "module") return among({"import", "module", "include"});
  if (f == "function") return among({"closure", "lambda", "function"});
  if (f == "exception") return among({"try", "exception"});
  if (f == "concurrency") return among({"async", "await", "yield"});
  return false;
}

}  // namespace

bool formEvidenceMatches(std::string_view form, std::string_view feature) {
  // Brings both names to canonical form first. The matrix builder calls the inner function
  // directly, because it has already done this for its whole list of forms.
  return canonicalFormEvidenceMatches(canonicalHarvestConstruct(form), canonicalHarvestConstruct(feature));
}

Error buildSemanticClosureRecord(SemanticClosureMatrix& out) {
  // `out` is cleared at once and filled only at the end from the local `m`, so a failed build
  // leaves an empty model and not a partial one.
  out = SemanticClosureMatrix{};
  // The model reads nothing of the basis, but a basis that does not load
  // fails the model.
  QM_TRY(loadUniversalASTBasis());
  SemanticClosureMatrix m;
  m.Languages.assign(matrixir::Languages.begin(), matrixir::Languages.end());
  m.CanonicalForms = semanticClosureForms();
  auto pack = loadCompilerFrontendEvidence();
  if (!pack.ok()) return pack.error();

  m.Features.assign(matrixir::Features.begin(), matrixir::Features.end());
  {
    // `present` keeps out evidence features that are already listed. The sort afterwards settles
    // the feature order, which the matrices use as their index, so it must come before they are
    // built.
    std::set<std::string, std::less<>> present(m.Features.begin(), m.Features.end());
    for (const std::string& name : compilerEvidenceFeatureSet(*pack)) {
      if (present.insert(name).second) m.Features.push_back(name);
    }
    std::sort(m.Features.begin(), m.Features.end());
  }
  m.DependencyKinds = kDependencyKinds;
  m.PhaseKinds = kPhaseKinds;

  // Relation patterns and relation kinds.
  m.RelationPatterns = builtInPatterns();
  // Compiler patterns follow the built-in ones. The "compiler_" prefix marks their ids, and the
  // sides are lowered to the spelling the built-in rows use.
  for (const FrontendRelationEvidence& row : pack->Relations) {
    m.RelationPatterns.push_back({"compiler_" + unicode::ToLower(row.ID), unicode::ToLower(row.Left),
                                  compilerEvidenceRelation(row.Relation), unicode::ToLower(row.Right), row.Proof});
  }
  {
    // The sorted union of the projected relations and those of the patterns. It guarantees each
    // pattern's relation a place in m.Relations, which the MRel loop relies on when it uses
    // positionOf without testing for -1.
    std::set<std::string, std::less<>> kinds(projectedUASTRelations.begin(), projectedUASTRelations.end());
    for (const SemanticRelationPattern& pattern : m.RelationPatterns) kinds.insert(pattern.Relation);
    m.Relations.assign(kinds.begin(), kinds.end());
  }
  m.Composition = compositionRecipes();

  // The pack is emptied only now, because the feature and relation steps above still read from it.
  m.CompilerEvidence = std::move(pack->Rows);
  m.FrontendFeatures = std::move(pack->Features);
  m.FrontendPhases = std::move(pack->Phases);
  m.FrontendRelations = std::move(pack->Relations);
  m.CompilerSources = std::move(pack->Sources);
  out = std::move(m);
  return {};
}

Error buildSemanticClosureMatrices(SemanticClosureMatrix& out) {
  SemanticClosureMatrix m;
  QM_TRY(buildSemanticClosureRecord(m));

  const auto L = static_cast<int64_t>(m.Languages.size());
  const auto F = static_cast<int64_t>(m.CanonicalForms.size());
  const auto N = static_cast<int64_t>(m.Features.size());
  // MLang has a row for each pair of language and form, at f + F * l: with F = 10, form 3 of
  // language 2 is row 23. Both places that set MLang must use this formula.
  m.MLang = matrixir::NewSparseMatrix(L * F, N);
  m.MUAST = matrixir::NewSparseMatrix(N, F);
  m.MFrontend = matrixir::NewSparseMatrix(L, F);
  std::map<std::string, int64_t, std::less<>> featureIndex;
  for (int64_t i = 0; i < N; ++i) featureIndex.emplace(m.Features[static_cast<std::size_t>(i)], i);

  // Seeding from the forms.
  for (int64_t l = 0; l < L; ++l) {
    for (int64_t f = 0; f < F; ++f) {
      // Marks each form for each language before the lookup below, which skips forms that have no
      // features of their own.
      m.MFrontend.Set(l, f, 1);
      auto forms = featureFor().find(m.CanonicalForms[static_cast<std::size_t>(f)]);
      if (forms == featureFor().end()) continue;
      for (const std::string& feature : forms->second) {
        auto n = featureIndex.find(feature);
        if (n == featureIndex.end()) continue;
        m.MLang.Set(f + F * l, n->second, 1);
        m.MUAST.Set(n->second, f, 1);
      }
    }
  }

  // What the compilers were observed to represent. Each form's canonical
  // name is worked out once, not once per evidence row.
  std::vector<std::string> canonicalForms;
  canonicalForms.reserve(m.CanonicalForms.size());
  for (const std::string& form : m.CanonicalForms) canonicalForms.push_back(canonicalHarvestConstruct(form));
  for (const FrontendFeatureEvidence& row : m.FrontendFeatures) {
    const int64_t l = positionOf(m.Languages, NormalizeLanguage(row.Language));
    auto c = featureIndex.find(row.Feature);
    if (l < 0 || c == featureIndex.end() || row.State != "OBSERVED") continue;
    // The canonical name serves only to match forms. The column set below is the one found under
    // the row's own feature name, so two features with one canonical name keep separate columns.
    const std::string feature = canonicalHarvestConstruct(row.Feature);
    for (int64_t f = 0; f < F; ++f) {
      if (!canonicalFormEvidenceMatches(canonicalForms[static_cast<std::size_t>(f)], feature)) continue;
      // One row can mark several forms. Evidence adds to MLang and MFrontend only, while MUAST
      // keeps what the seeding gave it.
      m.MLang.Set(f + F * l, c->second, 1);
      m.MFrontend.Set(l, f, 1);
    }
  }

  const auto P = static_cast<int64_t>(m.RelationPatterns.size());
  m.MRel = matrixir::NewSparseMatrix(P, static_cast<int64_t>(m.Relations.size()));
  m.MObserved = matrixir::NewSparseMatrix(P, 3);
  for (int64_t p = 0; p < P; ++p) {
    m.MRel.Set(p, positionOf(m.Relations, m.RelationPatterns[static_cast<std::size_t>(p)].Relation), 1);
    m.MObserved.Set(p, 1, 1);
  }

  m.MCompose = matrixir::NewSparseMatrix(static_cast<int64_t>(m.Composition.size()), 3);
  for (int64_t r = 0; r < m.MCompose.Rows; ++r) {
    for (int64_t c = 0; c < 3; ++c) m.MCompose.Set(r, c, 1);
  }

  m.MDep = matrixir::NewSparseMatrix(L, static_cast<int64_t>(m.DependencyKinds.size()));
  m.MPhase = matrixir::NewSparseMatrix(L, static_cast<int64_t>(m.PhaseKinds.size()));
  for (int64_t l = 0; l < L; ++l) {
    // The numbers are positions in kDependencyKinds: LOCAL_SOURCE, SAME_LANGUAGE_PACKAGE,
    // STANDARD_LIBRARY, COMPILETIME_ONLY, RUNTIME_DEPENDENCY and UNRESOLVED_EXTERNAL, set alike
    // for each language.
    for (int64_t c : {0, 1, 2, 7, 8, 9}) m.MDep.Set(l, c, 1);
    // Each language starts with RUNTIME_OBSERVABLE and MIXED; the evidence rows below can add the
    // other phases.
    m.MPhase.Set(l, 2, 1);
    m.MPhase.Set(l, 3, 1);
  }
  // Translates evidence phase names into positions in kPhaseKinds. Several names share a column:
  // "PARSE", "AST" and "LEX" all count as PARSE_ONLY.
  static const std::map<std::string, int64_t, std::less<>> phaseColumn = {
      {"PARSE", 0},   {"AST", 0},      {"LEX", 0},     {"COMPILETIME", 1}, {"RUNTIME", 2},
      {"SEMANTIC", 2}, {"MIXED", 3},   {"LOWERING", 3}, {"UNKNOWN", 4},
  };
  for (const FrontendPhaseEvidence& row : m.FrontendPhases) {
    const int64_t l = positionOf(m.Languages, NormalizeLanguage(row.Language));
    if (l < 0) continue;
    // The phase is upper-cased to match the keys, so "lex" finds "LEX"; a phase that is not in the
    // table is skipped without an error.
    if (auto c = phaseColumn.find(unicode::ToUpper(row.Phase)); c != phaseColumn.end()) m.MPhase.Set(l, c->second, 1);
  }

  out = std::move(m);
  return {};
}

std::pair<const SemanticClosureMatrix*, Error> SemanticClosureMatrices() {
  const Error& error = cache().Load();
  // The pointer is not null even when loading failed, so callers must look at the error and not at
  // the pointer.
  return {&cache().Get(), error};
}

int semanticClosureMatricesBuildCount() { return cache().loads(); }

namespace {

// The record of the process (the model without its matrices), what a
// document's closure stage reads.
std::pair<const SemanticClosureMatrix*, Error> semanticClosureRecord() {
  static LazyCatalogue<SemanticClosureMatrix> record(
      [](SemanticClosureMatrix& out) { return buildSemanticClosureRecord(out); });
  const Error& error = record.Load();
  return {&record.Get(), error};
}

}  // namespace

namespace {

// The compiler evidence of a language from the process's closure model: the
// same for every document of the language, so each registered language's
// record is made once and copied (profiles outside the language table are
// made every time, so the memo stays bounded).
json::Value processCompilerEvidence(const SemanticClosureMatrix& model, std::string_view profile) {
  const std::string id = NormalizeLanguage(profile);
  if (!ParseLanguage(id)) return compilerEvidenceForLanguage(model, profile);
  static std::mutex guard;
  // Keyed by language alone, so each call must pass the same model; a record made from another one
  // would otherwise be returned.
  static std::map<std::string, json::Value, std::less<>> made;
  // The lock is held while a record is made and while the result is copied, so threads asking for
  // the same language at once make it a single time.
  std::lock_guard<std::mutex> lock(guard);
  auto it = made.find(id);
  if (it == made.end()) it = made.emplace(id, compilerEvidenceForLanguage(model, profile)).first;
  return it->second;
}

}  // namespace

// The relation checks and the validation come before the first write to the extensions, so a
// document refused here gets no closure entries.
Error ApplySemanticClosure(UniversalASTDocument* document) {
  if (document == nullptr) return Error::New("semantic closure: nil UAST");
  auto [model, modelError] = semanticClosureRecord();
  if (modelError) return modelError;
  QM_TRY(validateUniversalASTDocument(document));

  const std::vector<std::string>& concrete = uastEmbedded().Basis.ConcreteRelations;
  // The set holds views into `concrete` and copies no names, so that list must not change while
  // the set is in use.
  const std::unordered_set<std::string_view> registered(concrete.begin(), concrete.end());
  relationKeySet seen(document->Relations);
  for (std::size_t i = 0; i < document->Relations.size(); ++i) {
    const UniversalASTRelation& relation = document->Relations[i];
    // "syntax.child" is accepted by name, whether or not the basis lists it among its concrete
    // relations.
    if (relation.Kind != "syntax.child" && registered.count(relation.Kind) == 0) {
      return Errorf("semantic closure: unregistered relation %q", relation.Kind);
    }
    // Attributes play no part in this key: two relations equal in kind, source and target are
    // refused even if their attributes differ, which is stricter than the repeat test in
    // checkOutsideUniversalAST.
    if (!seen.insert(i)) {
      return Errorf("semantic closure: duplicate relation %s:%d:%s:%s", relation.Kind, relation.From,
                    relation.To.Domain, relation.To.ID);
    }
  }

  JSONMap& extensions = document->Extensions;
  // Assigning by key replaces an entry from an earlier run. The row counts describe the
  // process-wide model, while language, node_count and relation_count describe this document.
  extensions["semantic_closure"] = json::Value::Object({
      {"canonical_forms", count(model->CanonicalForms.size())},
      {"compiler_evidence_rows", count(model->CompilerEvidence.size())},
      {"compiler_feature_rows", count(model->FrontendFeatures.size())},
      {"compiler_phase_rows", count(model->FrontendPhases.size())},
      {"compiler_relation_rows", count(model->FrontendRelations.size())},
      {"compiler_source_rows", count(model->CompilerSources.size())},
      {"composition_recipes", count(model->Composition.size())},
      {"dependency_kinds", count(model->DependencyKinds.size())},
      {"language", json::Value::String(document->LanguageProfile)},
      {"language_rows", count(model->Languages.size())},
      {"node_count", count(document->Nodes.size())},
      {"phase_kinds", count(model->PhaseKinds.size())},
      {"relation_count", count(document->Relations.size())},
      {"relation_patterns", count(model->RelationPatterns.size())},
      {"runtime_forbidden", json::Value::Bool(true)},
      {"schema", json::Value::String("semantic-closure.v1")},
  });
  extensions["frontend_compiler_evidence"] = processCompilerEvidence(*model, document->LanguageProfile);
  if (!document->Origin.Modules.empty()) {
    // Sorting a copy makes the written list independent of the recorded order and leaves Origin as
    // it was. Repeated names are kept.
    std::vector<std::string> modules = document->Origin.Modules;
    std::sort(modules.begin(), modules.end());
    std::vector<json::Value> names;
    names.reserve(modules.size());
    for (std::string& name : modules) names.push_back(json::Value::String(std::move(name)));
    extensions["dependency_closure"] = json::Value::Object({
        {"modules", json::Value::Array(std::move(names))},
        {"resolution", json::Value::String("structured-or-unresolved")},
    });
  }
  return {};
}

}  // namespace qm
