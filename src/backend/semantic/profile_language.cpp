#include "backend/semantic/profile_language.h"

#include "support/unicode.h"

namespace qm {

std::string semanticProfileLanguage(std::string_view name) {
  std::string key = unicode::ToLower(unicode::TrimSpace(name));
  if (key == "c") return "c";
  if (key == "c#" || key == "cs" || key == "csharp") return "csharp";
  if (key == "c++" || key == "cpp" || key == "clang" || key == "clang_cpp") return "clang_cpp";
  for (std::string_view same : {"r", "go", "nim", "java", "rust", "julia", "swift", "kotlin", "python"}) {
    if (key == same) return key;
  }
  return "";
}

}  // namespace qm
