/*
 * Turns a semantic document into a flat trace and writes it as JSON. One pass over the relations
 * collects parents, roles and scopes by node id; a second pass over the nodes joins these with
 * each node's decoded fields and its classification, and counts the primitives the program
 * demands. The builder adds the route and the document hashes around those rows, and the writer
 * puts the text in a temporary file beside the target before renaming it. Fields that are absent
 * or cannot be decoded leave their columns at the default instead of failing the trace.
 */
#include "manytomany/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "backend/modules/store.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm::trace_detail {

// The members of a node's "operation" record that the trace reads; other
// members are ignored.
struct OperationRecord {
  // The operation named here wins; Operator is consulted only when this one is blank after
  // trimming.
  SemanticSemantics Semantics;
  std::string Operator;
  // Becomes the parameterization of a LITERAL, so literals of different kinds are counted as
  // separate demands.
  std::string LiteralKind;
};

}  // namespace qm::trace_detail

QM_JSON_RECORD(qm::trace_detail::OperationRecord,
               QM_JSON_FIELD_OMIT(qm::trace_detail::OperationRecord, Semantics, "semantics"),
               QM_JSON_FIELD_OMIT(qm::trace_detail::OperationRecord, Operator, "operator"),
               QM_JSON_FIELD_OMIT(qm::trace_detail::OperationRecord, LiteralKind, "literal_kind"));

namespace qm {

namespace {

// Decodes a node field leniently; false when absent or not decodable.
template <class T>
bool decodeField(const UniversalASTNode& node, std::string_view name, T& out) {
  auto it = node.Fields.find(std::string(name));
  if (it == node.Fields.end()) return false;
  // Decoding goes into a fresh value, so a failure part of the way through leaves `out` as the
  // caller had it.
  T value{};
  if (json::Decode(it->second, value, json::DecodeMode::Lenient)) return false;
  out = std::move(value);
  return true;
}

std::string upperTrim(std::string_view s) { return unicode::ToUpper(unicode::TrimSpace(s)); }

// Maps an operator symbol to its trace name, "<<" to SHL for example. An empty result means the
// text is not a listed symbol, and the caller then keeps the text itself; that is how an operation
// already spelled ADD passes through.
std::string_view operatorName(std::string_view symbol) {
  static const std::map<std::string_view, std::string_view> names = {
      {"+", "ADD"},   {"-", "SUB"},  {"*", "MUL"},      {"**", "POW"},    {"/", "DIV"},     {"//", "FLOOR_DIV"},
      {"%", "REM"},   {"==", "EQ"},  {"!=", "NE"},      {"<", "LT"},      {"<=", "LE"},     {">", "GT"},
      {">=", "GE"},   {"<<", "SHL"}, {"&&", "AND"},     {"||", "OR"},     {"!", "NOT"},     {"&", "BIT_AND"},
      {"|", "BIT_OR"}, {"^", "BIT_XOR"}, {">>", "SHR"},
  };
  auto it = names.find(symbol);
  return it == names.end() ? std::string_view() : it->second;
}

// Looks up the family by name, not by symbol. "@" is listed as itself because operatorName has no
// name for it; a name not listed falls into the general family OPERATION.
std::string_view operationFamily(std::string_view name) {
  static const std::map<std::string_view, std::string_view> families = {
      {"ADD", "BINARY"},     {"SUB", "BINARY"},    {"MUL", "BINARY"},     {"DIV", "BINARY"},
      {"POW", "BINARY"},     {"REM", "BINARY"},    {"FLOOR_DIV", "BINARY"}, {"BIT_AND", "BINARY"},
      {"BIT_OR", "BINARY"},  {"BIT_XOR", "BINARY"}, {"@", "BINARY"},      {"EQ", "COMPARE"},
      {"NE", "COMPARE"},     {"LT", "COMPARE"},    {"LE", "COMPARE"},     {"GT", "COMPARE"},
      {"GE", "COMPARE"},     {"AND", "LOGICAL_BINARY"}, {"OR", "LOGICAL_BINARY"}, {"NOT", "LOGICAL_UNARY"},
      {"SHL", "SHIFT"},      {"SHR", "SHIFT"},
  };
  auto it = families.find(name);
  return it == families.end() ? std::string_view("OPERATION") : it->second;
}

// A relation target id that reads as a decimal integer.
std::optional<int64_t> decimalID(std::string_view text) {
  if (text.empty()) return std::nullopt;
  size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  for (size_t j = i; j < text.size(); ++j) {
    // Checked by hand because strtoll would skip leading blanks and stop quietly at trailing text:
    // "12x" must give no id rather than 12. A sign is accepted, so "+7" reads as 7, but a sign
    // alone is refused.
    if (text[j] < '0' || text[j] > '9') return std::nullopt;
  }
  // strtoll does not clear errno on success, so an old ERANGE would otherwise reject a good id.
  // Out of range it returns the nearest limit, which must not be taken for a real node id.
  errno = 0;
  char* end = nullptr;
  std::string s(text);
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno == ERANGE) return std::nullopt;
  return static_cast<int64_t>(v);
}

std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.append(sep);
    out.append(items[i]);
  }
  return out;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Creates `dir` and its missing ancestors with mode 0755, shallowest first.
