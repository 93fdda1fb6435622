// Go types as structural `SemanticType` records: from the checker's type
// graph (`nativeGoType`), from type syntax alone (`nativeGoASTSemanticType`),
// the fixed-width integer test (`nativeFixedInteger`) and the signature of a
// function declaration (checked, or built from its syntax when the checker
// recorded none).
//
// A mapping expands named types into a tree; a named type met again on its
// own path ends in a placeholder (kind "named", reference true). Records are
// counted against a `GoTypeBudget`, and nesting is bounded by
// `kGoTypeDepthLimit` levels ("Go type mapping nested deeper than %d
// levels"; the bound keeps a type's JSON form well inside the JSON reader's
// nesting bound): past either, mapping stops and the budget holds the error
// the frontend fails with.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "backend/gofrontend/go_answer.h"
#include "backend/gofrontend/go_type_budget.h"
#include "backend/model/document.h"

namespace qm {

inline constexpr int kGoTypeDepthLimit = 200;

// The checker types on the current mapping path.
using GoTypesInProgress = std::set<gofront::TypeId>;

// Maps a checker type (kNoId: absent) with a fresh set of types in progress;
// each call is one mapping of `budget`.
SemanticType nativeGoType(const gofront::GoAnswer& answer, gofront::TypeId type, GoTypeBudget& budget);

// Maps a type expression of the syntax tree (kNoId: absent).
SemanticType nativeGoASTSemanticType(const gofront::GoAnswer& answer, gofront::NodeId typeExpr);

// True when the checker type is one of the basic fixed-width integer types
// or a defined type over one (`type Meters int` holds int's values and wraps
// as int does); `out` then holds kind "integer", origin "explicit", width and
// sign. Another basic type gives width 0 and signed true, any other type an
// empty record; both answer false.
bool nativeFixedInteger(const gofront::GoAnswer& answer, gofront::TypeId type, SemanticType& out);

// The underlying type of a checker type (named types followed); kNoId stays.
gofront::TypeId goUnderlying(const gofront::GoAnswer& answer, gofront::TypeId type);

// One parameter or result of a signature.
struct GoSignatureVar {
  std::string Name;                      // empty when unnamed
  gofront::TypeId Type = gofront::kNoId;  // kNoId: the invalid type
  bool SliceOfInvalid = false;           // the synthetic variadic parameter
};

// A function signature: the checker's, or one built from a declaration's
// syntax (`Synthetic`: every type invalid, no receiver, no type parameters).
struct GoSignature {
  bool Synthetic = false;
  gofront::TypeId Type = gofront::kNoId;  // the checker's signature type
  bool HasReceiver = false;
  gofront::TypeId ReceiverType = gofront::kNoId;
  std::vector<GoSignatureVar> Params;
  std::vector<GoSignatureVar> Results;
  std::vector<gofront::TypeId> TypeParams;  // type parameter types, in order
  bool Variadic = false;
};

// The checker's signature of a signature type.
GoSignature goCheckedSignature(const gofront::GoAnswer& answer, gofront::TypeId signature);

// The signature built from a function declaration's syntax; false when the
// node is not a function declaration with a function type.
bool syntheticGoSignature(const gofront::GoAnswer& answer, gofront::NodeId funcDecl, GoSignature& out);

// The record of a signature: the checker's mapping, or for a synthetic one a
// "function" type over unknown "invalid type" records.
SemanticType goSignatureType(const gofront::GoAnswer& answer, const GoSignature& signature, GoTypeBudget& budget);

// The record of one signature variable's type.
SemanticType goSignatureVarType(const gofront::GoAnswer& answer, const GoSignatureVar& var, GoTypeBudget& budget);

}  // namespace qm
