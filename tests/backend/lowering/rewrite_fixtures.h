// Programs with calls of derived primitives for the verified rewrite tests.
// No frontend names a derived primitive, so the calls are put into the
// statement documents of small programs (assignments, then prints) and the
// documents are projected again: a node "is" a DOUBLE call when its kind
// says so.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/capability/primitive_vocabulary.h"
#include "backend/exec/execution_analysis.h"
#include "backend/frontend/lower_matrix.h"
#include "backend/semantic/new_program.h"
#include "backend/lowering/rewrite_fixed_point.h"
#include "backend/uast/construct.h"
#include "backend/uast/field_put.h"
#include "backend/uast/node_decode.h"
#include "backend/uast/semantic_document.h"
#include "backend/uast/semantic_projection.h"
#include "../semantic/tree_builders.h"
#include "derived_calls.h"

namespace qm::rewritefix {

// The compatibility view of a program checks its execution contracts; the
// check is installed at start-up, which these tests do not run.
class ExecutionCheck : public ::testing::Environment {
 public:
  void SetUp() override { SetUniversalExecutionContractCheck(&validateUniversalExecutionContracts); }
};

// The statement document of a program.
inline SemanticDocument DocumentOf(std::unique_ptr<BlockStmt> body) {
  auto program = NewSemanticProgram(std::shared_ptr<BlockStmt>(std::move(body)), "eager_left_to_right");
  auto document = Document(program.get());
  EXPECT_TRUE(document.ok()) << document.error().Text();
  if (!document.ok()) return {};
  document->UniversalAST = nullptr;
  return std::move(document).value();
}

// "name <- value" for each assignment, then "print(name)" for each: the
// prints are statements k..2k-1 of the root block.
inline SemanticDocument Prints(std::vector<std::pair<std::string, std::string>> assignments) {
  auto body = std::make_unique<BlockStmt>();
  for (const auto& [name, value] : assignments) body->List.push_back(treebuild::Assign(name, treebuild::Num(value)));
  for (const auto& assignment : assignments) {
    body->List.push_back(treebuild::Do(treebuild::Call(treebuild::Id("print"), false, treebuild::Id(assignment.first))));
  }
  return DocumentOf(std::move(body));
}

// The effects the document decorator writes ("local.read" on every name)
// taken off an operand tree: the purity check refuses any effect.
inline void ClearEffects(SemanticExpression* e) {
  if (e == nullptr) return;
  e->Effects.clear();
  ClearEffects(e->Left.get());
  ClearEffects(e->Right.get());
  ClearEffects(e->Value.get());
  for (auto& argument : e->Arguments) ClearEffects(argument.Value.get());
}

// An expression of kind `kind` (a derived primitive's name) over operands,
// each an argument.
inline std::shared_ptr<SemanticExpression> Derived(std::string kind,
                                                   std::vector<std::shared_ptr<SemanticExpression>> operands) {
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = std::move(kind);
  for (auto& operand : operands) {
    ClearEffects(operand.get());
    SemanticArgument argument;
    argument.Value = std::move(operand);
    e->Arguments.push_back(std::move(argument));
  }
  return e;
}

// A unary operation whose semantic operation names the primitive
// ("double") over one operand, its "value": the direct route has no such
// unary operator and refuses it.
inline std::shared_ptr<SemanticExpression> UnaryDerived(std::string primitive,
                                                        std::shared_ptr<SemanticExpression> operand) {
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "unary";
  e->Semantics.Operation = std::move(primitive);
  ClearEffects(operand.get());
  e->Value = std::move(operand);
  return e;
}

// The first argument of the call of statement `index` of the root block
// (print(x) -> x).
inline std::shared_ptr<SemanticExpression>& PrintedOf(SemanticDocument& document, std::size_t index) {
  return document.Root.Statements.at(index).Expression->Arguments.at(0).Value;
}

// The projected universal AST of a document ("semantic_document.v1").
inline UniversalASTDocument Project(const SemanticDocument& document) {
  auto projected = ProjectSemanticDocumentToUniversal(document);
  EXPECT_TRUE(projected.ok()) << projected.error().Text();
  return projected.ok() ? std::move(projected).value() : UniversalASTDocument{};
}

// "print(<derived>(operands))": the printed values replaced by the derived
// call over them (the value printed there and by the next arity-1 prints),
// for each printing statement listed.
inline UniversalASTDocument WithDerived(SemanticDocument document, std::string kind, std::vector<std::size_t> prints,
                                        std::size_t arity = 1) {
  for (std::size_t index : prints) {
    std::vector<std::shared_ptr<SemanticExpression>> operands;
    for (std::size_t k = 0; k < arity; ++k) {
      operands.push_back(PrintedOf(document, index + k));
    }
    PrintedOf(document, index) = Derived(kind, std::move(operands));
  }
  return Project(document);
}

// An R program read by the matrix frontend ("frontend_facts.v1") whose calls
// of `name` become calls of the derived primitive `kind`: the callee name
// is taken out with its relations and the operands lose their effects.
inline UniversalASTDocument FrontendWithDerived(std::string_view source, std::string_view name, std::string kind) {
  auto document = FrontendDocumentWithDerived(source, name, kind);
  EXPECT_TRUE(document.ok()) << document.error().Text();
  return document.ok() ? std::move(document).value() : UniversalASTDocument{};
}

// The calls of a primitive given the structural kind of a call ("CallExpr"):
// the direct route has no lowering for such a node and refuses it.
inline UniversalASTDocument CallShaped(UniversalASTDocument u, std::string_view kind) {
  for (auto& node : u.Nodes) {
    auto field = node.Fields.find("kind");
    if (field == node.Fields.end() || field->second.text() != kind) continue;
    node.StructuralKind = "CallExpr";
    auto mask = universalFieldMask(node);
    EXPECT_TRUE(mask.ok());
    if (mask.ok()) node.FieldMask = *mask;
    std::erase_if(node.Fields, [&](const auto& entry) { return !fieldMaskHas(node, entry.first); });
  }
  return u;
}

// The compiled recipe of a primitive.
inline GeneratedLoweringRecipe RecipeOf(std::string_view primitive) {
  auto report = CompileUniversalPrimitiveSpecs();
  EXPECT_TRUE(report.ok()) << report.error().Text();
  if (report.ok()) {
    for (const GeneratedLoweringRecipe& recipe : (*report)->Recipes) {
      if (recipe.Primitive == primitive) return recipe;
    }
  }
  ADD_FAILURE() << "no recipe " << primitive;
  return {};
}

inline const std::vector<GeneratedLoweringRecipe>& AllRecipes() {
  static const std::vector<GeneratedLoweringRecipe> recipes = [] {
    auto report = CompileUniversalPrimitiveSpecs();
    return report.ok() ? (*report)->Recipes : std::vector<GeneratedLoweringRecipe>{};
  }();
  return recipes;
}

inline universalDecodedCommon Decoded(const UniversalASTDocument& document, int64_t id) {
  universalDecodedCommon d;
  for (const auto& node : document.Nodes) {
    if (node.ID == id) {
      EXPECT_FALSE(decodeUniversalCommon(node, d));
      return d;
    }
  }
  ADD_FAILURE() << "no node " << id;
  return d;
}

// Ids of the nodes of a semantic kind, in document order.
inline std::vector<int64_t> OfKind(const UniversalASTDocument& document, std::string_view kind) {
  std::vector<int64_t> out;
  for (const auto& node : document.Nodes) {
    universalDecodedCommon d;
    if (!decodeUniversalCommon(node, d) && d.Kind == kind) out.push_back(node.ID);
  }
  return out;
}

// The children of a node in a role ("syntax.child" relations, stored order).
inline std::vector<int64_t> ChildrenOf(const UniversalASTDocument& document, int64_t parent, std::string_view role) {
  std::vector<int64_t> out;
  for (const auto& r : document.Relations) {
    if (r.Kind != "syntax.child" || r.From != parent) continue;
    auto it = r.Attributes.find("role");
    if (it != r.Attributes.end() && it->second.is_string() && it->second.text() == role) {
      out.push_back(std::stoll(r.To.ID));
    }
  }
  return out;
}

inline int64_t CountRelations(const UniversalASTDocument& document, std::string_view kind, int64_t from,
                              std::string_view to) {
  int64_t n = 0;
  for (const auto& r : document.Relations) {
    if (r.Kind == kind && r.From == from && r.To.ID == to) ++n;
  }
  return n;
}

}  // namespace qm::rewritefix