// A loop over the ends of the missing prefixes: the depth of the path is the
// caller's to choose.
Error makeDirectories(const std::string& dir) {
  if (dir.empty()) return Error();
  std::string prefix = dir;
  std::vector<size_t> missing;  // lengths of the missing prefixes, deepest first
  size_t length = dir.size();
  for (;;) {
    // Cuts the path in place for the system call and puts the character back afterwards. At the
    // full length this writes the terminator over itself, which std::string permits.
    prefix[length] = '\0';
    struct stat st;
    bool exists = ::stat(prefix.c_str(), &st) == 0;
    prefix[length] = length < dir.size() ? dir[length] : '\0';
    if (exists) {
      if (!S_ISDIR(st.st_mode)) return Errorf("mkdir %s: not a directory", dir.substr(0, length));
      break;
    }
    // With "a/b/c" where only "a" exists, the lengths 5 and 3 are recorded, and the loop below
    // then makes "a/b" before "a/b/c".
    missing.push_back(length);
    size_t slash = dir.find_last_of('/', length - 1);
    // Stops at a relative path's first component or just below the root, neither of which has a
    // parent to create. This also keeps `length - 1` from wrapping below zero.
    if (slash == std::string::npos || slash == 0) break;
    length = slash;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    size_t end = *it;
    prefix[end] = '\0';
    int rc = ::mkdir(prefix.c_str(), 0755);
    int err = errno;
    prefix[end] = end < dir.size() ? dir[end] : '\0';
    // EEXIST is accepted since another process may have made the directory after the stat. It also
    // covers doubled slashes: "a//b" yields the prefix "a/" after "a" has been made.
    if (rc != 0 && err != EEXIST) return Errorf("mkdir %s: %s", dir.substr(0, end), std::strerror(err));
  }
  return Error();
}

// Writes `data` to a new file at `path`. A file or link already there (left
// behind by an earlier run, or planted) is removed first, and the new file is
// created exclusively without following links, so the write can never land
// in a file the path merely points to.
Error writeFresh(const std::string& path, const std::string& data) {
  // Having nothing to remove is the ordinary case, so ENOENT is no error.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return Errorf("remove %s: %s", path, std::strerror(errno));
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Errorf("open %s: %s", path, std::strerror(errno));
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The message is built before the close, which may overwrite errno.
      Error err = Errorf("write %s: %s", path, std::strerror(errno));
      ::close(fd);
      return err;
    }
    // A write may take only part of the data, so the loop resumes after the bytes already
    // accepted.
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result decides success too.
  if (::close(fd) != 0) return Errorf("close %s: %s", path, std::strerror(errno));
  return Error();
}

}  // namespace

// Gives start and end as "line:column", such as "3:5" and "3:9"; a node without a span gets two
// empty strings.
std::pair<std::string, std::string> semanticTraceSpan(const SemanticSourceSpan* span) {
  if (span == nullptr) return {};
  return {Sprintf("%d:%d", span->StartLine, span->StartColumn), Sprintf("%d:%d", span->EndLine, span->EndColumn)};
}

