// The R primitive table: the primitive and internal functions of the R
// language as this system knows them, each with its kernel class (the generic
// behaviour the evaluator gives a name it does not implement) and its arity.
// The table is compiled into the program; the index by name is built once.
// The evaluator and the code generators both read it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm {

struct PrimitiveSpec {
  std::string TableIndex;  // "0" .. "701"
  std::string Name;
  std::string Kernel;
  std::string Arity;  // "-1" for a variable number
};

// The 702 rows in table order.
const std::vector<PrimitiveSpec>& PrimitiveMatrix();

// The index by name; a repeated name keeps its later row.
const std::unordered_map<std::string, const PrimitiveSpec*>& primitiveIndex();

// The row of a function name (exact, case-sensitive), or null.
const PrimitiveSpec* primitiveByName(std::string_view name);

}  // namespace qm
