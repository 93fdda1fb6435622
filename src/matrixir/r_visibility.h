// Whether R prints the value of a statement left at the top level.
//
// R prints the value of a top-level expression when the value is visible:
// a name, a literal, an operation, a call of a function that returns its
// value visibly. Assignments, loops, invisible(), cat() and print() itself
// leave nothing to print. A call of one of the program's own functions is
// as visible as the values the function returns, which the canonicaliser
// works out when the function's block closes. What cannot be decided is
// reported with the construct named, so that the statement is refused
// rather than printed or dropped wrongly.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "matrixir/lexer.h"

namespace qm::matrixir {

enum class Shown { Visible, Invisible, Unknown };

struct ShownValue {
  Shown shown = Shown::Unknown;
  std::string why;  // for Unknown: the construct whose visibility is not known
};

// What the program's own functions return: a name missing from the map is
// no function of the program.
using FunctionsShown = std::map<std::string, Shown, std::less<>>;

// The visibility of the value of one R expression statement (its
// significant tokens, without a trailing ";").
ShownValue RValueShown(const std::vector<Lexeme>& tokens, const FunctionsShown& functions);

// Whether one R expression statement is a call that only writes and gives
// an invisible NULL (`cat(...)`): a function ending with it returns no
// value, so it stays a statement rather than becoming the return.
bool RWritesNothingBack(const std::vector<Lexeme>& tokens);

// Joins the visibility of two ways a function can end.
Shown JoinShown(Shown a, Shown b);

}  // namespace qm::matrixir
