// The frontend registry: one frontend per language of the language table,
// the combinator that tries several frontends in turn, and the frontend of a
// matrix language the registry is built over.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/model/program.h"
#include "lang/language.h"
#include "support/result.h"

namespace qm {

// A frontend: file name and source text to a program.
using modernFrontend =
    std::function<Result<std::shared_ptr<SemanticProgram>>(std::string_view file_name, std::string_view source)>;

// The frontend of a matrix language: language id and source text to a program.
using matrixLanguageFrontend =
    std::function<Result<std::shared_ptr<SemanticProgram>>(std::string_view language, std::string_view source)>;

// A frontend's refusal that no later candidate may override: the frontend
// understood the program and knows that a later one (the matrix frontend)
// would translate it into something that prints otherwise.
class finalRefusalNode : public ErrorNode {
 public:
  using ErrorNode::ErrorNode;
};

// An error of that kind with this text.
Error FinalFrontendRefusal(std::string text);

// One frontend that calls the candidates in list order (skipping empty
// ones) with the same file name and source; the first success is the result.
// A final refusal (FinalFrontendRefusal anywhere in its chain) ends the
// search: it is the result.
// A success after a failed candidate gets the UAST metadata "frontend_route"
// "NATIVE_ORACLE_RESCUE" (when the program carries a UAST). When all fail,
// the last error leads and stays the wrapped cause, followed by
// "; earlier frontend: " and each earlier error in call order. With no
// candidate called: "no modern frontend registered".
modernFrontend firstModernFrontend(std::vector<modernFrontend> candidates);

using ModernFrontendTable = std::array<modernFrontend, kLanguageCount>;

// The registry over `matrix`: every language, in the order of the matrix
// language axis, reaches `matrix` with its own id, whatever the file name.
// A language with a frontend in `natives` tries that one first and `matrix`
// after it (firstModernFrontend). Before any of them, a source nested deeper
// than matrixir::kMaxSourceNesting or holding a block comment never closed is
// refused with matrixir::CheckNesting's or CheckBlockCommentsClosed's error.
ModernFrontendTable buildModernFrontends(matrixLanguageFrontend matrix, const ModernFrontendTable& natives = {});

// Makes `frontend` the first candidate of `language` in the system's
// registry, before the matrix frontend; a later call for the same language
// replaces it. The program calls it once per native frontend it ships,
// before the start-up pass builds the registry; afterwards it fails with
// "frontend registry already built" and changes nothing.
Error RegisterNativeFrontend(LanguageId language, modernFrontend frontend);

// The system's registry, built once (by the start-up pass) from the matrix
// frontend and the native frontends registered before; read-only afterwards.
const ModernFrontendTable& modernFrontends();

}  // namespace qm
