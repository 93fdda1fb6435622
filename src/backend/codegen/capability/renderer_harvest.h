// The projection renderers and their archetypes.
//
// * `generatedProjectionRendererBindings`: for each of the eight projection
//   forms, the renderer of target code generation that emits it.
// * The renderer catalogue (`HarvestProjectionRenderers`): read from the five
//   emission source files when all of them lie in the directory this file
//   was compiled from (known only when the compiler saw an absolute path),
//   otherwise the built-in catalogue derived from the bindings. The emission
//   code of this tree lives in other files, so an ordinary build serves the
//   built-in one.
// * The harvest: the projection classes that are not directly projectable,
//   grouped into renderer archetypes ARCH_nnn by the multiset of the render
//   signatures of their contracts, each matched against every catalogued
//   renderer. Rebuilt on every call; the caller owns it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/capability/structure_projection.h"
#include "support/json.h"
#include "support/result.h"

namespace qm {

struct ProjectionRendererBinding {
  std::string Form;
  std::string RendererID;
  std::string SourceFile;
  std::string Function;
  bool Reusable = false;
};

// The eight bindings, keyed by projection form.
const std::map<std::string, ProjectionRendererBinding, std::less<>>& generatedProjectionRendererBindings();
// The binding of a form, or none.
std::optional<ProjectionRendererBinding> generatedProjectionRendererBinding(std::string_view form);

struct ProjectionRendererCatalogEntry {
  std::string RendererID;
  std::string SourceFile;
  std::string SourceFunction;
  std::string SyntacticCategory;  // "expression", "statement", "projector", "target_support", "syntax_support"
  std::vector<std::string> RequiredChildren;
  std::vector<std::string> RequiredFields;
  std::vector<std::string> RequiredRelations;
  std::string TargetScope;         // "shared" or "all_registered_targets"
  std::string ReturnsDocOrSource;  // "doc" or "source"
  bool Reusable = false;
};

struct ProjectionRendererArchetype {
  std::string ID;  // "ARCH_%03d"
  std::vector<std::string> ProjectionClasses;
  std::string Signature;
  std::vector<std::string> ExistingRenderers;
  bool Implemented = false;
};

struct ProjectionRendererMatch {
  std::string ArchetypeID;
  std::string RendererID;
  bool Compatible = false;
};

struct ProjectionRendererHarvest {
  std::vector<ProjectionRendererCatalogEntry> Catalog;  // by renderer id
  std::vector<ProjectionRendererArchetype> Archetypes;  // by number
  std::map<std::string, std::string> Assignments;       // projection class -> archetype id
  std::vector<ProjectionRendererMatch> Matches;         // archetype, then catalogue order
};

// The catalogue of renderers (see above); the error of the first present
// source file that does not parse.
Result<std::vector<ProjectionRendererCatalogEntry>> HarvestProjectionRenderers();
// The catalogue from the given emission source files: built-in when there
// are none or one of them is not a readable file; otherwise every top-level
// function of every file whose decorated name holds "stmt", "statement",
// "expr", "expression", "project", "target" or "prelude" (any case), by
// renderer id. Definitions sharing an id (overloads) make one entry, the
// first one's, with the requirements of all of them.
Result<std::vector<ProjectionRendererCatalogEntry>> HarvestProjectionRenderersFrom(
    const std::optional<std::vector<std::string>>& files);
// The five emission source files ("codegen_generic", "uast_target_codegen",
// "uast_r_writer", "universal_target_projector", "targets", each ".cpp") in
// the directory this file was compiled from; none when that is unknown.
std::optional<std::vector<std::string>> backendRendererSourceFiles();
// The same five files in a given directory.
std::vector<std::string> backendRendererSourceFilesIn(const std::string& dir);
// One entry per binding, sorted by renderer id.
std::vector<ProjectionRendererCatalogEntry> generatedRendererCatalog();

// The category of a decorated function name: "expression" (contains
// "Expression" or ends with ".expr"), "statement" ("Statement", ".stmt"),
// "projector" ("Project"), "target_support" ("Prelude" or "target"),
// otherwise "syntax_support"; first match wins, case matters.
std::string rendererSyntaxCategory(std::string_view decorated);

// The seven "|"-joined fields of one contract's render signature.
std::string rendererArchetypeSignature(const StructureProjectionContract& contract,
                                       const UASTStructureProjectionRegistry& registry);

// Whether a catalogue entry can render every contract of an archetype.
bool rendererCanSatisfyArchetype(const ProjectionRendererCatalogEntry& entry,
                                 const std::vector<const StructureProjectionContract*>& contracts);

// The harvest over the process registry; the registry's error unchanged.
Result<ProjectionRendererHarvest> UniversalProjectionRendererHarvest();
// The harvest over a given registry and catalogue.
ProjectionRendererHarvest projectionRendererHarvestFrom(const UASTStructureProjectionRegistry& registry,
                                                        const std::vector<ProjectionRendererCatalogEntry>& catalog);

}  // namespace qm

QM_JSON_RECORD(qm::ProjectionRendererCatalogEntry,
               QM_JSON_FIELD(qm::ProjectionRendererCatalogEntry, RendererID, "renderer_id"),
               QM_JSON_FIELD(qm::ProjectionRendererCatalogEntry, SourceFile, "source_file"),
               QM_JSON_FIELD(qm::ProjectionRendererCatalogEntry, SourceFunction, "source_function"),
               QM_JSON_FIELD(qm::ProjectionRendererCatalogEntry, SyntacticCategory, "syntactic_category"),
               QM_JSON_FIELD(qm::ProjectionRendererCatalogEntry, RequiredChildren, "required_children"),
               QM_JSON_FIELD(qm::ProjectionRendererCatalogEntry, RequiredFields, "required_fields"),
               QM_JSON_FIELD(qm::ProjectionRendererCatalogEntry, RequiredRelations, "required_relations"),
               QM_JSON_FIELD(qm::ProjectionRendererCatalogEntry, TargetScope, "target_scope"),
               QM_JSON_FIELD(qm::ProjectionRendererCatalogEntry, ReturnsDocOrSource, "returns_doc_or_source"),
               QM_JSON_FIELD(qm::ProjectionRendererCatalogEntry, Reusable, "reusable"));

QM_JSON_RECORD(qm::ProjectionRendererArchetype, QM_JSON_FIELD(qm::ProjectionRendererArchetype, ID, "id"),
               QM_JSON_FIELD(qm::ProjectionRendererArchetype, ProjectionClasses, "projection_classes"),
               QM_JSON_FIELD(qm::ProjectionRendererArchetype, Signature, "signature"),
               QM_JSON_FIELD(qm::ProjectionRendererArchetype, ExistingRenderers, "existing_renderers"),
               QM_JSON_FIELD(qm::ProjectionRendererArchetype, Implemented, "implemented"));

QM_JSON_RECORD(qm::ProjectionRendererMatch, QM_JSON_FIELD(qm::ProjectionRendererMatch, ArchetypeID, "archetype_id"),
               QM_JSON_FIELD(qm::ProjectionRendererMatch, RendererID, "renderer_id"),
               QM_JSON_FIELD(qm::ProjectionRendererMatch, Compatible, "compatible"));
