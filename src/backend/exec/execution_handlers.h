// The execution primitives' handler table: for each of the 28 primitives the
// handler text (a label naming the operations that carry it out) and its
// payload validator. A validator checks that the node fields and relations
// its primitive governs are well formed; none demands that they be present.
// The validator of "call" also checks that every argument of a call is a
// structured value.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "backend/uast/document.h"
#include "support/error.h"

namespace qm {

// The primitives, in registry order (the columns of the requirement matrices).
enum class UASTExecutionPrimitiveId : uint8_t {
#define QM_EXEC_PRIMITIVE(id, label, handler, validator, c1, c2) id,
#include "backend/exec/execution_primitives.def"
#undef QM_EXEC_PRIMITIVE
};

inline constexpr std::string_view kUASTExecutionPrimitiveLabels[] = {
#define QM_EXEC_PRIMITIVE(id, label, handler, validator, c1, c2) label,
#include "backend/exec/execution_primitives.def"
#undef QM_EXEC_PRIMITIVE
};
inline constexpr std::size_t kUASTExecutionPrimitiveCount = std::size(kUASTExecutionPrimitiveLabels);
static_assert(kUASTExecutionPrimitiveCount == 28);

// A validator takes the document (none passes) and the primitive identifier,
// which it does not look at.
using uastExecutionPrimitiveValidator = Error (*)(const UniversalASTDocument* u, std::string_view primitive);

struct UASTExecutionHandler {
  std::string name;  // the handler text
  uastExecutionPrimitiveValidator validate = nullptr;
};

using UASTExecutionHandlerTable = std::map<std::string, UASTExecutionHandler, std::less<>>;

// A new table with the 28 entries; callers may keep or change it.
UASTExecutionHandlerTable executionPrimitiveHandlers();

// A set of names: a name is in it when it maps to true.
using UASTNameSet = std::map<std::string, bool, std::less<>>;

// Checks, nodes in document order (a node's fields in byte order), that every
// field named in `fields` holds one JSON value ("node %d field %q: %w"), then,
// relations in document order, that every relation of a kind in `relations`
// has a complete target ("relation %q has incomplete target") and named,
// valid attributes ("relation %q has invalid attribute %q"). Without
// `relations` no relation is checked.
Error validatePrimitivePayloads(const UniversalASTDocument* u, const UASTNameSet& fields, const UASTNameSet* relations);

// Every non-placeholder "argument" child of a "call" node (parents in node
// order, arguments in ordinal order) must name a node ("CALL_ARGUMENT: node %d
// references missing argument node %d") that is a structured value ("CALL_ARGUMENT:
// node %d argument %d has no structured value contract"). Errors of the
// children index and of decoding any node come back unchanged, before any
// call is examined.
Error validateCallArgumentContractDimensions(const UniversalASTDocument* u);

// The 28 validators.
#define QM_EXEC_PRIMITIVE(id, label, handler, validator, c1, c2) \
  Error validator(const UniversalASTDocument* u, std::string_view primitive);
#include "backend/exec/execution_primitives.def"
#undef QM_EXEC_PRIMITIVE

}  // namespace qm
