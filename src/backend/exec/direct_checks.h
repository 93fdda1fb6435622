// The direct checks of the legacy emission entry, read from the execution
// graph of a program: its functions' binding contracts (and whether any uses
// the exact signature binding), its call-resolution records (and whether
// there is any), and the typed integer operations it needs with their
// operand contracts. None of them looks at the target.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backend/exec/execution_graph.h"
#include "backend/model/document.h"
#include "support/result.h"

namespace qm {

// Checks every function's binding and default-evaluation contract, nodes in
// ascending id order; true when a function uses the "exact_v1" binding.
Result<bool> validateDirectSignatureContracts(const uastExecutionGraph& g);

// The check of one call-resolution record against a call's argument count.
using CallResolutionCheck = std::function<Error(const SemanticCallResolution&, int64_t)>;

// Checks every call-resolution record (nodes in document order) with
// `check`, by default `validateCallResolution`; true when there is any.
Result<bool> validateDirectCallResolutions(const uastExecutionGraph& g, const CallResolutionCheck& check);
Result<bool> validateDirectCallResolutions(const uastExecutionGraph& g);

// The typed integer operations the program carries, one name per typed
// operation and "integer.value" per value parameter of exact integer type,
// in ascending node id order.
Result<std::vector<std::string>> directTypedRequirements(const uastExecutionGraph& g);

// The exact integer type a parameter type stands for: kind "integer" with
// its signedness given and 8, 16, 32 or 64 bits; none otherwise.
std::optional<SemanticType> uastExactIntegerParameterType(const SemanticType& type);

}  // namespace qm
