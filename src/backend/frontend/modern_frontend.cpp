/*
 * Builds the table through which a language id reaches its frontend. A call through a table entry
 * first passes the nesting and block-comment checks, then tries the native candidate if one was
 * registered, then the matrix lowering. Registration and table building share one mutex-guarded
 * state, and the first modernFrontends() call closes it, so natives have to be registered before
 * anything asks for the table.
 */
#include "backend/frontend/modern_frontend.h"

#include <mutex>
#include <string>
#include <utility>

#include "backend/frontend/lower_matrix.h"
#include "matrixir/lexer.h"
#include "support/format.h"

namespace qm {

Error FinalFrontendRefusal(std::string text) {
  return Error(std::make_shared<finalRefusalNode>(std::move(text), nullptr));
}

modernFrontend firstModernFrontend(std::vector<modernFrontend> candidates) {
  return [candidates = std::move(candidates)](std::string_view file_name,
                                              std::string_view source) -> Result<std::shared_ptr<SemanticProgram>> {
    // Holds ordinary failures in call order; a final refusal returns before it would be added, so
    // it comes back alone, without the earlier errors' text.
    std::vector<Error> failures;
    for (const modernFrontend& candidate : candidates) {
      if (!candidate) continue;
      auto program = candidate(file_name, source);
      if (program.ok()) {
        // The program's metadata and its UAST's stay one map.
        if (!failures.empty() && *program && (*program)->UniversalAST) {
          setProgramMetadata(**program, "frontend_route", "NATIVE_ORACLE_RESCUE");
        }
        return program;
      }
      if (program.error().As<finalRefusalNode>() != nullptr) return program.error();
      failures.push_back(program.error());
    }
    if (failures.empty()) return Error::New("no modern frontend registered");
    if (failures.size() == 1) return failures.back();
    // With failures A, B, C the text reads "C; earlier frontend: A; earlier frontend: B", and C is
    // the wrapped cause.
    std::string text = failures.back().Text();
    for (std::size_t i = 0; i + 1 < failures.size(); ++i) text += "; earlier frontend: " + failures[i].Text();
    return Error::Wrap(std::move(text), failures.back());
  };
}

ModernFrontendTable buildModernFrontends(matrixLanguageFrontend matrix, const ModernFrontendTable& natives) {
  ModernFrontendTable table;
  for (LanguageId id : kMatrixOrder) {
    const std::string_view language = Info(id).name;
    const std::size_t slot = static_cast<std::size_t>(id);
    // The language is captured as a view, so the text behind Info(id).name has to outlive the
    // table.
    modernFrontend viaMatrix = [matrix, language](std::string_view, std::string_view source) {
      return matrix(language, source);
    };
    modernFrontend candidates =
        natives[slot] ? firstModernFrontend({natives[slot], std::move(viaMatrix)}) : std::move(viaMatrix);
    // What no frontend of the language may read is refused once, before any
    // of them runs: nesting deeper than the bound every reader shares, and a
    // block comment never closed (which would hide the rest of the program).
    table[slot] = [language, candidates = std::move(candidates)](
                      std::string_view file_name, std::string_view source) -> Result<std::shared_ptr<SemanticProgram>> {
      QM_TRY(matrixir::CheckNesting(language, source));
      QM_TRY(matrixir::CheckBlockCommentsClosed(language, source));
      return candidates(file_name, source);
    };
  }
  return table;
}

namespace {

struct NativeRegistrations {
  std::mutex mu;
  ModernFrontendTable natives;
  bool built = false;
};

// Allocated once and never deleted, so the state stays usable while other static objects are
// constructed or destroyed.
NativeRegistrations& nativeRegistrations() {
  static auto* const registrations = new NativeRegistrations();
  return *registrations;
}

}  // namespace

Error RegisterNativeFrontend(LanguageId language, modernFrontend frontend) {
  NativeRegistrations& r = nativeRegistrations();
  std::lock_guard<std::mutex> lock(r.mu);
  // Read under the lock that modernFrontends() holds while it sets the flag and copies the
  // natives: a registration either lands in the table or gets this error.
  if (r.built) return Error::New("frontend registry already built");
  r.natives[static_cast<std::size_t>(language)] = std::move(frontend);
  return {};
}

const ModernFrontendTable& modernFrontends() {
  static const auto* const table = [] {
    NativeRegistrations& r = nativeRegistrations();
    std::lock_guard<std::mutex> lock(r.mu);
    r.built = true;
    return new ModernFrontendTable(buildModernFrontends(LowerMatrixLanguage, r.natives));
  }();
  return *table;
}

}  // namespace qm
