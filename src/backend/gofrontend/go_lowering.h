// Lowering of Go expressions, statements, assignments, switches and
// functions into the semantic statement tree, on the state of one native Go
// lowering (`goScalarLowerer`); `nativeGoLoweringSeams` hands them to the
// program assembly. A construct outside the subset is reported
// through `fail`, which keeps the first failure; lowering always goes on, so
// every function returns a record (possibly incomplete) except `expr`,
// which returns none where fixed-width integer lowering failed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "backend/gofrontend/go_answer.h"
#include "backend/gofrontend/go_lowerer.h"
#include "backend/gofrontend/go_shapes.h"
#include "backend/gofrontend/go_types.h"
#include "backend/model/document.h"
#include "matrix/matrix.h"

namespace qm {

// ---- services
std::string name(goScalarLowerer& L, gofront::NodeId ident);
// The binding name of an object met without an identifier of its own (the
// implicit variable of a type-switch clause); `spelling` is its Go name.
std::string nameOfObject(goScalarLowerer& L, gofront::ObjectId object, const std::string& spelling);
SemanticType goTypeOf(goScalarLowerer& L, gofront::TypeId type);
// The fixed-width integer type of an expression's recorded value type;
// false for types, untyped constants and anything not fixed-width.
bool goFixedIntegerOf(goScalarLowerer& L, gofront::NodeId expression, SemanticType& out);

// ---- expressions
ExprRef expr(goScalarLowerer& L, gofront::NodeId expression);
ExprRef canonicalGoIndex(goScalarLowerer& L, gofront::NodeId index);
ExprRef indexArgument(goScalarLowerer& L, gofront::NodeId base, gofront::NodeId index);
bool nativeGoNilableTypeSyntax(const gofront::GoAnswer& answer, gofront::NodeId typeExpr);
bool indexIsPositional(goScalarLowerer& L, gofront::NodeId base);
ExprRef integerExpr(goScalarLowerer& L, gofront::NodeId expression, const SemanticType& type);
ExprRef integerOperation(goScalarLowerer& L, gofront::NodeId node, const std::string& operation,
                         std::vector<ExprRef> operands, const SemanticType& type, std::string text = "");
ExprRef helperCall(goScalarLowerer& L, gofront::NodeId call);

// ---- statements
SemanticStatement stmt(goScalarLowerer& L, gofront::NodeId statement);
// Whether `call` calls fmt.Print or fmt.Printf; `function` gets the name.
bool goPrintCall(goScalarLowerer& L, gofront::NodeId call, std::string& function);
// The statement calling fmt.Print or fmt.Printf: its printed pieces, or a
// final refusal.
SemanticStatement lowerGoPrintStatement(goScalarLowerer& L, gofront::NodeId statement, gofront::NodeId call,
                                        const std::string& function);
// fmt.Sprintf as a value: its texts and operands joined, each operand of a
// verb with flags, width or precision formatted by the format operation;
// null after a refusal.
ExprRef lowerGoSprintf(goScalarLowerer& L, gofront::NodeId call);
// A function body block: its own statements may defer calls, which become
// cleanups at every exit.
SemanticStatement lowerGoFunctionBody(goScalarLowerer& L, gofront::NodeId body);
SemanticStatement lowerGoAssign(goScalarLowerer& L, gofront::NodeId statement);
SemanticStatement lowerGoIncDec(goScalarLowerer& L, gofront::NodeId statement);
// Several targets and one multi-value right-hand side.
SemanticStatement goLowerMultiResult(goScalarLowerer& L, gofront::NodeId statement,
                                     const std::vector<gofront::NodeId>& targets, gofront::NodeId value);
SemanticStatement lowerGoDecl(goScalarLowerer& L, gofront::NodeId statement);
SemanticStatement lowerGoSwitch(goScalarLowerer& L, gofront::NodeId statement);
SemanticStatement lowerGoTypeSwitch(goScalarLowerer& L, gofront::NodeId statement);
SemanticStatement lowerGoSelect(goScalarLowerer& L, gofront::NodeId statement);
SemanticStatement lowerGoSend(goScalarLowerer& L, gofront::NodeId statement);
SemanticStatement lowerGoGo(goScalarLowerer& L, gofront::NodeId statement);
SemanticStatement lowerGoDefer(goScalarLowerer& L, gofront::NodeId statement);

// ---- functions
GoFunctionOrder orderFunctions(goScalarLowerer& L, const std::vector<gofront::NodeId>& functions);
SemanticStatement function(goScalarLowerer& L, gofront::NodeId funcDecl);

}  // namespace qm
