// The semantic expression parser: turns the tokens of one expression of any
// of the thirteen languages into a flat list of semantic events linked by
// roles. Precedence climbing over one shared operator table; calls, indexing
// and slicing, aggregates, tuples, comprehensions, Python lambdas, R's
// function values and arrow closures are recognised by their delimiters and
// keywords. Pure.
#pragma once

#include <string_view>
#include <vector>

#include "matrixir/lexer.h"
#include "matrixir/semantic_events.h"
#include "support/result.h"

namespace qm::matrixir {

// Deepest nesting of sub-expressions (brackets, prefix operators, right
// operands, nested closures) the parser follows before it gives up.
inline constexpr int kMaxSemanticNesting = 200;

// The events of one expression, numbered from 0, children before parents (the
// root is the last event). Newlines and comments are ignored, and so are
// ";" separators after the expression; any other token left over after it
// fails the analysis ("%q follows the complete expression and belongs to
// none of it"). Only "python" and "r" change the parse (their operator
// spellings; R's function values).
Result<std::vector<CanonicalSemanticEvent>> AnalyzeSemanticTokens(std::string_view language,
                                                                  const std::vector<Lexeme>& tokens);

// The events of an arrow closure whose "=>" stands at index `arrow` of
// `tokens` (significant tokens only).
Result<std::vector<CanonicalSemanticEvent>> analyzeArrowClosure(std::string_view language,
                                                                const std::vector<Lexeme>& tokens, int arrow);

}  // namespace qm::matrixir
