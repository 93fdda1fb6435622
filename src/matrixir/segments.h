// Statement segmentation: cuts the tokens of a source into statement
// segments, one per canonical line. Statements are joined across line breaks
// inside brackets, after "?" / before ":", between a function word and its
// "(" and (in R) after an operator that wants its right operand, split at statement separators; a block header ends with its "{", and
// the closing brace of a block is a segment of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "matrixir/lexer.h"
#include "matrixir/token_structure.h"

namespace qm::matrixir {

struct sourceLine {
  std::string text;
  // The text the canonicaliser classifies (a preceding lone "}" may be joined
  // onto an else line).
  std::string trim;
  // Leading blanks of the source line of the first token (space 1, tab 4).
  int indent = 0;
  // Code-point position of the first token in the code.
  int start = 0;
  // The segment text tokenized again, without newlines and comments.
  std::vector<Lexeme> tokens;
  // The segment ended at a statement separator ";" (not at a line end).
  bool semicolon = false;
  // The segment starts on the source line the previous one ended on.
  bool continues = false;
};

// `tokens` and `structure` are the lexemes of `code` (as BuildLexicalGraph
// returns them) and their checked structure.
std::vector<sourceLine> statementSegments(std::string_view source, std::string_view code,
                                          const std::vector<Lexeme>& tokens, const TokenStructure& structure);

// Width of the leading blanks of a text: a space counts 1, a tab 4; counting
// stops at the first other character.
int indentation(std::string_view text);

}  // namespace qm::matrixir