// Classifies by the node's structural kind first; the operation text matters only for
// OperationExpr and for kinds with no fixed entry. An OperationExpr with "+" becomes operation and
// id ADD in family BINARY. An empty primitive id in the result means the node is left out of the
// demand counts.
SemanticTraceClassification semanticTraceClassification(const UniversalASTNode& node) {
  trace_detail::OperationRecord record;
  decodeField(node, "operation", record);
  std::string op = upperTrim(record.Semantics.Operation);
  if (op.empty()) op = upperTrim(record.Operator);

  const std::string& kind = node.StructuralKind;
  auto fixed = [](std::string_view operation, std::string_view id, std::string_view family,
                  std::string parameterization = {}) {
    return SemanticTraceClassification{std::string(operation), std::string(id), std::string(family),
                                       std::move(parameterization)};
  };
  if (kind == "TryStmt" || kind == "RaisePanicStmt") return fixed("EXCEPTION", "EXCEPTION", "EXCEPTION");
  if (kind == "CallExpr") return fixed("CALL", "CALL", "CALL");
  if (kind == "LoopStmt" || kind == "ForEachStmt") return fixed("ITERATION", "ITERATION", "ITERATION");
  if (kind == "SymbolRef") return fixed("LOAD", "LOAD", "LOAD");
  if (kind == "AssignStmt") return fixed("ASSIGNMENT", "ASSIGNMENT", "BINDING");
  if (kind == "ReturnStmt") return fixed("RETURN", "RETURN", "CONTROL");
  if (kind == "SelectExpr" || kind == "SwitchMatchStmt") return fixed("SELECT", "SELECT", "SELECT");
  if (kind == "LiteralExpr") return fixed("LITERAL", "LITERAL", "LITERAL", record.LiteralKind);
  if (kind == "OperationExpr" && !op.empty()) {
    std::string_view symbol = operatorName(op);
    std::string name = symbol.empty() ? op : std::string(symbol);
    // The operation stays visible in the node's row, but without an id it does not count as a
    // primitive demand.
    if (name.rfind("UNSUPPORTED.", 0) == 0) return SemanticTraceClassification{name, "", "", ""};
    std::string family(operationFamily(name));
    return SemanticTraceClassification{name, name, family, ""};
  }
  // Reached by the remaining kinds and by an OperationExpr without an operation. The text is
  // passed on as written, so a symbol here is not turned into its name.
  return SemanticTraceClassification{op, "", "", ""};
}

void semanticTraceNodes(const UniversalASTDocument& document, std::vector<SemanticTraceNode>& nodes,
                        std::vector<SemanticTracePrimitiveDemand>& demands) {
  std::map<int64_t, int64_t> parent;
  std::map<int64_t, std::vector<std::string>> roles;
  std::map<int64_t, bool> binds;
  std::map<int64_t, std::string> scope;
  for (const UniversalASTRelation& relation : document.Relations) {
    if (relation.Kind == "scope.binding") binds[relation.From] = true;
    // The first scope relation of a node wins, while for parents below the last syntax.child
    // relation naming the child wins.
    if ((relation.Kind == "scope.parent" || relation.Kind == "scope.member") && !scope.count(relation.From)) {
      scope[relation.From] = relation.Kind;
    }
    if (relation.Kind != "syntax.child" || relation.To.Domain != "node") continue;
    std::optional<int64_t> child = decimalID(relation.To.ID);
    if (!child) continue;
    parent[*child] = relation.From;
    auto role = relation.Attributes.find("role");
    // A child without a role still gets its parent, but adds nothing to the parent's arity or
    // operand roles.
    if (role != relation.Attributes.end() && role->second.is_string() && !role->second.text().empty()) {
      roles[relation.From].push_back(role->second.text());
    }
  }
  // Sorting makes the joined text independent of the order of relations: "right" then "left" gives
  // "left|right" with arity 2. Repeated roles are kept, so the arity still counts each of them.
  for (auto& [id, list] : roles) std::sort(list.begin(), list.end());

  std::map<std::tuple<std::string, std::string, std::string>, int64_t> counts;
  std::vector<std::pair<int64_t, SemanticTraceNode>> rows;
  rows.reserve(document.Nodes.size());
  for (const UniversalASTNode& node : document.Nodes) {
    SemanticTraceNode row;
    row.NodeID = std::to_string(node.ID);
    if (auto p = parent.find(node.ID); p != parent.end()) row.ParentNodeID = std::to_string(p->second);
    row.NodeKind = node.StructuralKind;
    SemanticTraceClassification c = semanticTraceClassification(node);
    row.SemanticOperation = c.Operation;
    row.SemanticFamily = c.Family;
    if (auto r = roles.find(node.ID); r != roles.end()) {
      row.Arity = static_cast<int64_t>(r->second.size());
      row.OperandRoles = join(r->second, "|");
    }
    row.ResultRole = (endsWith(node.StructuralKind, "Expr") || node.StructuralKind == "SymbolRef") ? "value" : "statement";
    SemanticType type;
    if (decodeField(node, "type", type)) {
      row.TypeModel = type.Kind;
      row.Ownership = type.Ownership;
      row.Lifetime = type.Lifetime;
    }
    row.NumericModel = document.Types.Numeric;
    std::vector<std::string> effects;
    if (decodeField(node, "effects", effects)) {
      std::sort(effects.begin(), effects.end());
      row.Effects = join(effects, "|");
    }
    row.EvaluationOrder = document.Evaluation;
    if (binds.count(node.ID)) row.Binding = "scope.binding";
    if (auto s = scope.find(node.ID); s != scope.end()) row.Scope = s->second;
    row.Representation = document.ValueModel;
    const std::string& k = node.StructuralKind;
    if (k == "IfStmt" || k == "LoopStmt" || k == "ReturnStmt" || k == "ForEachStmt" || k == "SwitchMatchStmt") {
      row.ControlFlow = "structured";
    }
    if (k == "AllocationExpr" || k == "DeallocationStmt") row.MemoryBehavior = "structured";
    if (k == "TryStmt" || k == "RaisePanicStmt") row.ExceptionBehavior = "structured";
    row.PrimitiveID = c.PrimitiveID;
    row.PrimitiveFamily = c.PrimitiveID.empty() ? std::string() : c.Family;
    row.Parameterization = c.Parameterization;
    row.LanguageOperation = c.Operation;
    std::tie(row.SourceStart, row.SourceEnd) = semanticTraceSpan(node.Source.get());
    // The key includes the parameterization, and the map's order by id, family and
    // parameterization becomes the order of the demand list.
    if (!c.PrimitiveID.empty()) ++counts[{c.PrimitiveID, c.Family, c.Parameterization}];
    rows.emplace_back(node.ID, std::move(row));
  }
  // Sorts by the numeric id, because the id in the row is text and would put "10" before "2". Rows
  // with equal ids keep their document order.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  nodes.clear();
  for (auto& [id, row] : rows) nodes.push_back(std::move(row));
  demands.clear();
  for (const auto& [key, count] : counts) {
    demands.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), count});
  }
}

