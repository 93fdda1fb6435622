// Programs and doubles for the projection tests: universal ASTs written by
// the matrix frontend from small R sources, and a services record whose
// target analysis, checks, generator and syntax checker are stand-ins that
// each test configures.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/exec/canonical.h"
#include "backend/frontend/lower_matrix.h"
#include "backend/projection/projection_services.h"
#include "backend/uast/node_decode.h"

namespace qm::testproj {

// A parsed program and its canonical universal AST.
struct Parsed {
  std::shared_ptr<SemanticProgram> program;
  UniversalASTDocument* doc = nullptr;
};

inline Parsed ParseR(std::string_view source) {
  Parsed out;
  auto program = LowerMatrixLanguage("r", source);
  EXPECT_TRUE(program.ok()) << program.error().Text();
  if (!program.ok()) return out;
  out.program = *program;
  auto doc = canonicalUniversalAST(out.program.get());
  EXPECT_TRUE(doc.ok()) << doc.error().Text();
  if (doc.ok()) out.doc = *doc;
  return out;
}

// x <- 1; if (x > 0) print(x) else print(-x)
inline constexpr std::string_view kIfElse = "x <- 1\nif (x > 0) {\n  print(x)\n} else {\n  print(-x)\n}\n";

// The decoded semantic operation of a node (empty when none).
inline std::string OperationOf(const UniversalASTDocument& doc, int64_t id) {
  for (const auto& node : doc.Nodes) {
    if (node.ID != id) continue;
    universalDecodedCommon common;
    if (decodeUniversalCommon(node, common)) return "<bad>";
    return common.Operation.Semantics.Operation;
  }
  return "<none>";
}

// The ids of the nodes of a semantic kind, in document order.
inline std::vector<int64_t> NodesOfKind(const UniversalASTDocument& doc, std::string_view kind) {
  std::vector<int64_t> out;
  for (const auto& node : doc.Nodes) {
    universalDecodedCommon common;
    if (!decodeUniversalCommon(node, common) && common.Kind == kind) out.push_back(node.ID);
  }
  return out;
}

// Generator, checker and analysis doubles; what each returns is set by the
// test, and every call is counted.
struct Doubles {
  std::map<GeneratorMode, Result<std::string>> texts{
      {GeneratorMode::Native, std::string("native text\n")},
      {GeneratorMode::Hybrid, std::string("hybrid text\n")},
      {GeneratorMode::Runtime, std::string("runtime text\n")}};
  std::vector<GeneratorMode> calls;
  ProjectionSyntaxCheck check;  // unchecked by default
  std::vector<std::string> checked;
  // Unsupported names the analysis reports for a document.
  std::function<Result<std::vector<std::string>>(UniversalASTDocument&)> unsupported =
      [](UniversalASTDocument&) { return std::vector<std::string>{}; };
  Error structureError, templateError, capabilityError, preservationError;
  std::set<std::string> direct;
  std::function<std::vector<UniversalLoweringRule>()> registry = [] { return UniversalLoweringRules(); };
  std::vector<UniversalLoweringRule> handedOut;  // the list of the last hand-out
  std::function<Result<PrimitiveClosureResult>(UniversalASTDocument&, std::string_view)> closure;

  void Text(GeneratorMode mode, Result<std::string> text) { texts.insert_or_assign(mode, std::move(text)); }
  void Text(GeneratorMode mode, const char* text) { Text(mode, Result<std::string>(std::string(text))); }
  void Text(GeneratorMode mode, std::string text) { Text(mode, Result<std::string>(std::move(text))); }
  void Text(GeneratorMode mode, Error err) { Text(mode, Result<std::string>(std::move(err))); }

  ProjectionServices Services() {
    ProjectionServices s;
    s.Analyze = [this](UniversalASTDocument& u, const TargetSpec&) { return unsupported(u); };
    s.ValidateStructureProjectionContracts = [this](UniversalASTDocument&) { return structureError; };
    s.ValidateTargetSyntaxTemplates = [this](UniversalASTDocument&, const TargetSpec&) { return templateError; };
    s.ValidateTargetCapabilities = [this](UniversalASTDocument&, std::string_view) { return capabilityError; };
    s.ValidateTargetPreservation = [this](UniversalASTDocument&, std::string_view) { return preservationError; };
    s.DirectStructures = [this](std::string_view) { return direct; };
    s.Generate = [this](std::string_view, std::string_view, const uastExecutionGraph&, GeneratorMode mode) {
      calls.push_back(mode);
      return texts.at(mode);
    };
    s.CheckSyntax = [this](std::string_view, std::string_view text) {
      checked.emplace_back(text);
      return check;
    };
    s.LoweringRegistry = [this] {
      handedOut = registry();
      return &handedOut;
    };
    s.PrimitiveClosure = [this](UniversalASTDocument& u, std::string_view target) -> Result<PrimitiveClosureResult> {
      if (closure) return closure(u, target);
      return PrimitiveClosureResult{u, {}};
    };
    return s;
  }
};

}  // namespace qm::testproj
