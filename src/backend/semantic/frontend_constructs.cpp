/*
 * Keeps the fixed tables that relate frontend construct names to execution families and to UAST
 * kinds, and folds loose spellings into names those tables know. The crosswalk decides which
 * constructs exist in the matrix; the execution table only adds families to them.
 * UniversalFrontendConstructMatrix joins the two by construct name. canonicalHarvestConstruct
 * stands apart from that join: it normalises a raw kind, and its result can then be looked up in
 * either table.
 */
#include "backend/semantic/frontend_constructs.h"

#include <algorithm>
#include <utility>

namespace qm {

// One construct can have several families, and their order is kept when they are copied into the
// matrix. A construct listed here but not in the crosswalk would never reach the matrix, so a new
// row usually needs a partner there.
const std::vector<FrontendConstructExecutionRow>& frontendConstructExecution() {
  // The vector is never freed or changed after it is built, so the family pointers handed out by
  // the lookup stay valid for the whole process.
  static const auto* const rows = new std::vector<FrontendConstructExecutionRow>{
      {"literal", {"expression", "data"}},
      {"identifier", {"expression", "binding"}},
      {"binary", {"expression", "evaluation"}},
      {"unary", {"expression", "evaluation"}},
      {"call", {"call", "expression", "evaluation"}},
      {"member", {"expression", "binding"}},
      {"index", {"expression", "data"}},
      {"slice", {"expression", "data"}},
      {"aggregate", {"data", "expression"}},
      {"comprehension", {"data", "control", "expression"}},
      {"assign", {"binding", "data", "expression"}},
      {"return", {"control", "expression"}},
      {"function", {"declaration", "binding", "call", "expression"}},
      {"closure", {"binding", "capture", "call", "expression"}},
      {"lambda", {"binding", "capture", "call", "expression"}},
      {"for", {"control", "binding", "expression"}},
      {"foreach", {"control", "binding", "expression"}},
      {"iteration", {"control", "binding", "expression"}},
      {"while", {"control", "expression"}},
      {"if", {"control", "expression"}},
      {"switch", {"control", "expression", "binding"}},
      {"exception", {"exception", "control"}},
      {"concurrency", {"concurrency", "control"}},
      {"reflection", {"expression", "metadata"}},
      {"module", {"module", "declaration"}},
      {"binding", {"binding", "declaration"}},
      {"tuple", {"data", "expression"}},
      {"block", {"control"}},
      {"attribute", {"expression", "binding"}},
      {"method", {"expression", "binding", "call"}},
      {"subscript", {"expression", "data"}},
      {"map_access", {"expression", "data"}},
      {"object_construction", {"data", "expression"}},
      {"destructuring", {"binding", "data"}},
      {"pattern", {"binding", "control"}},
      {"conditional", {"control", "expression"}},
      {"async", {"concurrency", "control"}},
      {"await", {"concurrency", "control", "expression"}},
      {"promise", {"concurrency", "control", "expression"}},
      {"range_iteration", {"control", "binding", "expression"}},
      {"channel_receive", {"expression", "data"}},
      {"conversion", {"expression", "type"}},
      {"receiver", {"expression", "binding"}},
  };
  return *rows;
}

// Scans the rows in order for an exact, case-sensitive match. Null does not mean that the
// construct is unknown: "loop", "deref" and "print" are in the crosswalk but have no row here, and
// the matrix builder gives them a default.
const std::vector<std::string_view>* frontendConstructFamilies(std::string_view construct) {
  for (const FrontendConstructExecutionRow& row : frontendConstructExecution()) {
    if (row.Construct == construct) return &row.Families;
  }
  return nullptr;
}

// Many constructs share one target: "closure", "lambda" and "function" all lead to ClosureExpr, so
// the original construct cannot be recovered from the UAST side. Construct names must stay unique,
// because the lookup returns a single row and the sort gives no fixed order to equal names.
const std::vector<frontendFactCrosswalkEntry>& frontendFactCrosswalk() {
  // The lambda builds and sorts the rows inside the static's initialiser, so the language
  // guarantees that this happens once and that no caller sees the table half sorted, even with
  // several threads.
  static const auto* const rows = [] {
    auto* out = new std::vector<frontendFactCrosswalkEntry>{
        {"literal", "LiteralExpr", "literal"},
        {"identifier", "SymbolRef", "identifier"},
        {"binary", "OperationExpr", "binary"},
        {"unary", "OperationExpr", "unary"},
        {"deref", "Deref", "deref"},
        {"address", "AddressOf", "address"},
        {"member", "MemberAccessExpr", "member"},
        {"call", "CallExpr", "call"},
        {"index", "IndexExpr", "index"},
        {"slice", "SliceExpr", "slice"},
        {"assign", "AssignStmt", "assign"},
        {"return", "ReturnStmt", "return"},
        {"function", "ClosureExpr", "function"},
        {"closure", "ClosureExpr", "function"},
        {"lambda", "ClosureExpr", "function"},
        {"for", "ForEachStmt", "for"},
        {"foreach", "ForEachStmt", "for"},
        {"loop", "ForEachStmt", "for"},
        {"iteration", "ForEachStmt", "for"},
        {"binding", "BindingPattern", "binding"},
        {"aggregate", "AggregateExpr", "aggregate"},
        {"comprehension", "AggregateExpr", "aggregate"},
        {"tuple", "TupleExpr", "tuple"},
        {"block", "Scope", "block"},
        {"if", "IfStmt", "if"},
        {"while", "LoopStmt", "while"},
        {"module", "ModuleDecl", "module"},
        {"exception", "TryStmt", "exception"},
        {"concurrency", "ConcurrencyOp", "concurrency"},
        {"reflection", "ReflectionOp", "reflection"},
        {"expression", "OperationExpr", "expression"},
        {"unknown", "OperationExpr", "expression"},
        {"print", "CallExpr", "call"},
        {"object", "AggregateExpr", "aggregate"},
        {"attribute", "MemberAccessExpr", "member"},
        {"method", "MemberAccessExpr", "member"},
        {"subscript", "IndexExpr", "index"},
        {"map_access", "IndexExpr", "index"},
        {"object_construction", "AggregateExpr", "aggregate"},
        {"destructuring", "BindingPattern", "binding"},
        {"pattern", "BindingPattern", "binding"},
        {"conditional", "IfStmt", "if"},
        {"switch", "SwitchMatchStmt", "switch"},
        {"async", "ConcurrencyOp", "concurrency"},
        {"await", "ConcurrencyOp", "concurrency"},
        {"promise", "ConcurrencyOp", "concurrency"},
        {"range_iteration", "ForEachStmt", "for"},
        {"channel_receive", "OperationExpr", "expression"},
        {"conversion", "OperationExpr", "expression"},
        {"receiver", "MemberAccessExpr", "member"},
    };
    // The binary search in frontendFactCrosswalkOf needs this order. The literal above can
    // therefore stay grouped by meaning, and a new row may go anywhere in it.
    std::sort(out->begin(), out->end(),
              [](const frontendFactCrosswalkEntry& a, const frontendFactCrosswalkEntry& b) {
                return a.Construct < b.Construct;
              });
    return out;
  }();
  return *rows;
}

const frontendFactCrosswalkEntry* frontendFactCrosswalkOf(std::string_view construct) {
  const auto& rows = frontendFactCrosswalk();
  // Finds the first row whose name is not less than the one asked for. This comparison must agree
  // with the one used for sorting, which is plain byte order.
  auto it = std::lower_bound(rows.begin(), rows.end(), construct,
                             [](const frontendFactCrosswalkEntry& e, std::string_view name) { return e.Construct < name; });
  // The search gives a position even without a match: "fore" lands on "foreach", so the name is
  // compared again. A name after the last row, such as "zzz", gives the end, which must be tested
  // before it is read.
  return it != rows.end() && it->Construct == construct ? &*it : nullptr;
}

// Gives one row per crosswalk entry, sorted by construct name because the crosswalk is. The views
// are copied into strings, so the caller owns the result and may change it without touching the
// tables.
std::vector<FrontendConstructMatrixEntry> UniversalFrontendConstructMatrix() {
  std::vector<FrontendConstructMatrixEntry> out;
  out.reserve(frontendFactCrosswalk().size());
  for (const frontendFactCrosswalkEntry& entry : frontendFactCrosswalk()) {
    FrontendConstructMatrixEntry row;
    row.Construct = std::string(entry.Construct);
    row.UASTStructure = std::string(entry.StructuralKind);
    row.UASTKind = std::string(entry.UASTKind);
    if (const auto* families = frontendConstructFamilies(entry.Construct)) {
      row.ExecutionPrimitives.assign(families->begin(), families->end());
    } else {
      // Keeps the primitives from being empty for a construct without families. "address",
      // "object" and "unknown" are among those that end up here.
      row.ExecutionPrimitives = {"expression"};
    }
    out.push_back(std::move(row));
  }
  return out;
}

namespace {

// A fixed ASCII set, so the result does not depend on the locale and a negative char is no
// problem, as it could be for the C library's isspace. Other Unicode spaces are not trimmed.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// Trims, lower-cases and then replaces a synonym, in that order, because the table holds only
// trimmed lower-case names: " Println " becomes "println" and then "call". A name without a
// synonym comes back normalised, so "While" gives "while", and blank input gives an empty string.
std::string canonicalHarvestConstruct(std::string_view kind) {
  // No target is itself a key, so one pass is enough and a second call changes nothing. Each
  // target is also a crosswalk construct, which lets spellings the crosswalk lacks, such as "eq"
  // or "try", find a row. Folding can change the families, though: "closure" has "capture" in the
  // execution table, while its target "function" has "declaration" instead.
  static constexpr std::pair<std::string_view, std::string_view> kSynonyms[] = {
      {"eq", "binary"},       {"ne", "binary"},
      {"lt", "binary"},       {"le", "binary"},
      {"gt", "binary"},       {"ge", "binary"},
      {"or", "binary"},       {"and", "binary"},
      {"add", "binary"},      {"sub", "binary"},
      {"mul", "binary"},      {"div", "binary"},
      {"bit_and", "binary"},  {"bit_or", "binary"},
      {"not", "unary"},       {"try", "exception"},
      {"exceptions", "exception"},
      {"for", "iteration"},   {"range", "iteration"},
      {"foreach", "iteration"},
      {"range_iteration", "iteration"},
      {"bool", "literal"},    {"int64", "literal"},
      {"float64", "literal"}, {"string", "literal"},
      {"print", "call"},      {"println", "call"},
      {"printf", "call"},     {"invoke", "call"},
      {"load", "identifier"}, {"symbol_ref", "identifier"},
      {"symbol-reference", "identifier"},
      {"async", "concurrency"},
      {"await", "concurrency"},
      {"promise", "concurrency"},
      {"method", "member"},   {"receiver", "member"},
      {"attribute", "member"},
      {"object", "aggregate"},
      {"objects", "aggregate"},
      {"object_construction", "aggregate"},
      {"import", "module"},   {"include", "module"},
      {"lambda", "function"}, {"closure", "function"},
      {"assignment", "assign"},
      {"pattern", "binding"}, {"destructuring", "binding"},
      {"subscript", "index"}, {"map_access", "index"},
      {"conversion", "expression"},
      {"channel_receive", "expression"},
      {"conditional", "if"},
  };
  // Both ends move inwards over the view before anything is copied. The bounds tests stop them on
  // all-blank input, where they meet and leave an empty name.
  std::size_t begin = 0;
  std::size_t end = kind.size();
  while (begin < end && isSpace(kind[begin])) ++begin;
  while (end > begin && isSpace(kind[end - 1])) --end;
  std::string name(kind.substr(begin, end - begin));
  for (char& c : name) {
    // Only ASCII letters are changed; bytes of multi-byte characters pass through untouched.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [from, to] : kSynonyms) {
    // Returns the target without looking it up again, so a synonym that points to another synonym
    // would be left half resolved. New rows must name the final construct directly.
    if (name == from) return std::string(to);
  }
  return name;
}

}  // namespace qm
