// Which of R's functions each target's runtime answers when the runtime form
// calls it: by the function's own name, or by the class of R's primitive
// table it belongs to (the runtime's answer for a whole class, such as a
// predicate's false). A call the runtime answers neither way stops the
// translated program with "unsupported runtime operation", so the runtime
// form refuses to write it.
#pragma once

#include <string_view>

namespace qm {

// Whether the runtime of `target` knows R's function `name` by its name.
bool runtimeKnowsName(std::string_view target, std::string_view name);

// Whether the runtime of `target` answers every function of R's primitive
// class `kernel` ("predicate", "random", ...) that it does not know by name.
bool runtimeAnswersClass(std::string_view target, std::string_view kernel);

// What a generated store helper stores into ("element" for __index_set,
// "member" for __member_set); empty for any other name. Whether a runtime
// answers the store is runtimeKnowsName's to say.
std::string_view runtimeStoreKind(std::string_view name);

// Whether a runtime-form call of R's function `name` runs on `target`: the
// runtime knows the name or answers its class. R is its own runtime and
// knows every function.
bool runtimeKnowsFunction(std::string_view target, std::string_view name);

}  // namespace qm
