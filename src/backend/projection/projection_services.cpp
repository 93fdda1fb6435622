#include "backend/projection/projection_services.h"

#include <atomic>

namespace qm {

namespace {

std::atomic<ProjectionSyntaxChecker> syntaxChecker{nullptr};

ProjectionServices buildDefaults() {
  ProjectionServices s;
  // Target analysis, the target checks, the generator and the template of a
  // finished text belong to their own areas; a seam left empty answers that
  // its step is not available (the template: the text as it is).
  s.CheckSyntax = [](std::string_view target, std::string_view text) {
    ProjectionSyntaxChecker checker = syntaxChecker.load();
    return checker != nullptr ? checker(target, text) : ProjectionSyntaxCheck{};
  };
  s.LoweringRegistry = [] { return UniversalLoweringRules(); };
  return s;
}

}  // namespace

Error projectionUnavailable() { return Error::New("universal target projection is not available"); }

const ProjectionServices& DefaultProjectionServices() {
  static const ProjectionServices* const services = new ProjectionServices(buildDefaults());
  return *services;
}

void SetProjectionSyntaxChecker(ProjectionSyntaxChecker checker) { syntaxChecker.store(checker); }

}  // namespace qm
