// The primitive vocabulary as the rest of the system reads it: the primitive
// compiler's report over the real target capability matrix, compiled once
// per process (its first error kept for every later caller), the generated
// lowering rules and the lowering registry the driver searches (the 42
// built-in rules followed by one generated rule per recipe), and the kernel
// target test.
#pragma once

#include <string_view>
#include <vector>

#include "backend/lowering/primitive_compiler.h"
#include "support/result.h"

namespace qm {

// The report, compiled on the first call. Callers only read it.
Result<const PrimitiveCompilerReport*> CompileUniversalPrimitiveSpecs();

// A fresh list of the generated rules (callers may change it), or the
// report's error.
Result<std::vector<UniversalLoweringRule>> GeneratedUniversalLoweringRules();

// A fresh list of the built-in rules followed by the generated ones; the
// built-in rules alone when the generated rules cannot be compiled.
std::vector<UniversalLoweringRule> UniversalLoweringRegistry();

// The same list, built once and shared: for callers that only walk it and
// copy the rule they pick.
const std::vector<UniversalLoweringRule>& cachedUniversalLoweringRegistry();

// The structure plane of the process's target capability matrix (the
// matrix's own cache), or the error of its construction.
Result<KernelStructurePlane> targetCapabilityStructurePlane();

// Whether the target renders at least one structural kind of the kernel
// class directly, by the process's capability matrix; false when the matrix
// failed.
bool targetSupportsKernel(std::string_view target, std::string_view kernel);

}  // namespace qm
