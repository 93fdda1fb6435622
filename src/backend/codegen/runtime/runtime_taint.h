// Detection of compatibility-runtime use in generated text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The sorted ids, without repeats, of the runtime artifacts whose marker text
// occurs in `text` or in any of `more`. Non-empty means the text uses the
// compatibility runtime.
std::vector<std::string> AnalyzeRuntimeTaint(std::string_view text, const std::vector<std::string>& more = {});

}  // namespace qm
