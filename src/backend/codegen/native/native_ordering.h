// The native forms of R's sort, rev, toupper and tolower, and of paste and
// paste0 over vectors (element by element, R's recycling, then joined by
// collapse when one is given). Each answers the target's text, registering
// the helper or import it calls; a target without the form is refused with a
// "DIRECT_NATIVE_UNAVAILABLE: " error so that the runtime form is tried.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"
#include "support/result.h"

namespace qm {

// sort(`vector`) in increasing order (numbers by value, texts by their
// characters), or in decreasing order; a fresh vector of the same element
// type, the argument unchanged.
Result<std::string> nativeSorted(targetGen& g, const std::string& vector, bool decreasing);

// rev(`vector`): a fresh vector of the elements in reverse order.
Result<std::string> nativeReversed(targetGen& g, const std::string& vector);

// toupper or tolower (`upper` false) of the single text `text`.
Result<std::string> nativeTextCase(targetGen& g, const std::string& text, bool upper);

// paste0 (`sep` the target's text constant "") or paste (`sep` its
// separator) of `values` element by element, each vector (marked in
// `vectors`) recycled to the longest and a single value standing for every
// element: a vector of texts, or one text when `collapse` (the target's
// text of the joining text) is given. Python and Go take any number of
// vectors; the other targets one.
Result<std::string> nativePasteEach(targetGen& g, const std::string& sep, const std::vector<std::string>& values,
                                    const std::vector<bool>& vectors, const std::optional<std::string>& collapse);

}  // namespace qm
