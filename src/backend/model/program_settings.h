// The program-level settings that a semantic program, its semantic document
// and its universal AST document all carry (evaluation, value model, index
// base, type contract, origin, metadata, extensions, contracts, dialects and
// the semantic feature model), as one record that the three derive from, and
// its one JSON member list, which each of the three writes at the same place.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/model/document.h"
#include "support/json.h"

namespace qm {

struct ProgramSettings {
  // Special members compiled once, in the area's .cpp, not in every user.
  ProgramSettings();
  ProgramSettings(const ProgramSettings&);
  ProgramSettings(ProgramSettings&&) noexcept;
  ProgramSettings& operator=(const ProgramSettings&);
  ProgramSettings& operator=(ProgramSettings&&) noexcept;
  ~ProgramSettings();

  std::string Evaluation;
  std::string ValueModel;
  int64_t IndexBase = 0;
  SemanticTypeContract Types;
  SemanticOrigin Origin;
  std::map<std::string, std::string> Metadata;
  JSONMap Extensions;
  SemanticContracts Contracts;
  std::vector<SemanticDialect> Dialects;
  std::shared_ptr<SemanticFeatureModel> SemanticFeatures;
};

}  // namespace qm

#define QM_PROGRAM_SETTING(Type, member, key, omit)                                   \
  ::qm::json::Field_<Type, decltype(::qm::ProgramSettings::member)>(key, &Type::member, \
                                                                    ::qm::json::Omit::omit)

// The members of ProgramSettings in a record `Type` derived from it, in
// written order. `scalar_omit` (Never or Empty) says when the evaluation,
// value model and index base are left out: a universal AST document leaves
// them out when empty, the program and its semantic document always write them.
#define QM_PROGRAM_SETTINGS_FIELDS(Type, scalar_omit)                                       \
  QM_PROGRAM_SETTING(Type, Evaluation, "evaluation", scalar_omit),                          \
      QM_PROGRAM_SETTING(Type, ValueModel, "value_model", scalar_omit),                     \
      QM_PROGRAM_SETTING(Type, IndexBase, "index_base", scalar_omit),                       \
      QM_PROGRAM_SETTING(Type, Types, "type_contract", Never),                              \
      QM_PROGRAM_SETTING(Type, Origin, "origin", Never),                                    \
      QM_PROGRAM_SETTING(Type, Metadata, "metadata", Empty),                                \
      QM_PROGRAM_SETTING(Type, Extensions, "extensions", Empty),                            \
      QM_PROGRAM_SETTING(Type, Contracts, "contracts", Never),                              \
      QM_PROGRAM_SETTING(Type, Dialects, "dialects", Empty),                                \
      QM_PROGRAM_SETTING(Type, SemanticFeatures, "semantic_features", Empty)
