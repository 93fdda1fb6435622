// Statement shapes the canonicaliser takes apart before it emits them, since
// one R line per source statement would change their meaning: a declaration
// (or comma expression) with several declarators, and a parallel assignment
// of several names. Each splitter answers "not this shape" (an empty
// result), the pieces, or an error saying why the statement cannot be
// translated. Token positions are those of the statement's own tokens. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "matrixir/lexer.h"
#include "support/result.h"

namespace qm::matrixir {

// One declarator of a multi-declarator statement: its tokens as a statement
// of their own (the declaration's type prefix, then the declarator), the
// declared name and, when initialised, the value's tokens.
struct Declarator {
  std::vector<Lexeme> tokens;
  std::string name;
  std::vector<Lexeme> value;
};

// int a = 3, b = 4; / a = 1, b = 2; / var a = 1, b = 2 (c, cpp, java, csharp,
// swift). Empty when the statement holds no top-level comma list of
// declarators. Errors name a declarator that is neither a plain name nor a
// plain name with an initialiser.
Result<std::vector<Declarator>> splitDeclarators(std::string_view source, const std::vector<Lexeme>& tokens);

// A declaration without a value (int a; unsigned long n; std::string s;
// List<Integer> xs; final double d; char *p; int xs[3];) in C, C++, Java or
// C#: the declared name and, for a C array declarator (xs[3]), `array`.
// `ok` is false for any other statement. Every word before the name reads
// as a type: a type word or binding modifier of the language, a C type
// keyword, a capitalised or qualified name, or a generic's argument.
struct BareDeclaration {
  std::string name;
  std::vector<Lexeme> type;
  bool array = false;
  bool ok = false;
};
BareDeclaration bareDeclaration(std::string_view source, const std::vector<Lexeme>& tokens);

// One target of a parallel assignment and the value assigned to it. An
// empty target name ("_" outside Python) discards the value after
// evaluating it.
struct ParallelPart {
  // The target's tokens: a name, or a name with subscripts (xs[i]).
  std::vector<Lexeme> target;
  bool discard = false;
  std::vector<Lexeme> value;
};

// a, b = b, a % b / x, y := 1, 2 / let (a, b) = (1, 2) / (a, b) = (b, a)
// (every language without declarator lists, R excepted). Empty when the
// statement assigns no comma list and no tuple. Errors: a target that is
// neither a name nor a subscripted name, target and value counts that differ, a tuple assigned to one
// name.
Result<std::vector<ParallelPart>> splitParallelAssignment(std::string_view source,
                                                          const std::vector<Lexeme>& tokens);

// The tokens [from, to) as text, one blank wherever the source had a gap.
std::string joinTokenText(const std::vector<Lexeme>& tokens, std::size_t from, std::size_t to);

// A lexeme made by the canonicaliser (a helper name, an operator), placed at
// `at` so that the events built from it point into the statement.
Lexeme madeLexeme(TokenClass cls, std::string text, int at);

}  // namespace qm::matrixir
