#include "backend/codegen/capability/syntax_templates.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>

#include "backend/codegen/assembly/layout.h"
#include "backend/uast/basis.h"
#include "lang/registry.h"
#include "support/format.h"

namespace qm {
namespace {

TargetSyntaxTemplateCache& templateCache() {
  static TargetSyntaxTemplateCache cache(loadResultOf(&buildTargetSyntaxTemplateAnalysis));
  return cache;
}

// Adds a class cell to the analysis, complete when nothing is missing, and
// counts it by what it lacks.
void addTemplateCell(TargetSyntaxTemplateAnalysis& analysis, TargetSyntaxTemplateCell cell) {
  cell.Complete = cell.MissingReason.empty();
  if (cell.Complete) {
    ++analysis.ExistingMatches;
  } else if (cell.MissingReason == "MISSING_TARGET_TEMPLATE") {
    ++analysis.MissingTemplate;
  } else {
    ++analysis.MissingParameter;
  }
  analysis.Cells.push_back(std::move(cell));
}

}  // namespace

const std::vector<TargetSyntaxTemplateForm>& generatedTargetSyntaxTemplateForms() {
  static const std::vector<TargetSyntaxTemplateForm> kForms = {
      {"uast.core.syntax", "uast.core"},
      {"uast.aggregate.runtime_list", "uast.aggregate"},
      {"uast.declaration.mutable", "uast.variable"},
      {"uast.declaration.group", "uast.declaration_group"},
      {"uast.metadata.none", "uast.metadata"},
      {"uast.atomic.direct", "uast.atomic.direct"},
      {"uast.statement.direct", "uast.statement.direct"},
      {"uast.fallback.runtime", "uast.fallback.runtime"},
  };
  return kForms;
}

bool knownTargetSyntaxForm(std::string_view form) {
  for (const TargetSyntaxTemplateForm& f : generatedTargetSyntaxTemplateForms()) {
    if (f.ProjectionForm == form) return true;
  }
  return false;
}

std::string TargetSyntaxTemplateCell::SyntaxSignature() const {
  std::string out = ClassSignature != nullptr ? *ClassSignature : std::string();
  out += "|target_parameters=";
  if (Parameters != nullptr) out += Parameters->Signature;
  return out;
}

const TargetSyntaxTemplateCell* TargetSyntaxTemplateAnalysis::Cell(std::string_view target,
                                                                   std::string_view projectionClass) const {
  auto it = std::lower_bound(Cells.begin(), Cells.end(), std::make_pair(target, projectionClass),
                             [](const TargetSyntaxTemplateCell& c, const auto& key) {
                               if (c.Target != key.first) return c.Target < key.first;
                               return c.ProjectionClass < key.second;
                             });
  if (it == Cells.end() || it->Target != target || it->ProjectionClass != projectionClass) return nullptr;
  return &*it;
}

const TargetStructureSyntaxCell* TargetSyntaxTemplateAnalysis::StructureCell(std::string_view target,
                                                                             std::string_view kind) const {
  auto it = std::lower_bound(StructureCells.begin(), StructureCells.end(), std::make_pair(target, kind),
                             [](const TargetStructureSyntaxCell& c, const auto& key) {
                               if (c.Target != key.first) return c.Target < key.first;
                               return c.StructureKind < key.second;
                             });
  if (it == StructureCells.end() || it->Target != target || it->StructureKind != kind) return nullptr;
  return &*it;
}

bool TargetSyntaxTemplateAnalysis::SupportsContract(std::string_view target,
                                                    const StructureProjectionContract& contract) const {
  const TargetStructureSyntaxCell* cell = StructureCell(target, contract.StructureKind);
  return cell != nullptr && cell->Complete;
}

std::map<std::string, std::string> syntaxTemplateParameters(const TargetSpec& spec) {
  std::map<std::string, std::string> p;
  p["operator_table"] = std::to_string(spec.Operators.size());
  p["child_separator"] = spec.ChildSeparator;
  p["block_open"] = spec.BlockOpen;
  p["block_close"] = spec.BlockClose;
  p["indent"] = spec.Indent;
  p["terminator"] = spec.StatementTerminator;
  for (const auto& [name, text] : spec.SyntaxTokens) p["token." + name] = text;
  for (const auto& [key, op] : spec.Operators) {
    p["operator." + key + ".spelling"] = op.Spelling;
    p["operator." + key + ".precedence"] = std::to_string(op.Precedence);
    p["operator." + key + ".associativity"] = op.Associativity;
    p["operator." + key + ".fixity"] = op.Fixity;
  }
  p["literal.true"] = spec.Literals.True;
  p["literal.false"] = spec.Literals.False;
  p["literal.null"] = spec.Literals.Null;
  p["literal.string_quote"] = spec.Literals.StringQuote;
  p["literal.string_wrap"] = spec.Literals.StringWrap;
  p["literal.number_wrap"] = spec.Literals.NumberWrap;
  p["literal.number_rule"] = spec.Literals.NumberRule;
  p["type.operation.form"] = spec.TypedOperations.Form;
  p["type.operation.runtime"] = spec.TypedOperations.Runtime;
  p["type.operation.arguments_open"] = spec.TypedOperations.ArgumentsOpen;
  p["type.operation.arguments_close"] = spec.TypedOperations.ArgumentsClose;
  p["import.ordering"] = spec.Imports.Ordering;
  p["import.runtime_requirement"] = spec.Imports.RuntimeRequirement;
  for (const auto& [form, projection] : spec.ProjectionForms) {
    p["projection." + form + ".mode"] = projection.Mode;
    p["projection." + form + ".requirements"] = Join(uniqueSorted(projection.Requirements), ";");
  }
  return p;
}

std::string syntaxParameterSignature(const std::map<std::string, std::string>& parameters) {
  std::string out;
  bool first = true;
  for (const auto& [key, value] : parameters) {
    if (!first) out += ";";
    first = false;
    out += key + "=" + value;
  }
  return out;
}

Result<std::vector<std::string>> projectionClassRecipeIDs(
    const ProjectionRendererHarvest& harvest, std::string_view projectionClass,
    const std::function<Result<std::vector<ProjectionRendererComposition>>()>& compositions) {
  auto assigned = harvest.Assignments.find(std::string(projectionClass));
  if (assigned == harvest.Assignments.end() || assigned->second.empty()) return std::vector<std::string>{};
  QM_TRY_ASSIGN(std::vector<ProjectionRendererComposition> all, compositions());
  for (const ProjectionRendererComposition& composition : all) {
    if (composition.ArchetypeID == assigned->second) return composition.Primitives;
  }
  return std::vector<std::string>{};
}

std::string projectionClassTemplateSignature(const std::vector<const StructureProjectionContract*>& contracts,
                                             const std::vector<std::string>& recipeIDs) {
  std::vector<std::string> parts;
  for (const StructureProjectionContract* c : contracts) {
    parts.push_back(Join(
        {c->ProjectionForm, c->SyntacticCategory, Join(c->ChildRelations, ";"), Join(c->RequiredFields, ";"),
         Join(c->ExecutionPrimitives, ";"), c->PrecedenceRole, c->BlockPolicy, c->TerminatorPolicy, c->EmissionPolicy},
        "|"));
  }
  std::sort(parts.begin(), parts.end());
  std::vector<std::string> recipes = recipeIDs;
  std::sort(recipes.begin(), recipes.end());
  return Join(parts, "||") + "|recipes=" + Join(recipes, ";");
}

bool targetTemplateParametersComplete(const StructureProjectionContract& contract, const TargetSpec& spec) {
  if (spec.Indent.empty() || spec.ChildSeparator.empty()) return false;
  return contract.PrecedenceRole != "EXPRESSION" || !spec.Operators.empty();
}

Result<TargetSyntaxTemplateAnalysis> buildTargetSyntaxTemplateAnalysisFrom(const TargetSyntaxTemplateInputs& in) {
  const UASTStructureProjectionRegistry& registry = *in.Registry;
  TargetSyntaxTemplateAnalysis analysis;
  std::map<std::string, std::vector<const StructureProjectionContract*>> byClass;
  for (const StructureProjectionContract& contract : registry.Contracts) {
    byClass[contract.ProjectionClass].push_back(&contract);
  }
  // Parameters and their signature per target, computed once and shared by
  // the target's cells.
  std::vector<std::shared_ptr<const TargetSyntaxParameters>> parameters(in.Targets.size());
  for (std::size_t t = 0; t < in.Targets.size(); ++t) {
    if (in.Targets[t].second == nullptr) continue;
    auto built = std::make_shared<TargetSyntaxParameters>();
    built->Values = syntaxTemplateParameters(*in.Targets[t].second);
    built->Signature = syntaxParameterSignature(built->Values);
    parameters[t] = std::move(built);
  }
  analysis.Cells.reserve(byClass.size() * in.Targets.size());
  std::unordered_map<std::string, std::string> templateOfSignature;
  for (const auto& [cls, contracts] : byClass) {
    QM_TRY_ASSIGN(std::vector<std::string> recipes, projectionClassRecipeIDs(*in.Harvest, cls, in.Compositions));
    recipes = uniqueSorted(std::move(recipes));
    std::vector<std::string> forms;
    for (const StructureProjectionContract* c : contracts) forms.push_back(c->ProjectionForm);
    forms = uniqueSorted(std::move(forms));
    const auto signature = std::make_shared<const std::string>(projectionClassTemplateSignature(contracts, recipes));
    bool available = std::all_of(forms.begin(), forms.end(), knownTargetSyntaxForm) &&
                     std::all_of(recipes.begin(), recipes.end(),
                                 [&](const std::string& id) { return in.Recipes->Recipes.count(id) > 0; });
    auto [slot, added] = templateOfSignature.try_emplace(*signature);
    if (added) {
      char id[32];
      std::snprintf(id, sizeof id, "TEMPLATE_%03zu", templateOfSignature.size());
      slot->second = id;
      analysis.Templates.push_back(TargetSyntaxTemplate{id, *signature, forms, recipes, available});
    }
    const std::string projectionForm = Join(forms, ";");
    for (std::size_t t = 0; t < in.Targets.size(); ++t) {
      if (in.Targets[t].second == nullptr) return Errorf("missing target spec %q", in.Targets[t].first);
      const TargetSpec& spec = *in.Targets[t].second;
      TargetSyntaxTemplateCell cell;
      cell.Target = in.Targets[t].first;
      cell.ProjectionClass = cls;
      cell.TemplateID = slot->second;
      cell.ProjectionForm = projectionForm;
      cell.RecipeIDs = recipes;
      cell.Parameters = parameters[t];
      cell.ClassSignature = signature;
      if (!available) {
        cell.MissingReason = "MISSING_TARGET_TEMPLATE";
      } else if (!targetTemplateParametersComplete(*contracts.front(), spec)) {
        cell.MissingReason = "MISSING_TARGET_PARAMETER";
      } else if (!std::all_of(forms.begin(), forms.end(),
                              [&](const std::string& f) { return spec.ProjectionForms.count(f) > 0; })) {
        cell.MissingReason = "MISSING_TARGET_TEMPLATE";
      }
      addTemplateCell(analysis, std::move(cell));
    }
  }
  std::stable_sort(analysis.Cells.begin(), analysis.Cells.end(), [](const auto& a, const auto& b) {
    if (a.Target != b.Target) return a.Target < b.Target;
    return a.ProjectionClass < b.ProjectionClass;
  });
  for (const auto& [id, spec] : in.Targets) {
    if (spec == nullptr) return Errorf("missing target spec %q", id);
    for (const StructureProjectionContract& contract : registry.Contracts) {
      const TargetSyntaxTemplateCell* classCell = analysis.Cell(id, contract.ProjectionClass);
      if (classCell == nullptr) {
        return Errorf("missing target syntax quotient cell %s/%s", id, contract.ProjectionClass);
      }
      TargetStructureSyntaxCell cell;
      cell.Target = id;
      cell.StructureKind = contract.StructureKind;
      cell.ProjectionClass = contract.ProjectionClass;
      cell.TemplateID = classCell->TemplateID;
      cell.ProjectionForm = contract.ProjectionForm;
      if (!knownTargetSyntaxForm(contract.ProjectionForm)) {
        cell.MissingReason = "MISSING_TARGET_TEMPLATE";
      } else if (!targetTemplateParametersComplete(contract, *spec)) {
        cell.MissingReason = "MISSING_TARGET_PARAMETER";
      } else if (spec->ProjectionForms.count(contract.ProjectionForm) == 0) {
        cell.MissingReason = "MISSING_TARGET_TEMPLATE";
      }
      cell.Complete = cell.MissingReason.empty();
      analysis.StructureCells.push_back(std::move(cell));
    }
  }
  std::stable_sort(analysis.Templates.begin(), analysis.Templates.end(),
                   [](const auto& a, const auto& b) { return a.ID < b.ID; });
  std::stable_sort(analysis.StructureCells.begin(), analysis.StructureCells.end(), [](const auto& a, const auto& b) {
    if (a.Target != b.Target) return a.Target < b.Target;
    return a.StructureKind < b.StructureKind;
  });
  return analysis;
}

namespace {

// A C++ string literal of the text.
std::string syntaxTableLiteral(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", static_cast<unsigned char>(ch));
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string syntaxTableList(const std::vector<std::string>& items) {
  std::string out = "(";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += syntaxTableLiteral(items[i]);
  }
  return out + ")";
}

struct syntaxTableCell {
  std::string_view target;
  std::string_view projectionClass;
  std::string_view templateID;
  std::string_view missingReason;
};

struct syntaxTableStructureCell {
  std::string_view target;
  std::string_view kind;
  std::string_view projectionClass;
  std::string_view templateID;
  std::string_view projectionForm;
  std::string_view missingReason;
};

#define QM_SYNTAX_TABLE_LIST(...) \
  { __VA_ARGS__ }

// The basis digest and the targets the compiled tables were written for.
#define QM_SYNTAX_TEMPLATE_BASIS(sha, targetList) \
  constexpr std::string_view kTableBasis = sha;   \
  constexpr std::string_view kTableTargets[] = QM_SYNTAX_TABLE_LIST targetList;
#define QM_SYNTAX_TEMPLATE(id, available, signature, forms, recipes)
#define QM_SYNTAX_TEMPLATE_CELL(target, projectionClass, templateID, missingReason)
#define QM_SYNTAX_STRUCTURE_CELL(target, kind, projectionClass, templateID, form, missingReason)
#include "generated/target_syntax_templates.def"
#undef QM_SYNTAX_TEMPLATE_BASIS
#undef QM_SYNTAX_TEMPLATE
#undef QM_SYNTAX_TEMPLATE_CELL
#undef QM_SYNTAX_STRUCTURE_CELL

// The compiled structure cells, by target, then kind (the order of the
// analysis's StructureCells), each table ending in an empty row (an array
// cannot be empty).
#define QM_SYNTAX_TEMPLATE_BASIS(sha, targetList)
#define QM_SYNTAX_TEMPLATE(id, available, signature, forms, recipes)
#define QM_SYNTAX_TEMPLATE_CELL(target, projectionClass, templateID, missingReason)
#define QM_SYNTAX_STRUCTURE_CELL(target, kind, projectionClass, templateID, form, missingReason) \
  {target, kind, projectionClass, templateID, form, missingReason},
constexpr syntaxTableStructureCell kStructureCells[] = {
#include "generated/target_syntax_templates.def"
    {}};
#undef QM_SYNTAX_TEMPLATE_CELL
#undef QM_SYNTAX_STRUCTURE_CELL
#define QM_SYNTAX_TEMPLATE_CELL(target, projectionClass, templateID, missingReason) \
  {target, projectionClass, templateID, missingReason},
#define QM_SYNTAX_STRUCTURE_CELL(target, kind, projectionClass, templateID, form, missingReason)
constexpr syntaxTableCell kCells[] = {
#include "generated/target_syntax_templates.def"
    {}};
#undef QM_SYNTAX_TEMPLATE_BASIS
#undef QM_SYNTAX_TEMPLATE
#undef QM_SYNTAX_TEMPLATE_CELL
#undef QM_SYNTAX_STRUCTURE_CELL

// Whether the compiled tables were written for the basis and for these
// targets (each with a profile, the same set).
bool compiledSyntaxTablesFit(std::string_view basisSHA256,
                             const std::vector<std::pair<std::string, const TargetSpec*>>& targets) {
  if (kTableBasis != basisSHA256 || std::size(kTableTargets) != targets.size()) return false;
  for (const auto& [id, spec] : targets) {
    if (spec == nullptr || std::find(std::begin(kTableTargets), std::end(kTableTargets), std::string_view(id)) ==
                               std::end(kTableTargets)) {
      return false;
    }
  }
  return true;
}

std::vector<std::pair<std::string, const TargetSpec*>> registryTargetSpecs() {
  std::vector<std::pair<std::string, const TargetSpec*>> targets;
  for (const BackendSpec& backend : backendRegistry()) targets.emplace_back(backend.ID, targetSpec(backend.ID));
  return targets;
}

}  // namespace

std::string targetSyntaxTemplateTablesText(const TargetSyntaxTemplateAnalysis& analysis, std::string_view basisSHA256) {
  std::string out =
      "// Generated by the capability table test (QM_UPDATE_GENERATED=1) from the derived target\n"
      "// syntax templates; do not edit.\n"
      "// QM_SYNTAX_TEMPLATE_BASIS(\"basis sha256\", (\"target\", ...)),\n"
      "// QM_SYNTAX_TEMPLATE(\"id\", available, \"signature\", (\"form\", ...), (\"recipe\", ...)),\n"
      "// QM_SYNTAX_TEMPLATE_CELL(\"target\", \"class\", \"template\", \"missing reason\") by target, then class,\n"
      "// QM_SYNTAX_STRUCTURE_CELL(\"target\", \"kind\", \"class\", \"template\", \"form\", \"missing reason\").\n";
  std::vector<std::string> targets;
  for (const TargetSyntaxTemplateCell& cell : analysis.Cells) {
    if (targets.empty() || targets.back() != cell.Target) targets.push_back(cell.Target);
  }
  out += "QM_SYNTAX_TEMPLATE_BASIS(" + syntaxTableLiteral(basisSHA256) + ", " + syntaxTableList(targets) + ")\n";
  for (const TargetSyntaxTemplate& t : analysis.Templates) {
    out += "QM_SYNTAX_TEMPLATE(" + syntaxTableLiteral(t.ID) + ", " + (t.Available ? "true" : "false") + ", " +
           syntaxTableLiteral(t.Signature) + ", " + syntaxTableList(t.ProjectionForms) + ", " +
           syntaxTableList(t.RecipeIDs) + ")\n";
  }
  for (const TargetSyntaxTemplateCell& c : analysis.Cells) {
    out += "QM_SYNTAX_TEMPLATE_CELL(" + syntaxTableLiteral(c.Target) + ", " + syntaxTableLiteral(c.ProjectionClass) +
           ", " + syntaxTableLiteral(c.TemplateID) + ", " + syntaxTableLiteral(c.MissingReason) + ")\n";
  }
  for (const TargetStructureSyntaxCell& c : analysis.StructureCells) {
    out += "QM_SYNTAX_STRUCTURE_CELL(" + syntaxTableLiteral(c.Target) + ", " + syntaxTableLiteral(c.StructureKind) +
           ", " + syntaxTableLiteral(c.ProjectionClass) + ", " + syntaxTableLiteral(c.TemplateID) + ", " +
           syntaxTableLiteral(c.ProjectionForm) + ", " + syntaxTableLiteral(c.MissingReason) + ")\n";
  }
  return out;
}

std::optional<TargetSyntaxTemplateAnalysis> targetSyntaxTemplateAnalysisFromTables(
    std::string_view basisSHA256, const std::vector<std::pair<std::string, const TargetSpec*>>& targets) {
  if (!compiledSyntaxTablesFit(basisSHA256, targets)) return std::nullopt;
  TargetSyntaxTemplateAnalysis analysis;
#define QM_SYNTAX_TEMPLATE_BASIS(sha, targetList)
#define QM_SYNTAX_TEMPLATE(id, available, signature, forms, recipes)                                   \
  analysis.Templates.push_back(TargetSyntaxTemplate{id, signature,                                     \
                                                    std::vector<std::string> QM_SYNTAX_TABLE_LIST forms, \
                                                    std::vector<std::string> QM_SYNTAX_TABLE_LIST recipes, available});
#define QM_SYNTAX_TEMPLATE_CELL(target, projectionClass, templateID, missingReason)
#define QM_SYNTAX_STRUCTURE_CELL(target, kind, projectionClass, templateID, form, missingReason)
#include "generated/target_syntax_templates.def"
#undef QM_SYNTAX_TEMPLATE_BASIS
#undef QM_SYNTAX_TEMPLATE
#undef QM_SYNTAX_TEMPLATE_CELL
#undef QM_SYNTAX_STRUCTURE_CELL
  // Cells come by target in the table; the targets are matched by id.
  std::map<std::string_view, std::shared_ptr<const TargetSyntaxParameters>> parameters;
  for (const auto& [id, spec] : targets) {
    auto built = std::make_shared<TargetSyntaxParameters>();
    built->Values = syntaxTemplateParameters(*spec);
    built->Signature = syntaxParameterSignature(built->Values);
    parameters.emplace(id, std::move(built));
  }
  std::map<std::string_view, std::size_t> templateOf;
  std::vector<std::shared_ptr<const std::string>> signatures;
  std::vector<std::string> formsOf;
  for (std::size_t i = 0; i < analysis.Templates.size(); ++i) {
    templateOf.emplace(analysis.Templates[i].ID, i);
    signatures.push_back(std::make_shared<const std::string>(analysis.Templates[i].Signature));
    formsOf.push_back(Join(analysis.Templates[i].ProjectionForms, ";"));
  }
  // A class's cells share its signature across targets.
  std::map<std::string_view, std::shared_ptr<const std::string>> classSignature;
  analysis.Cells.reserve(std::size(kCells) - 1);
  for (const syntaxTableCell& row : std::span(kCells).first(std::size(kCells) - 1)) {
    auto t = templateOf.find(row.templateID);
    auto p = parameters.find(row.target);
    if (t == templateOf.end() || p == parameters.end()) return std::nullopt;
    const TargetSyntaxTemplate& tmpl = analysis.Templates[t->second];
    auto [signature, added] = classSignature.try_emplace(row.projectionClass, nullptr);
    if (added) signature->second = std::make_shared<const std::string>(tmpl.Signature);
    TargetSyntaxTemplateCell cell;
    cell.Target = std::string(row.target);
    cell.ProjectionClass = std::string(row.projectionClass);
    cell.TemplateID = tmpl.ID;
    cell.ProjectionForm = formsOf[t->second];
    cell.RecipeIDs = tmpl.RecipeIDs;
    cell.Parameters = p->second;
    cell.ClassSignature = signature->second;
    cell.MissingReason = std::string(row.missingReason);
    addTemplateCell(analysis, std::move(cell));
  }
  analysis.StructureCells.reserve(std::size(kStructureCells) - 1);
  for (const syntaxTableStructureCell& row : std::span(kStructureCells).first(std::size(kStructureCells) - 1)) {
    TargetStructureSyntaxCell cell;
    cell.Target = std::string(row.target);
    cell.StructureKind = std::string(row.kind);
    cell.ProjectionClass = std::string(row.projectionClass);
    cell.TemplateID = std::string(row.templateID);
    cell.ProjectionForm = std::string(row.projectionForm);
    cell.MissingReason = std::string(row.missingReason);
    cell.Complete = cell.MissingReason.empty();
    analysis.StructureCells.push_back(std::move(cell));
  }
  return analysis;
}

#undef QM_SYNTAX_TABLE_LIST

Result<TargetSyntaxTemplateAnalysis> buildTargetSyntaxTemplateAnalysis() {
  QM_TRY(loadUniversalASTBasis());
  std::optional<TargetSyntaxTemplateAnalysis> tabled =
      targetSyntaxTemplateAnalysisFromTables(uastEmbedded().BasisSHA256, registryTargetSpecs());
  if (tabled) return std::move(*tabled);
  return deriveTargetSyntaxTemplateAnalysis();
}

Result<bool> targetSupportsStructureSyntax(std::string_view target, std::string_view kind) {
  // The compiled structure cells answer without building the analysis when
  // they were written for this process's basis and targets.
  static const bool compiled = [] {
    if (loadUniversalASTBasis()) return false;
    return compiledSyntaxTablesFit(uastEmbedded().BasisSHA256, registryTargetSpecs());
  }();
  if (compiled) {
    const auto cells = std::span(kStructureCells).first(std::size(kStructureCells) - 1);
    auto it = std::lower_bound(cells.begin(), cells.end(), std::make_pair(target, kind),
                               [](const syntaxTableStructureCell& c, const auto& key) {
                                 if (c.target != key.first) return c.target < key.first;
                                 return c.kind < key.second;
                               });
    return it != cells.end() && it->target == target && it->kind == kind && it->missingReason.empty();
  }
  QM_TRY_ASSIGN(const TargetSyntaxTemplateAnalysis* analysis, UniversalTargetSyntaxTemplateAnalysis());
  const TargetStructureSyntaxCell* cell = analysis->StructureCell(target, kind);
  return cell != nullptr && cell->Complete;
}

Result<TargetSyntaxTemplateAnalysis> deriveTargetSyntaxTemplateAnalysis() {
  QM_TRY_ASSIGN(const UASTStructureProjectionRegistry* registry, UniversalStructureProjectionRegistry());
  QM_TRY_ASSIGN(ProjectionRendererHarvest harvest, UniversalProjectionRendererHarvest());
  QM_TRY_ASSIGN(const EmissionRecipeRegistry* recipes, UniversalEmissionRecipeRegistry());
  TargetSyntaxTemplateInputs in;
  in.Registry = registry;
  in.Harvest = &harvest;
  in.Recipes = recipes;
  for (const BackendSpec& backend : backendRegistry()) in.Targets.emplace_back(backend.ID, targetSpec(backend.ID));
  in.Compositions = [] { return GeneratedProjectionRendererCompositions(); };
  return buildTargetSyntaxTemplateAnalysisFrom(in);
}

Result<const TargetSyntaxTemplateAnalysis*> targetSyntaxTemplateAnalysisOf(TargetSyntaxTemplateCache& cache) {
  const Error& error = cache.Load();
  if (error) return error;
  return &cache.Get();
}

Result<const TargetSyntaxTemplateAnalysis*> UniversalTargetSyntaxTemplateAnalysis() {
  return targetSyntaxTemplateAnalysisOf(templateCache());
}

Result<Doc> ExecuteTargetSyntaxTemplate(const EmissionRecipe& recipe, const TargetSyntaxTemplateCell& cell,
                                        const TargetSpec& spec, const EmissionRecipeInput& input) {
  if (!cell.Complete) {
    return Errorf("TARGET_SYNTAX_%s: projection class %s for target %s", cell.MissingReason, cell.ProjectionClass,
                  cell.Target);
  }
  if (!cell.RecipeIDs.empty() &&
      std::find(cell.RecipeIDs.begin(), cell.RecipeIDs.end(), recipe.ID) == cell.RecipeIDs.end()) {
    return Errorf("template %s does not permit recipe %s", cell.TemplateID, recipe.ID);
  }
  return ExecuteEmissionRecipe(recipe, input, spec);
}

}  // namespace qm
