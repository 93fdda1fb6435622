// Canonical line classification: what a statement segment is (module
// scaffolding, object wrapper, function header, block opener, loop or
// condition header, print call, assignment) and the parts the canonicaliser
// pulls out of it. Tokens are a statement's lexemes without newlines and
// comments. All functions are pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "matrixir/lexer.h"
#include "matrix/vector.h"

namespace qm::matrixir {

bool isModuleScaffold(const std::vector<Lexeme>& tokens, std::string_view text);
bool isObjectWrapper(const std::vector<Lexeme>& tokens, std::string_view text);
// A class header that opens its body on the line ("class Shapes {", "public
// class P {"): like the entry wrapper, the class holds the program's methods,
// so its body is read statement by statement rather than as one statement.
bool isClassHeader(const std::vector<Lexeme>& tokens, std::string_view text);
bool opensBlock(std::string_view text, const Vector& profile);
// A function's header; `tokens` are read as the language `source`.
bool isFunctionHeader(std::string_view source, const std::vector<Lexeme>& tokens, std::string_view text);

struct FunctionSignature {
  std::string name;
  std::vector<std::string> parameters;
};
FunctionSignature functionSignature(std::string_view source, const std::vector<Lexeme>& tokens,
                                    std::string_view text, const Vector& profile);

// Whether `text` is a type word of the language `source` as that language
// spells it, a type written beside a declared name (int, f64, String,
// Float64). R and Python have none; a name outside the language table takes
// every language's in any case.
bool isTypeWord(std::string_view source, std::string_view text);
std::string headerExpression(std::string_view text, std::string_view keyword);
// Index of the ")" that closes the first "(" (which must be the first code
// point), or -1.
int wrappingParenEnd(std::u32string_view runes);
bool forHasRange(const std::vector<Lexeme>& tokens, std::string_view text);

struct RangeHeader {
  std::string name;
  std::string sequence;
};
RangeHeader goRangeFallbackHeader(const std::vector<Lexeme>& tokens);

struct PrintCall {
  std::string argument;
  bool ok = false;
};
// A print statement and its argument. A statement that assigns the result of
// a call (s = sprintf(...), s := fmt.Sprintf(...), s += sprintf(...)) is not
// a print statement.
// Given the source language (other than R), also the prints that name
// their stream (stdout.write, System.Console.Write) and C's puts.
PrintCall printExpression(std::string_view text, std::string_view source = {});

struct Assignment {
  // The assigned name; for a subscript assignment (x[i] = v, names(x)[2] <- v)
  // the whole subscripted target as written, to be normalised like an
  // expression.
  std::string target;
  std::string value;
  bool ok = false;
  bool subscript = false;
};
Assignment assignmentExpression(std::string_view source, const std::vector<Lexeme>& tokens, std::string_view text);

// The index of the name of an annotated declaration among tokens[0, end)
// (x: T, let x: T, let mut x: Vec<T>, var x: Map<K, V>): the name before
// the first ":", which opens the statement or follows binding words only;
// -1 when there is none.
int annotatedName(std::string_view source, const std::vector<Lexeme>& tokens, std::size_t end);

bool isEmptyCompoundStatement(std::string_view text);
bool structuralPunctuationOnly(std::string_view text);

}  // namespace qm::matrixir
