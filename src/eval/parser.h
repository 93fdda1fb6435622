// Parser of the R subset run by the embedded evaluator.
//
// A recursive-descent parser with precedence climbing for binary operators
// that builds the program statement tree (backend/model/statement.h).
// Statements need no separator between them. `unquote` turns a string token
// into its text; the evaluator and the code generators use it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "backend/model/statement.h"
#include "support/result.h"
#include "support/unquote.h"

namespace qm {
class FrontendFactSink;
}  // namespace qm

namespace qm::eval {

// The deepest statement tree the parser builds. Deeper programs (for example
// an expression with thousands of nested parentheses, or a chain of thousands
// of binary operators) are refused, so that nothing that walks the tree
// recursively can exhaust the machine stack.
constexpr int kMaxTreeDepth = 1000;

// The largest program read: longer code is refused before it is lexed
// ("embedded R program: code longer than %d bytes").
constexpr int64_t kMaxProgramBytes = int64_t{4} << 20;
// The most statement and expression nodes one program's tree may have
// ("embedded R program: more than %d syntax tree nodes"). Together with the
// size bound it keeps the memory of reading a program to some hundred MB
// whatever the program.
constexpr int64_t kMaxTreeNodes = 500000;

// Parses a whole program. `sink` is kept by the parser and never called.
Result<std::unique_ptr<BlockStmt>> parseWithFactSink(std::string_view source, FrontendFactSink* sink);

// The text of a string literal token, or the token unchanged when it is not
// a well-formed quoted literal (support/unquote.h).
using qm::unquote;

}  // namespace qm::eval
