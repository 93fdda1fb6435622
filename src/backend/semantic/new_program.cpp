/*
 * Fills in a default value contract around a statement tree, runs the evidence analysis over the
 * result, and lets what that finds decide whether the contract switches to exact scalars.
 */
#include "backend/semantic/new_program.h"

#include <utility>

#include "backend/semantic/evidence.h"

namespace qm {

std::shared_ptr<SemanticProgram> NewSemanticProgram(std::shared_ptr<BlockStmt> body, std::string evaluation) {
  auto program = std::make_shared<SemanticProgram>();
  program->Body = std::move(body);
  program->Evaluation = std::move(evaluation);
  program->ValueModel = "tagged_dynamic_binary64";
  program->IndexBase = 1;
  program->Types = SemanticTypeContract{
      .SchemaVersion = 1,
      .Numeric = "binary64",
      .IntegerWidth = "unknown",
      .Text = "utf8",
      .Truth = "r_compatible",
      .Null = "explicit",
      .Collection = "dynamic_vector",
      .Pointer = "unknown",
      .Ownership = "unknown",
      .ABI = "unknown",
  };
  program->Origin.SourceLanguage = "semantic";
  program->Origin.EntryPoint = "main";
  // Runs after the body is stored, because the analysis takes the program itself and the loop
  // below reads the nodes it yields.
  program->Evidence = analyze(*program);
  for (const SemanticNode& node : program->Evidence.Nodes) {
    if (node.Kind == "typed_operation") {
      program->ValueModel = "tagged_exact_scalars_v1";
      program->Types.Numeric = "binary64_and_fixed_width_integer";
      program->Types.IntegerWidth = "per_operation";
      // One typed operation settles it, so later nodes cannot change the outcome.
      break;
    }
  }
  return program;
}

}  // namespace qm
