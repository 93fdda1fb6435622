// Function forms a statement may hold besides a function definition with a
// body in a block: a function value (Kotlin's and Swift's closures in
// braces, Java's "x -> x * 2", C#'s "(x) => x * 2", Julia's "x -> x * 2",
// Rust's "|x| x * 2", C++'s "[](int x) { return x * 2; }", Nim's
// "proc(x: int): int = x * 2") and the C and C++ declaration of a function
// without its body ("int twice(int v);"). Token positions are those of one
// statement's significant tokens. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "matrixir/lexer.h"
#include "support/result.h"

namespace qm::matrixir {

// A function value whose body is one expression: its parameter names in
// order, the body's tokens, and for each parameter the tokens of its
// default value (empty for none; Python's lambda x, y=2: x + y).
struct FunctionValue {
  std::vector<std::string> parameters;
  std::vector<Lexeme> body;
  std::vector<std::vector<Lexeme>> defaults;
};

// `value` (the whole value of an assignment or declaration) read as a
// function value of `source`: none when it is no function value; an error
// when it is one whose parameters or body cannot be kept (a parameter that
// is no plain name, Swift's $0, a body of several statements, C++ captures
// by value, a function value inside the body).
Result<std::optional<FunctionValue>> wholeFunctionValue(std::string_view source, const std::vector<Lexeme>& value);

// The position in `tokens` (a statement's significant tokens) of the first
// token of a function value, or -1 when the statement holds none.
int functionValueAt(std::string_view source, const std::vector<Lexeme>& tokens);

// A C or C++ statement of the shape "type name(...)": a declaration of a
// function without its body (every argument a parameter declaration, or
// none), a scalar declared from one value ("int x(5)"), or an object built
// from arguments ("std::string s(3, 'a')").
struct ParenDeclaration {
  enum class Kind { None, Prototype, Scalar, Constructed } kind = Kind::None;
  std::string name;
  std::vector<Lexeme> value;  // the value of a scalar
};
ParenDeclaration parenDeclaration(std::string_view source, const std::vector<Lexeme>& tokens);

}  // namespace qm::matrixir