// Builds the trace in memory. A null document gives UASTSuccess false and no nodes or demands,
// while the route is still recorded.
SemanticTrace BuildSemanticTrace(bool parse_success, const UniversalASTDocument* document,
                                 const SemanticTraceRoute& route) {
  SemanticTrace trace;
  trace.SchemaVersion = std::string(kSemanticTraceSchema);
  trace.ParseSuccess = parse_success;
  trace.UASTSuccess = document != nullptr;
  trace.Route = route;
  trace.UASTHash = hashCanonicalUAST(document);
  // Hashes the route already carries are kept; only empty ones are filled from this document.
  if (trace.Route.RootUASTHash.empty()) trace.Route.RootUASTHash = trace.UASTHash;
  // An intermediate route ends in a different program from the one hashed here, so its empty final
  // hash stays empty rather than repeating the root's.
  if (trace.Route.FinalUASTHash.empty() && trace.Route.RouteType != "INTERMEDIATE") {
    trace.Route.FinalUASTHash = trace.UASTHash;
  }
  if (document != nullptr) {
    semanticTraceNodes(*document, trace.Nodes, trace.PrimitiveDemands);
    auto evidence = document->Extensions.find("frontend_compiler_evidence");
    if (evidence != document->Extensions.end() && evidence->second.is_object()) {
      trace.FrontendEvidence = evidence->second;
    }
  }
  return trace;
}

Error WriteSemanticTrace(std::string_view path, bool parse_success, const UniversalASTDocument* document,
                         const SemanticTraceRoute& route) {
  // An empty path means no trace was asked for, and counts as success.
  if (path.empty()) return Error();
  SemanticTrace trace = BuildSemanticTrace(parse_success, document, route);
  QM_TRY_ASSIGN(std::string text, json::Marshal(trace, "  "));
  std::string target(path);
  size_t slash = target.find_last_of('/');
  // A bare file name, or one directly under the root, has no directory to create.
  if (slash != std::string::npos && slash > 0) QM_TRY(makeDirectories(target.substr(0, slash)));
  // The temporary file sits in the target's own directory, so the rename stays within one file
  // system and replaces the target in one step. A reader sees the earlier trace or the complete
  // new one, and a failed write leaves the earlier one in place.
  std::string temporary = target + ".tmp";
  QM_TRY(writeFresh(temporary, text));
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    return Errorf("rename %s %s: %s", temporary, target, std::strerror(errno));
  }
  return Error();
}

}  // namespace qm
