// The matrix frontend of one language: source text to a semantic program
// whose universal AST is validated and canonical. With an execution-ready
// table bundle the table routes run first (the parse-node producer's events,
// else the parse tree projected node for node); without one, or when they
// fail, the canonicaliser's events become the facts. The UAST's metadata
// records the route ("frontend_route") and, on the table routes, the bundle
// ("frontend_table_bundle_hash", "frontend_table_bundle_language").
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/model/program.h"
#include "support/result.h"

namespace qm {

// `language` is a normalised id ("r", "go", ..., "swift"). C# text is first
// blanked of its trivia directives; the source surface holds the text as
// the routes saw it. Errors of the canonicaliser route: the canonicaliser's,
// the facts' ("MISSING_PRODUCER_CLASS: %s", "MISSING_STRUCTURED_FACT_DATA:
// %s/%s"), "matrix structured facts to UAST: %w". When a bundle was found
// and the table routes failed too, the canonicaliser's error leads, then
// "; table-driven route: " and the table routes' error.
Result<std::shared_ptr<SemanticProgram>> LowerMatrixLanguage(std::string_view language, std::string_view source);

// The two table routes with the bundle in `tableDir`. Errors: the parser's,
// "table-driven frontend did not produce a parse node for %s", "parse node
// to canonical UAST: %w".
Result<std::shared_ptr<SemanticProgram>> LowerMatrixLanguageFromTables(std::string_view language,
                                                                      std::string_view source,
                                                                      const std::string& tableDir);

// Blanks (byte for byte, line ends kept) every line whose trimmed text begins
// with "#nullable ", "#pragma ", "#region", "#endregion" or "#line "; the
// result has the input's length and offsets.
std::string stripCSharpTriviaDirectives(std::string_view source);

// The candidate bundle directories from the working directory up to the
// root: for each directory d, d/matrices/REAL_TS_MATRIX/execution_ready and
// d/.cache/execution-ready-in/matrix_execution_ready. None when the working
// directory cannot be read.
std::vector<std::string> executionReadyCandidates();

// Gives `u` the feature profile of `language`; a failure leaves it unchanged
// and is not reported.
void attachMatrixSemanticProfile(std::string_view language, UniversalASTDocument* u);

// Sets a metadata entry of the program and of its UAST (the two maps are
// kept equal).
void setProgramMetadata(SemanticProgram& program, const std::string& key, const std::string& value);

}  // namespace qm
