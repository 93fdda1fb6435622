#include "backend/codegen/assembly/rsource.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "backend/codegen/analysis/builtin_arguments.h"
#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/native/function_values.h"
#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/printed/go_float_text.h"
#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/targets/targets.h"
#include "backend/codegen/printed/python_float_text.h"
#include "backend/codegen/printed/source_float_text.h"
#include "backend/codegen/printed/python_list_text.h"
#include "backend/codegen/printed/source_truth_text.h"
#include "backend/codegen/assembly/source_assembly.h"
#include "backend/codegen/native/switch_emission.h"
#include "backend/codegen/capability/target_spec.h"
#include "backend/semantic/exact_integer.h"
#include "backend/semantic/typed_operation.h"
#include "backend/uast/projection_sets.h"
#include "lang/language.h"
#include "lang/r_primitives.h"
#include "support/format.h"
#include "support/unicode.h"
#include "support/unquote.h"

namespace qm {
namespace {

// One argument as the eager writer sees it.
struct RArg {
  std::string Name;
  bool Missing = false;
};

// A name R cannot read as it stands because it starts with "_" or a digit
// (the canonicaliser's helper names, __matrix_range_..., do) but is made of
// name characters only is written between back quotes; every other name is
// written as it is.
// An R symbol for a source name: a reserved word of R (or one of its
// constants the program binds) renamed as every target renames it, and a
// name R would not read as a symbol in backquotes.
std::string rSymbolOf(const std::string& name) {
  if (name.empty() || !(name[0] == '_' || (name[0] >= '0' && name[0] <= '9'))) return name;
  for (char c : name) {
    const bool word =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    if (!word) return name;
  }
  return "`" + name + "`";
}

std::string rRenamed(const std::string& name, const std::set<std::string, std::less<>>& bound) {
  if (name.empty() || name[0] == '\0') return name;
  const std::string_view prefix = renamePrefix("r");
  if (name.starts_with(prefix) || targetReservedWord("r", name) ||
      (targetPredeclaredWord("r", name) && bound.contains(name))) {
    return std::string(prefix) + name;
  }
  return name;
}

bool equalsLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  }
  return true;
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), value) != options.end();
}

// The state of one R rendering.
class semanticWriter {
 public:
  semanticWriter(const uastExecutionGraph& g, bool eager, bool enforce) : g_(g), eager_(eager), enforce_(enforce) {
    used_ = reserveUASTSymbols(g);
    bound_ = uastBoundNames(g);
    renameLocalsNamedLikeFunctions();
    // Expression nodes that some parent reads under a role other than a
    // statement role: as statements they are written by that parent.
    for (const auto& [parent, roles] : g.children) {
      for (const auto& [role, children] : roles) {
        if (isOneOf(role, {"body", "then", "else", "statement", "cleanup", "handler"})) continue;
        for (const universalChild& child : children) embedded_.insert(child.ID);
      }
    }
  }

  // Java, Kotlin and C# name a class's methods apart from the locals of its
  // methods (`int total = total(xs);`), and a C or Go function's local may
  // be named like another function; R binds both by one name, and its
  // calls pass a function as a value: such a local is written under a name
  // of its own, and a call still names the function.
  void renameLocalsNamedLikeFunctions() {
    if (!sourceHas(LanguageTrait::LocalsBesideFunctions)) return;
    // A function written inside another function is a value given to a
    // variable its calls go through (Go's `op = func(...)` in main), never
    // renamed apart from them: only functions of the program's top count.
    std::set<int64_t> nested;
    for (int64_t id : g_.order) {
      // Document order puts an outer function before those in it, whose
      // nodes its subtree already holds.
      if (nested.contains(id) || g_.kindOf(id) != "function") continue;
      for (int64_t inner : uastSubtreePreorder(g_, id, true)) {
        if (inner != id) nested.insert(inner);
      }
    }
    std::set<std::string> functions;
    std::set<std::string> functionValued;
    std::vector<std::string> locals;
    for (int64_t id : g_.order) {
      const universalDecodedCommon* c = g_.decoded(id);
      if (c == nullptr || c->Name.empty()) continue;
      if (c->Kind == "function") (nested.contains(id) ? functionValued : functions).insert(c->Name);
      if (c->Kind != "assign") continue;
      Result<std::optional<int64_t>> value = g_.firstChild(id, {"expression", "value"});
      if (value.ok() && *value && g_.kindOf(**value) == "function") {
        (nested.contains(id) ? functionValued : functions).insert(c->Name);
      } else {
        locals.push_back(c->Name);
      }
    }
    for (const std::string& n : locals) {
      if (!functions.contains(n) || functionValued.contains(n) || renamedLocals_.contains(n)) continue;
      std::string fresh = "zdo_own_" + n;
      while (used_.contains(fresh)) fresh += "_";
      used_.insert(fresh);
      renamedLocals_.emplace(n, fresh);
    }
    if (renamedLocals_.empty()) return;
    for (int64_t id : g_.order) {
      if (g_.kindOf(id) != "call") continue;
      Result<std::optional<int64_t>> callee = g_.one(id, "value", false);
      if (callee.ok() && *callee) callees_.insert(**callee);
    }
  }

  std::string localSymbol(int64_t id, const std::string& name) const {
    if (auto renamed = renamedLocals_.find(name); renamed != renamedLocals_.end() && !callees_.contains(id)) {
      return renamed->second;
    }
    return rSymbol(name);
  }

  Result<std::string> render() {
    QM_TRY_ASSIGN(std::string body, uastStatement(g_.root));
    if (const std::string entry = uastEntryToCall(g_); !entry.empty()) body += "invisible(" + rSymbol(entry) + "())\n";
    return Join(helpers_, "\n") + body;
  }

 private:
  // Counts one level of nesting for the life of a rendering call.
  class Level {
   public:
    explicit Level(int& depth) : depth_(depth) { ++depth_; }
    ~Level() { --depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    int& depth_;
  };

  Error enter(int64_t id) const { return depth_ > kMaxRSourceNesting ? tooDeep(id) : Error(); }

  // The recursive walk passes through uastStatement and uastExpression at
  // every level, so everything bulky (error formatting, the handlers) stays
  // out of their frames: the nesting bound then holds with room to spare on
  // an 8 MB stack under the sanitizers.
  [[gnu::noinline]] static Error tooDeep(int64_t id) {
    return Errorf("R text nesting deeper than %d levels at node %d", kMaxRSourceNesting, id);
  }
  [[gnu::noinline]] static Error untranslatedNode(int64_t id, const universalDecodedCommon& c) {
    return Errorf("no R serialization for the untranslated node %d (%s)", id, c.Operation.Operator);
  }
  [[gnu::noinline]] static Error noWriter(std::string_view what, const std::string& kind) {
    return Errorf("no R serialization for universal %s kind %q", what, kind);
  }

  [[gnu::noinline]] const universalDecodedCommon& common(int64_t id) const {
    static const universalDecodedCommon kNone;
    const universalDecodedCommon* c = g_.decoded(id);
    return c ? *c : kNone;
  }

  std::string_view structuralKind(int64_t id) const {
    auto it = g_.nodes.find(id);
    return it == g_.nodes.end() || it->second == nullptr ? std::string_view() : it->second->StructuralKind;
  }

  Result<int64_t> required(int64_t id, std::string_view role) const {
    QM_TRY_ASSIGN(std::optional<int64_t> child, g_.one(id, role, true));
    return *child;
  }

  using Writer = Result<std::string> (semanticWriter::*)(int64_t, const universalDecodedCommon&);

  // Statements by semantic kind; the structural declaration kinds come first.
  [[gnu::noinline]] static const std::map<std::string_view, Writer>& statementWriters() {
    static const std::map<std::string_view, Writer> table = {
        {"block", &semanticWriter::blockStatement},
        {"if", &semanticWriter::ifStatement},
        {"ifstmt", &semanticWriter::ifStatement},
        {"for", &semanticWriter::forStatement},
        {"forstmt", &semanticWriter::forStatement},
        {"while", &semanticWriter::whileStatement},
        {"whilestmt", &semanticWriter::whileStatement},
        {"repeat", &semanticWriter::repeatStatement},
        {"repeatstmt", &semanticWriter::repeatStatement},
        {"return", &semanticWriter::returnStatement},
        {"assign", &semanticWriter::assignStatement},
        {"break", &semanticWriter::breakStatement},
        {"switch", &semanticWriter::switchStatement},
        {"switchstmt", &semanticWriter::switchStatement},
        {"continue", &semanticWriter::continueStatement},
        {"function", &semanticWriter::functionStatement},
        {"expression", &semanticWriter::expressionStatement},
        {"call", &semanticWriter::valueStatement},
        {"unary", &semanticWriter::valueStatement},
        {"binary", &semanticWriter::valueStatement},
        {"index", &semanticWriter::valueStatement},
        {"slice", &semanticWriter::valueStatement},
        {"tuple", &semanticWriter::valueStatement},
        {"aggregate", &semanticWriter::valueStatement},
        {"operationexpr", &semanticWriter::valueStatement},
        {"module", &semanticWriter::noStatement},
        {"binding", &semanticWriter::noStatement},
        {"literal", &semanticWriter::noStatement},
        {"parameter", &semanticWriter::noStatement},
        {"identifier", &semanticWriter::noStatement},
    };
    return table;
  }

  Result<std::string> uastStatement(int64_t id) {
    Level level(depth_);
    QM_TRY(enter(id));
    const universalDecodedCommon& c = common(id);
    const std::string_view structural = structuralKind(id);
    if (inProjectionSet(genericMutableDeclarationStructures, structural)) return declarationStatement(id, c);
    if (inProjectionSet(genericDeclarationGroupStructures, structural)) return declarationGroup(id, c);
    auto writer = statementWriters().find(c.Kind);
    if (writer == statementWriters().end()) return noWriter("statement", c.Kind);
    return (this->*(writer->second))(id, c);
  }

  [[gnu::noinline]] Result<std::string> declarationStatement(int64_t id, const universalDecodedCommon& c) {
    if (c.Name.empty()) return Errorf("variable declaration node %d lacks a binding name", id);
    QM_TRY_ASSIGN(std::optional<int64_t> value, g_.firstChild(id, {"initializer", "expression", "value"}));
    std::string text = "NULL";
    if (value) {
      QM_TRY_ASSIGN(text, uastExpression(*value));
    }
    return rSymbol(c.Name) + " <- " + text + "\n";
  }

  [[gnu::noinline]] Result<std::string> declarationGroup(int64_t id, const universalDecodedCommon&) {
    std::string out;
    for (const universalChild& child : g_.orderedChildren(id)) {
      if (child.Meta.Missing) return Errorf("declaration group node %d has a missing child", id);
      QM_TRY_ASSIGN(std::string text, uastStatement(child.ID));
      out += text;
    }
    return out;
  }

  Result<std::string> blockStatement(int64_t id, const universalDecodedCommon&) {
    std::string out;
    for (const universalChild& child : g_.many(id, "statement")) {
      QM_TRY_ASSIGN(std::string text, uastStatement(child.ID));
      out += text;
    }
    return out;
  }

  Result<std::string> ifStatement(int64_t id, const universalDecodedCommon&) {
    QM_TRY_ASSIGN(int64_t condition, required(id, "condition"));
    QM_TRY_ASSIGN(int64_t then, required(id, "then"));
    QM_TRY_ASSIGN(std::optional<int64_t> otherwise, g_.one(id, "else", false));
    QM_TRY_ASSIGN(std::string test, uastExpression(condition));
    test = truthOf(condition, std::move(test));
    // An empty branch taken at the top level gives the if's value, NULL,
    // which Rscript prints: an empty branch's value is made invisible.
    auto branch = [](std::string text) {
      return unicode::TrimSpace(text).empty() ? std::string("invisible(NULL)\n") : text;
    };
    QM_TRY_ASSIGN(std::string thenText, uastStatement(then));
    std::string out = "if (" + test + ") {\n" + branch(std::move(thenText)) + "}";
    if (otherwise) {
      QM_TRY_ASSIGN(std::string elseText, uastStatement(*otherwise));
      out += " else {\n" + branch(std::move(elseText)) + "}";
    }
    return out + "\n";
  }

  Result<std::string> forStatement(int64_t id, const universalDecodedCommon& c) {
    QM_TRY_ASSIGN(int64_t sequence, required(id, "sequence"));
    QM_TRY_ASSIGN(int64_t body, required(id, "body"));
    QM_TRY_ASSIGN(std::string seq, uastExpression(sequence));
    QM_TRY_ASSIGN(std::string bodyText, flowBody(body, flow::loop));
    auto index = c.Attributes.find("iteration.index_binding");
    if (index == c.Attributes.end() || !index->second.is_string() || index->second.text().empty()) {
      return "for (" + rSymbol(c.Name) + " in " + seq + ") {\n" + bodyText + "}\n";
    }
    // A loop that binds the zero-based index beside the value walks the
    // positions of the sequence, held once, and binds both afresh in each
    // iteration (an unused value, "_", is not bound).
    const std::string held = freshSymbol("zdo_sequence_");
    const std::string at = freshSymbol("zdo_index_");
    std::string out = held + " <- " + seq + "\nfor (" + at + " in seq_along(" + held + ")) {\n" +
                      rSymbol(index->second.text()) + " <- " + at + " - 1\n";
    if (c.Name != "_") out += rSymbol(c.Name) + " <- " + held + "[[" + at + "]]\n";
    return out + bodyText + "}\n";
  }

  Result<std::string> whileStatement(int64_t id, const universalDecodedCommon&) {
    QM_TRY_ASSIGN(int64_t condition, required(id, "condition"));
    QM_TRY_ASSIGN(int64_t body, required(id, "body"));
    QM_TRY_ASSIGN(std::string test, uastExpression(condition));
    test = truthOf(condition, std::move(test));
    QM_TRY_ASSIGN(std::string bodyText, flowBody(body, flow::loop));
    return "while (" + test + ") {\n" + bodyText + "}\n";
  }

  Result<std::string> repeatStatement(int64_t id, const universalDecodedCommon&) {
    QM_TRY_ASSIGN(int64_t body, required(id, "body"));
    QM_TRY_ASSIGN(std::string bodyText, flowBody(body, flow::loop));
    return "repeat {\n" + bodyText + "}\n";
  }

  // A switch is an if / else if / else chain: the tag is evaluated once
  // into a fresh name and each case compares it with its patterns in order
  // (a switch without a tag tests the patterns themselves); the default
  // clause, wherever it stands, is the last else. A break ending a clause
  // is dropped, the chain being left there anyway. A clause that leaves the
  // switch before its end makes the chain the body of a repeat loop run
  // once, whose break is the way out; a continue inside it would restart
  // that loop instead of the one around the switch, and is refused.
  // Fallthrough (a jump) has no writer.
  Result<std::string> switchStatement(int64_t id, const universalDecodedCommon& c) {
    for (const char* variant : {"go_type_switch", "go_select"}) {
      if (auto it = c.Attributes.find(variant); it != c.Attributes.end() && it->second.is_bool() &&
                                                it->second.bool_value()) {
        return Errorf("R text has no form for switch node %d (%s)", id, variant);
      }
    }
    auto tagless = c.Attributes.find("go_switch_expressionless");
    const bool expressionless = tagless != c.Attributes.end() && tagless->second.is_bool() && tagless->second.bool_value();
    const switchClauses clauses = switchClausesOf(g_, id);
    std::vector<int64_t> bodies;
    for (int64_t clause : clauses.cases) {
      QM_TRY_ASSIGN(std::optional<int64_t> body, switchClauseBody(g_, clause));
      if (!body) return Errorf("switch case node %d lacks a structured body", clause);
      bodies.push_back(*body);
    }
    if (clauses.defaultClause) {
      QM_TRY_ASSIGN(std::optional<int64_t> body, switchClauseBody(g_, *clauses.defaultClause));
      if (!body) return Errorf("switch default node %d lacks a structured body", *clauses.defaultClause);
      bodies.push_back(*body);
    }
    const bool early = std::any_of(bodies.begin(), bodies.end(),
                                   [&](int64_t body) { return switchClauseBreaksEarly(g_, body); });
    std::string out;
    std::string tag;
    if (!expressionless) {
      QM_TRY_ASSIGN(std::optional<int64_t> selector, g_.firstChild(id, {"condition", "value", "expression", "operand"}));
      if (!selector) return Errorf("switch node %d lacks a structured selector", id);
      QM_TRY_ASSIGN(std::string value, uastExpression(*selector));
      tag = freshSymbol("zdo_switch_");
      out += tag + " <- " + value + "\n";
    }
    const flow clause = early ? flow::clauseLeftEarly : flow::clause;
    std::string chain;
    for (std::size_t k = 0; k < clauses.cases.size(); ++k) {
      QM_TRY_ASSIGN(std::vector<int64_t> patterns, switchClausePatterns(g_, clauses.cases[k]));
      std::vector<std::string> tests;
      for (int64_t pattern : patterns) {
        QM_TRY_ASSIGN(std::string p, uastExpression(pattern));
        tests.push_back("(" + (expressionless ? truthOf(pattern, std::move(p)) : tag + " == " + p) + ")");
      }
      QM_TRY_ASSIGN(std::string bodyText, flowBody(bodies[k], clause));
      chain += (k == 0 ? "if (" : " else if (") + Join(tests, " || ") + ") {\n" + bodyText + "}";
    }
    if (clauses.defaultClause) {
      QM_TRY_ASSIGN(std::string bodyText, flowBody(bodies.back(), clause));
      chain += clauses.cases.empty() ? bodyText : " else {\n" + bodyText + "}\n";
    } else if (!chain.empty()) {
      chain += "\n";
    }
    if (early) return out + "repeat {\n" + chain + "break\n}\n";
    return out + chain;
  }

  Result<std::string> returnStatement(int64_t id, const universalDecodedCommon&) {
    QM_TRY_ASSIGN(std::optional<int64_t> value, g_.one(id, "expression", false));
    std::string text = "NULL";
    if (value) {
      QM_TRY_ASSIGN(text, uastExpression(*value));
    }
    return "return(" + text + ")\n";
  }

  // A break of a clause of a switch that no clause leaves early stands
  // last in its clause, where the chain ends anyway: nothing is written.
  Result<std::string> breakStatement(int64_t, const universalDecodedCommon&) {
    if (!flow_.empty() && flow_.back() == flow::clause) return std::string();
    return std::string("break\n");
  }

  Result<std::string> continueStatement(int64_t id, const universalDecodedCommon&) {
    for (auto it = flow_.rbegin(); it != flow_.rend() && *it != flow::loop && *it != flow::function; ++it) {
      if (*it == flow::clauseLeftEarly) {
        return Errorf("R text has no continue (node %d) inside a switch whose clause leaves it early", id);
      }
    }
    return std::string("next\n");
  }

  // Where a break or continue written inside a body goes.
  enum class flow { loop, function, clause, clauseLeftEarly };

  // Statement `id` written as a body of the kind `kind`.
  Result<std::string> flowBody(int64_t id, flow kind) {
    flow_.push_back(kind);
    Result<std::string> text = uastStatement(id);
    flow_.pop_back();
    return text;
  }
  Result<std::string> noStatement(int64_t, const universalDecodedCommon&) { return std::string(); }

  Result<std::string> expressionLine(int64_t id, const universalDecodedCommon&) {
    QM_TRY_ASSIGN(std::string text, uastExpression(id));
    return text + "\n";
  }

  // A function written as a statement is a definition when it carries a name
  // (the frontends write the function headers of most languages so): it is
  // bound to that name, as an assignment of the function value would be.
  Result<std::string> functionStatement(int64_t id, const universalDecodedCommon& c) {
    QM_TRY_ASSIGN(std::string text, uastExpression(id));
    if (c.Name.empty()) return text + "\n";
    return rSymbol(c.Name) + " <- " + text + "\n";
  }

  // An expression statement without any content (a header line the
  // frontend kept as a node of its own) writes nothing.
  Result<std::string> expressionStatement(int64_t id, const universalDecodedCommon& c) {
    if (c.Operation.Operator.starts_with("unsupported.")) return untranslatedNode(id, c);
    QM_TRY_ASSIGN(std::optional<int64_t> child, g_.firstChild(id, {"expression", "value", "operand"}));
    if (!child && c.Operation.Text.empty() && c.Name.empty() && c.Operation.Operator.empty()) return std::string();
    QM_TRY_ASSIGN(std::string text, uastExpression(child ? *child : id));
    return text + "\n";
  }

  // A value used as a statement; nothing when a parent reads it as part of
  // its own expression.
  Result<std::string> valueStatement(int64_t id, const universalDecodedCommon& c) {
    if (embedded_.contains(id)) return std::string();
    return expressionLine(id, c);
  }

  // name op value. A node without a name that holds its target as a child
  // (x[2] <- 5) writes that target as an expression in the name's place.
  Result<std::string> assignStatement(int64_t id, const universalDecodedCommon& c) {
    QM_TRY_ASSIGN(std::optional<int64_t> value, g_.firstChild(id, {"expression", "value"}));
    if (!value) return Errorf("assignment node %d lacks an expression/value child", id);
    std::string target = g_.kindOf(*value) == "function" ? rSymbol(c.Name) : localSymbol(-1, c.Name);
    if (target.empty()) {
      QM_TRY_ASSIGN(std::optional<int64_t> targetChild, g_.one(id, "target", false));
      if (targetChild && *targetChild != *value) {
        QM_TRY_ASSIGN(target, uastExpression(*targetChild));
      }
    }
    QM_TRY_ASSIGN(std::string text, uastExpression(*value));
    const std::string& op = c.Operation.AssignOp;
    return target + " " + (op.empty() || op == "=" ? std::string("<-") : op) + " " + text + "\n";
  }

  // Expressions by semantic kind, after the projection kinds and the
  // transparent expression kinds.
  [[gnu::noinline]] static const std::map<std::string_view, Writer>& expressionWriters() {
    static const std::map<std::string_view, Writer> table = {
        {"call", &semanticWriter::callExpression},
        {"index", &semanticWriter::indexExpression},
        {"unary", &semanticWriter::unaryExpression},
        {"binary", &semanticWriter::binaryExpression},
        {"literal", &semanticWriter::literalExpression},
        {"function", &semanticWriter::functionExpression},
        {"identifier", &semanticWriter::identifierExpression},
        {"iteration", &semanticWriter::iterationExpression},
        {"typed_operation", &semanticWriter::typedExpression},
        {"missing_argument", &semanticWriter::noStatement},
    };
    return table;
  }

  Result<std::string> uastExpression(int64_t id) {
    Level level(depth_);
    QM_TRY(enter(id));
    const universalDecodedCommon& c = common(id);
    if (inProjectionSet(genericProjectionStructures, structuralKind(id))) return listExpression(id, c);
    if (c.Kind == "expression" || equalsLower(c.Kind, "operationexpr")) return transparentExpression(id, c);
    auto writer = expressionWriters().find(c.Kind);
    if (writer == expressionWriters().end()) {
      return noWriter("expression", c.Kind);
    }
    QM_TRY_ASSIGN(std::string text, (this->*(writer->second))(id, c));
    // R computes the source's integers as doubles: one that may be a
    // negative zero (-5 / 7 truncated) is made +0, as the source's is.
    if (integerNegativeZero(g_, id)) {
      text = targets::fillForm(targets::targetDescriptor(LanguageId::R).signedZero.integerZero, {text});
    }
    return text;
  }

  // A sequence whose elements the document types as numbers, texts or
  // logicals (Python's [10, 20]) is an atomic vector, indexed as one; any
  // other is a list.
  [[gnu::noinline]] Result<std::string> listExpression(int64_t id, const universalDecodedCommon& c) {
    bool atomic = unicode::ToLower(c.Type.Kind) == "slice" && c.Type.Element != nullptr;
    if (atomic) {
      const std::string element = unicode::ToLower(c.Type.Element->Kind);
      atomic = element == "float" || element == "floating" || element == "integer" || element == "int" || element == "string" ||
               element == "boolean" || element == "bool";
    }
    QM_TRY(uastListForm(g_, id));
    std::vector<std::string> items;
    for (const universalChild& child : g_.orderedChildren(id)) {
      if (child.Meta.Missing) {
        items.push_back("NULL");
        continue;
      }
      QM_TRY_ASSIGN(std::string text, uastExpression(child.ID));
      items.push_back(std::move(text));
    }
    if (!atomic && c.Kind == "aggregate" && !items.empty() && items.size() == g_.orderedChildren(id).size()) {
      QM_TRY_ASSIGN(atomic, scalarElements(id));
    }
    if (atomic && !items.empty() && std::find(items.begin(), items.end(), "NULL") == items.end()) {
      return "c(" + Join(items, ", ") + ")";
    }
    // An empty sequence is the empty vector, which c() joins to values as
    // it does a vector; an empty list would make every join a list.
    if (items.empty() && c.Kind == "aggregate") return std::string("c()");
    return "list(" + Join(items, ", ") + ")";
  }

  // Whether the elements of sequence `id` that the document leaves untyped
  // are all numbers, all texts or all truth values, as the program gives
  // them (a function's parameter: what its calls pass), so that the
  // sequence is an atomic vector. An element naming a parameter whose kind
  // cannot be told may hold a number as well as a vector or a list, which
  // R's c() and list() would keep apart differently: refused.
  Result<bool> scalarElements(int64_t id) {
    readyKinds();
    std::optional<nativeKind> shared;
    for (const universalChild& child : g_.orderedChildren(id)) {
      if (child.Meta.Missing) return false;
      const nativeKind kind = nativeValueKind(kinds_, g_, child.ID);
      if (kind == nativeKind::unknown) {
        const universalDecodedCommon* d = g_.decoded(child.ID);
        if (d != nullptr && d->Kind == "identifier" && parameterNames().contains(d->Name)) {
          return Errorf("R text cannot tell whether parameter %s, an element of a list, holds one value or several",
                        d->Name);
        }
        return false;
      }
      if (shared && *shared != kind) return false;
      shared = kind;
    }
    return shared.has_value();
  }

  // The names of the parameters of the program's functions.
  const std::set<std::string>& parameterNames() {
    if (!parametersReady_) {
      parametersReady_ = true;
      for (const auto& [node, common] : g_.common) {
        if (common.Kind != "function") continue;
        for (const universalChild& p : g_.many(node, "parameter")) {
          const universalDecodedCommon* d = g_.decoded(p.ID);
          if (d != nullptr && !d->Name.empty()) parameters_.insert(d->Name);
        }
      }
    }
    return parameters_;
  }

  void readyKinds() {
    if (kindsReady_) return;
    kindsReady_ = true;
    kinds_.target = "r";
    kinds_.nativeDirect = true;
    for (const auto& [node, common] : g_.common) {
      if (common.Kind == "function" && !common.Name.empty()) kinds_.uastFunctions[kinds_.name(common.Name)] = node;
    }
  }

  // A node the frontend left untranslated, or a value without any content,
  // fails: writing NULL or a part of it would change the program.
  [[gnu::noinline]] Result<std::string> transparentExpression(int64_t id, const universalDecodedCommon& c) {
    if (c.Operation.Operator.starts_with("unsupported.")) return untranslatedNode(id, c);
    QM_TRY_ASSIGN(std::optional<int64_t> child, g_.firstChild(id, {"expression", "value", "operand"}));
    if (child) return uastExpression(*child);
    if (!c.Operation.Text.empty()) return c.Operation.Text;
    if (!c.Name.empty()) return rSymbol(c.Name);
    return Errorf("universal expression node %d has no content", id);
  }

  [[gnu::noinline]] Result<std::string> callExpression(int64_t id, const universalDecodedCommon& c) {
    QM_TRY_ASSIGN(int64_t callee, required(id, "value"));
    QM_TRY_ASSIGN(std::string fn, uastExpression(callee));
    if (!fromR()) {
      // R reads a.b(...) as the call of a function named a.b: a method of
      // a value the program binds (Python's s.split) is none of R's.
      const universalDecodedCommon* named = g_.decoded(callee);
      if (named != nullptr && named->Kind == "identifier") {
        const std::size_t dot = named->Name.find('.');
        if (dot != std::string::npos && dot > 0 && bound_.contains(named->Name.substr(0, dot))) {
          return Errorf("target r has no method %s of a value", named->Name);
        }
      }
      fn = rFunctionName(fn);
      // A Go package's function the frontend left as it is (strconv.Atoi,
      // math.Max) names nothing in R: the program would stop at the call.
      if (sourceHas(LanguageTrait::PackageQualifiedCalls) && named != nullptr && named->Kind == "identifier" &&
          fn == named->Name && fn.find('.') != std::string::npos && primitiveByName(fn) == nullptr) {
        if (fn.starts_with("math.") && !bound_.contains("math")) return goMathCall(id, fn);
        return Errorf("target r has no function %s", fn);
      }
      // A Go conversion to a number type the program does not define: R
      // holds every number as a double, so float64 keeps the value and int
      // and int64 drop the fraction; another width would have to wrap.
      if (sourceHas(LanguageTrait::TypeNamedConversions) && named != nullptr && named->Kind == "identifier" &&
          fn == named->Name && !bound_.contains(fn)) {
        if (fn == "float64") fn = "as.numeric";
        if (fn == "int" || fn == "int64") fn = "trunc";
        static constexpr std::string_view kWidths[] = {"float32", "int8",  "int16",  "int32",  "uint",
                                                       "uint8",   "uint16", "uint32", "uint64", "uintptr"};
        for (std::string_view width : kWidths) {
          if (fn == width) return Errorf("target r has no conversion %s", fn);
        }
      }
    }
    std::vector<std::string> values;
    std::vector<RArg> args;
    QM_TRY(uastArguments(id, values, args));
    // C's comparison of two texts by their bytes, which R has no function
    // for (R's < orders texts by the locale's collation).
    if (sourceHas(LanguageTrait::CStringCompare) && fn == "strcmp" && !bound_.contains("strcmp") && values.size() == 2 &&
        std::none_of(args.begin(), args.end(), [](const RArg& a) { return !a.Name.empty() || a.Missing; })) {
      fn = strcmpHelper();
    }
    // The format operation of another language's program: C's conversions
    // as R's sprintf reads them.
    if (fn == "sprintf" && (!fromR() || (!values.empty() && markedFormat(values[0])))) {
      QM_TRY_ASSIGN(values, rFormatArguments(values));
      args.assign(values.size(), RArg{});
    }
    // The text of one number in another language's program (Java's
    // String.valueOf): an integer's digits where as.character writes 1e+06,
    // a float as its source writes it.
    if (enforce_ && !fromR() && fn == "as.character" && !bound_.contains("as.character") && values.size() == 1 &&
        args[0].Name.empty() && !args[0].Missing) {
      const std::vector<universalChild>& given = g_.many(id, "argument");
      if (given.size() == 1) {
        if (std::string joined = joinedNumber(given[0].ID, values[0]); joined != values[0]) return joined;
      }
    }
    // An element store of another language's program (Go's xs[i] = v, the
    // index already counted from 1) is R's replacement.
    if ((fn == "__index_set" || fn == "`__index_set`") && values.size() == 3 &&
        std::none_of(args.begin(), args.end(), [](const RArg& a) { return !a.Name.empty() || a.Missing; })) {
      return values[0] + "[[" + values[1] + "]] <- " + values[2];
    }
    // Java's Arrays.toString: the array as Java writes it ([1, 2], [0.5,
    // 2.0], [true], [a, b]), its numbers by the array's declared kind.
    if (enforce_ && fn == "Arrays.toString" && !bound_.contains(fn) && javaProgram(g_) && values.size() == 1 &&
        args[0].Name.empty() && !args[0].Missing) {
      const int64_t given = g_.many(id, "argument")[0].ID;
      readyKinds();
      QM_TRY_ASSIGN(std::string kind, javaArrayNumbers(kinds_, g_, given, "r"));
      return javaArrayHelper() + "(" + values[0] + ", \"" + kind + "\")";
    }
    // A list printed by a Python program reads as Python writes it ([1, 2],
    // ['a'], [True]), not as R's vector; its numbers by the kind the program
    // gives them.
    if (enforce_ && sourceHas(LanguageTrait::BracketedListPrint) && fn == "print" && values.size() == 1 &&
        args[0].Name.empty() && !args[0].Missing) {
      const int64_t given = g_.many(id, "argument")[0].ID;
      readyKinds();
      if (uastVectorValued(kinds_, g_, given) || pythonListName(g_, given)) {
        QM_TRY_ASSIGN(std::string numbers, pythonListNumbers(kinds_, g_, given, "r"));
        QM_TRY(pythonListOfOneKind(kinds_, g_, given, "r"));
        return "cat(" + pythonListHelper() + "(" + values[0] + ", \"" + numbers + "\"), \"\\n\", sep = \"\")";
      }
    }
    // A line of text printed by a program from another language is its
    // characters and a line end; R's print would quote it after "[1]". (The
    // canonical R view, enforce_ false, keeps the print.)
    if (enforce_ && fn == "print" && !fromR() && values.size() == 1 && args[0].Name.empty() && !args[0].Missing &&
        holdsText(g_.many(id, "argument")[0].ID)) {
      fn = "cat";
      values = {values[0], "\"\\n\"", "sep = \"\""};
      args = {args[0], RArg{}, RArg{"sep"}};
    }
    // A Go program prints each value as fmt writes it: a float64 as the
    // shortest decimal that reads back as it (goFloatTextR), an integer
    // with all its digits, a truth value as true or false, a text as its
    // characters; Println separates its values by a blank and ends the
    // line. R's print would write "[1] " and seven digits, and its cat and
    // paste fifteen digits, 1e+05 for 100000 and TRUE for true.
    if (enforce_ && sourceHas(LanguageTrait::FmtPrint) && (fn == "print" || fn == "cat") &&
        std::none_of(args.begin(), args.end(), [](const RArg& a) { return !a.Name.empty() || a.Missing; })) {
      const std::vector<universalChild>& given = g_.many(id, "argument");
      for (std::size_t i = 0; i < values.size() && i < given.size(); ++i) {
        if (printsText(given[i].ID)) continue;
        const std::string helper = goFloat64Value(g_, given[i].ID)   ? goFloatHelper()
                                   : goFloat64Slice(g_, given[i].ID) ? goFloatSliceHelper()
                                                                     : goTextHelper();
        values[i] = helper + "(" + values[i] + ")";
      }
      if (fn == "cat") return "cat(" + Join(values, ", ") + ", sep = \"\")";
      if (values.empty()) return std::string("cat(\"\\n\")");
      return "cat(" + Join(values, ", \" \", ") + ", \"\\n\", sep = \"\")";
    }
    // A value the source holds as an integer prints its digits: R's print
    // and cat would write 1e+05 for 100000. A float prints as its source
    // writes it: Python's repr (5.0 where R writes 5, 0.1 + 0.2 with all
    // its digits), Java's Double.toString (5.0, 1.0E7), Rust's Display.
    if (enforce_ && !fromR() && (fn == "print" || fn == "cat") &&
        std::none_of(args.begin(), args.end(), [](const RArg& a) { return !a.Name.empty() || a.Missing; })) {
      const std::vector<universalChild>& given = g_.many(id, "argument");
      bool digits = false;
      for (std::size_t i = 0; i < values.size() && i < given.size(); ++i) {
        if (sourceIntegerValue(g_, given[i].ID)) {
          values[i] = "sprintf(\"%.0f\", (" + values[i] + ") + 0)";
        } else if (styledFloatValue(g_, given[i].ID)) {
          values[i] = styledFloatHelper() + "(" + singleFloat(given[i].ID, values[i]) + ")";
        } else if (shownAsPython(given[i].ID)) {
          // A number whose kind the reading leaves open: its digits where
          // it is whole, else Python's repr; any other value as before.
          if (fn == "print" && values.size() == 1) return pyShowHelper() + "(" + values[0] + ")";
          values[i] = pyShownHelper() + "(" + values[i] + ")";
          continue;
        } else {
          continue;
        }
        digits = true;
      }
      if (digits && fn == "print" && values.size() == 1) return "cat(" + values[0] + ", \"\\n\", sep = \"\")";
    }
    // And a number joined into a text as its source writes it (an
    // integer's digits where paste writes 1e+06, a float in its style).
    if (enforce_ && !fromR() && (fn == "paste" || fn == "paste0") &&
        std::none_of(args.begin(), args.end(), [](const RArg& a) { return !a.Name.empty() || a.Missing; })) {
      const std::vector<universalChild>& given = g_.many(id, "argument");
      for (std::size_t i = 0; i < values.size() && i < given.size(); ++i) {
        values[i] = joinedNumber(given[i].ID, std::move(values[i]));
      }
      // And a truth value as its source's word (true, True), where paste
      // writes TRUE.
      if (values.size() == given.size()) {
        readyKinds();
        std::vector<bool> worded;
        writeSourceTruthJoined(kinds_, g_, id, values, worded);
      }
    }
    // A print of several values in a program from another language prints
    // them on one line separated by blanks; R's print would take the second
    // value as its number of digits (or print the first alone). paste
    // evaluates its arguments in order, so no eager call is needed; the
    // line is written as a text line (cat) where R's print would quote it.
    if (fn == "print" && values.size() > 1 && !fromR() &&
        std::none_of(args.begin(), args.end(), [](const RArg& a) { return !a.Name.empty() || a.Missing; })) {
      if (enforce_) return "cat(paste(" + Join(values, ", ") + "), \"\\n\", sep = \"\")";
      return "print(paste(" + Join(values, ", ") + "))";
    }
    // A print of one truth value writes its source's word (Java's true,
    // Python's True), where R's print writes TRUE.
    if (fn == "print" && enforce_ && !fromR() && values.size() == 1 && args.size() == 1 && args[0].Name.empty() &&
        !args[0].Missing) {
      const std::vector<universalChild>& given = g_.many(id, "argument");
      if (given.size() == 1) {
        readyKinds();
        if (std::optional<std::string> worded = sourceTruthJoinedPart(kinds_, g_, given[0].ID, values[0])) {
          return "cat(" + *worded + ", \"\\n\", sep = \"\")";
        }
      }
    }
    const bool eager = eager_ || (enforce_ && c.Operation.Operator == "eager_left_to_right");
    if (eager && !args.empty()) return eagerCall(fn, args, values);
    return fn + "(" + Join(values, ", ") + ")";
  }

  // Whether the program's source language has `trait`.
  bool sourceHas(LanguageTrait trait) const {
    return g_.document != nullptr && LanguageHas(g_.document->Origin.SourceLanguage, trait);
  }
  // Whether the program's calls, prints and joins are R's own.
  bool fromR() const { return sourceHas(LanguageTrait::RSemantics); }

  // The helper writing a vector as Python prints a list: its items between
  // brackets, ", " between two; a text quoted as Python's repr quotes it,
  // a truth value True or False, a number by the kind given (an integer as
  // its digits; a float as the shortest digits that read back as it, fixed
  // with at least one decimal, or an exponent below 1e-4 and from 1e16).
  // The helper giving Java's Arrays.toString of a vector, made on first use.
  std::string javaArrayHelper() {
    if (!javaArray_.empty()) return javaArray_;
    const std::string floatText = styledFloatHelper();
    javaArray_ = freshSymbol("zdo_java_array_");
    helpers_.push_back(javaArray_ + R"zr( <- function(v, kind) {
items <- if (is.logical(v)) {
ifelse(v, "true", "false")
} else if (is.character(v)) {
v
} else if (kind == "float") {
vapply(v, )zr" + floatText + R"zr(, "")
} else {
sprintf("%.0f", v)
}
paste0("[", paste(items, collapse = ", "), "]")
}
)zr");
    return javaArray_;
  }

  std::string pythonListHelper() {
    if (!pythonList_.empty()) return pythonList_;
    const std::string floatText = pyFloatHelper();
    pythonList_ = freshSymbol("zdo_py_list_");
    helpers_.push_back(pythonList_ + R"zr( <- function(v, kind) {
text <- function(x) {
x <- gsub("\\", "\\\\", x, fixed = TRUE)
x <- gsub("\n", "\\n", x, fixed = TRUE)
x <- gsub("\r", "\\r", x, fixed = TRUE)
x <- gsub("\t", "\\t", x, fixed = TRUE)
if (grepl("'", x, fixed = TRUE) && !grepl("\"", x, fixed = TRUE)) return(paste0("\"", x, "\""))
paste0("'", gsub("'", "\\'", x, fixed = TRUE), "'")
}
one <- function(x) {
if (is.logical(x)) return(if (x) "True" else "False")
if (is.character(x)) return(text(x))
if (kind == "integer") return(sprintf("%.0f", x + 0))
if (kind == "float") return()zr" + floatText + R"zr((x))
stop("a number of a Python list of unknown kind")
}
if (is.list(v)) v <- unlist(v)
paste0("[", paste(vapply(v, one, ""), collapse = ", "), "]")
}
)zr");
    return pythonList_;
  }

  // The helper giving Go's text of a float64, made on first use.
  std::string goFloatHelper() {
    if (goFloat_.empty()) {
      goFloat_ = freshSymbol("zdo_go_float_");
      helpers_.push_back(goFloatTextR(goFloat_));
    }
    return goFloat_;
  }

  // The helper giving Python's text of a float, made on first use.
  std::string pyFloatHelper() {
    if (pyFloat_.empty()) {
      pyFloat_ = freshSymbol("zdo_py_float_");
      helpers_.push_back(pythonFloatTextR(pyFloat_));
    }
    return pyFloat_;
  }

  // The value of node `id` as the digits of its 32-bit float where the
  // source holds it so, else `value` itself; the helper made on first use.
  std::string singleFloat(int64_t id, const std::string& value) {
    if (!sourceSingleFloat(g_, id)) return value;
    if (singleFloat_.empty()) {
      singleFloat_ = freshSymbol("zdo_single_");
      helpers_.push_back(singleFloatValueR(singleFloat_));
    }
    return singleFloat_ + "(" + value + ")";
  }

  // The helper giving the source's text of a float (Python's, Java's or
  // Rust's), made on first use.
  std::string styledFloatHelper() {
    const floatStyle style = sourceFloatStyle(g_);
    if (style == floatStyle::python) return pyFloatHelper();
    if (styledFloat_.empty()) {
      styledFloat_ = freshSymbol("zdo_float_text_");
      helpers_.push_back(styledFloatTextR(style, styledFloat_));
    }
    return styledFloat_;
  }

  // Whether node `id`, printed by a Python program, is a value whose kind
  // the reading leaves open (a number of either kind, or a value known only
  // when run): no text, truth value, integer or float the program shows.
  bool shownAsPython(int64_t id) {
    if (!sourceHas(LanguageTrait::RunTimeNumberKinds) || printsText(id)) return false;
    readyKinds();
    const nativeKind kind = nativeValueKind(kinds_, g_, id);
    return kind == nativeKind::number || kind == nativeKind::unknown;
  }

  // The helper giving the text of a Python program's value of open kind,
  // made on first use: a number of length one as its digits where it is
  // whole (below 1e16), else as Python writes a float; NA and every other
  // value as it is.
  std::string pyShownHelper() {
    if (!pyShown_.empty()) return pyShown_;
    const std::string floatText = pyFloatHelper();
    pyShown_ = freshSymbol("zdo_py_shown_");
    helpers_.push_back(pyShown_ + " <- function(v) {\n"
                       "if (!is.numeric(v) || length(v) != 1 || (is.na(v) && !is.nan(v))) return(v)\n"
                       "if (is.finite(v) && v == trunc(v) && abs(v) < 1e16) return(sprintf(\"%.0f\", v + 0))\n"
                       "" + floatText + "(v)\n"
                       "}\n");
    return pyShown_;
  }

  // The helper printing one such value, made on first use: a number as
  // the helper above writes it, on a line of its own; any other value by
  // R's print, as before.
  std::string pyShowHelper() {
    if (!pyShow_.empty()) return pyShow_;
    const std::string shown = pyShownHelper();
    pyShow_ = freshSymbol("zdo_py_show_");
    helpers_.push_back(pyShow_ + " <- function(v) {\n"
                       "t <- " + shown + "(v)\n"
                       "if (is.character(t) && !is.character(v)) cat(t, \"\\n\", sep = \"\") else print(v)\n"
                       "invisible(v)\n"
                       "}\n");
    return pyShow_;
  }

  // The helper giving Go's text of a slice of float64, made on first use:
  // its whole elements are float64s too (1e+06, never 1000000).
  std::string goFloatSliceHelper() {
    if (goFloatSlice_.empty()) {
      const std::string element = goFloatHelper();
      goFloatSlice_ = freshSymbol("zdo_go_floats_");
      helpers_.push_back(goFloatSliceTextR(goFloatSlice_, element));
    }
    return goFloatSlice_;
  }

  // The helper giving Go's text of a value whose type the program does not
  // show as float64: a whole number is an integer (its digits, never an
  // exponent, and 0 for a negated zero), any other number a float64; a
  // truth value is true or false; a vector (a slice) is its elements'
  // texts between brackets.
  std::string goTextHelper() {
    if (!goText_.empty()) return goText_;
    const std::string floatText = goFloatHelper();
    goText_ = freshSymbol("zdo_go_text_");
    helpers_.push_back(goText_ + " <- function(v) {\n"
                       "one <- function(x) {\n"
                       "if (is.logical(x)) return(tolower(x))\n"
                       "if (is.numeric(x) && is.finite(x) && x == trunc(x) && abs(x) < 2^63) "
                       "return(sprintf(\"%.0f\", x + 0))\n"
                       "if (is.numeric(x)) return(" + floatText + "(as.double(x)))\n"
                       "as.character(x)\n"
                       "}\n"
                       "if (is.null(v)) return(\"[]\")\n"
                       "if (is.atomic(v) && length(v) == 1) return(one(v))\n"
                       "if (is.atomic(v) || is.list(v)) return(paste0(\"[\", paste(vapply(v, one, \"\"), collapse = \" \"), \"]\"))\n"
                       "v\n"
                       "}\n");
    return goText_;
  }

  // The helper giving the remainder that takes the dividend's sign (C's,
  // Java's %), made on first use.
  std::string remainderHelper() {
    if (!remainder_.empty()) return remainder_;
    remainder_ = freshSymbol("zdo_rem_");
    helpers_.push_back(remainder_ + " <- function(a, b) {\na <- a\nb <- b\na - trunc(a / b) * b\n}\n");
    return remainder_;
  }

  // The helper comparing two texts as C's strcmp does: by their bytes taken
  // as unsigned, the difference of the first two that differ (a missing
  // byte counts as 0), made on first use.
  std::string strcmpHelper() {
    if (!strcmp_.empty()) return strcmp_;
    strcmp_ = freshSymbol("zdo_strcmp_");
    helpers_.push_back(strcmp_ + " <- function(a, b) {\n"
                       "x <- as.integer(charToRaw(a))\n"
                       "y <- as.integer(charToRaw(b))\n"
                       "n <- min(length(x), length(y))\n"
                       "for (i in seq_len(n)) if (x[i] != y[i]) return(x[i] - y[i])\n"
                       "if (length(x) > n) return(x[n + 1])\n"
                       "if (length(y) > n) return(-y[n + 1])\n"
                       "0L\n"
                       "}\n");
    return strcmp_;
  }

  // A function of Go's math package the program calls, as R computes it
  // with Go's result: Mod keeps the sign of the dividend (R's %% takes the
  // divisor's), Copysign reads the sign of a zero, Inf takes a sign. Any
  // other is refused by name.
  [[gnu::noinline]] Result<std::string> goMathCall(int64_t id, const std::string& fn) {
    std::vector<std::string> values;
    std::vector<RArg> args;
    QM_TRY(uastArguments(id, values, args));
    if (std::any_of(args.begin(), args.end(), [](const RArg& a) { return !a.Name.empty() || a.Missing; })) {
      return Errorf("target r has no function %s", fn);
    }
    const std::string name = fn.substr(5);
    auto call = [&](std::string_view r, std::size_t arity) -> Result<std::string> {
      if (values.size() != arity) return Errorf("target r has no function %s of %d values", fn, static_cast<int64_t>(values.size()));
      return std::string(r) + "(" + Join(values, ", ") + ")";
    };
    if (name == "Abs") return call("abs", 1);
    if (name == "Floor") return call("floor", 1);
    if (name == "Ceil") return call("ceiling", 1);
    if (name == "Sqrt") return call("sqrt", 1);
    if (name == "Trunc") return call("trunc", 1);
    if (name == "IsNaN") return call("is.nan", 1);
    if (name == "NaN") {
      if (!values.empty()) return call("", 0);
      return std::string("NaN");
    }
    if (name == "Max" || name == "Pow" || name == "Min" || name == "Mod" || name == "Copysign" || name == "Inf" || name == "IsInf") {
      return call(goMathHelper(name), name == "Inf" ? 1 : 2);
    }
    return Errorf("target r has no function %s", fn);
  }

  // The R function computing Go's math.<name>, made on first use.
  std::string goMathHelper(const std::string& name) {
    std::string& made = goMath_[name];
    if (!made.empty()) return made;
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    made = freshSymbol(("zdo_go_" + lower + "_").c_str());
    std::string body;
    // Go's Max and Min give the infinity of their side whatever the other
    // value, else NaN for a NaN, +0 over -0 (Max) and -0 under +0 (Min).
    if (name == "Max" || name == "Min") {
      const bool max = name == "Max";
      body = std::string("function(x, y) {\n") +
             (max ? "if (isTRUE(x == Inf) || isTRUE(y == Inf)) return(Inf)\n"
                  : "if (isTRUE(x == -Inf) || isTRUE(y == -Inf)) return(-Inf)\n") +
             "if (is.nan(x) || is.nan(y)) return(NaN)\n" +
             // The zero of the right sign is one of the two given: R's
             // compiler folds a literal -0 into 0.
             (max ? "if (x == 0 && y == 0) return(if (1 / x < 0) y else x)\n"
                  : "if (x == 0 && y == 0) return(if (1 / x < 0) x else y)\n") +
             (max ? "if (x > y) x else y\n}\n" : "if (x < y) x else y\n}\n");
    } else if (name == "Pow") {
      // Go's special cases where R's ^ differs: the sign of a zero base, a
      // negative base to an infinite power, and -Inf as the base (Go reads
      // it as -0 to the opposite power).
      body = "function(x, y) {\n"
             "if (isTRUE(y == 0) || isTRUE(x == 1)) return(1)\n"
             "if (is.nan(x) || is.nan(y)) return(NaN)\n"
             "odd <- is.finite(y) && y == trunc(y) && abs(y) < 2^53 && abs(y) %% 2 == 1\n"
             "if (x == 0) {\n"
             "if (y < 0) return(if (odd && 1 / x < 0) -Inf else Inf)\n"
             "return(if (odd) x else 0)\n"
             "}\n"
             "if (is.infinite(y)) {\n"
             "if (x == -1) return(1)\n"
             "return(if ((abs(x) < 1) == (y > 0)) 0 else Inf)\n"
             "}\n"
             "if (x == -Inf) {\n"
             "if (y < 0) return(if (odd) 1 / x else 0)\n"
             "return(if (odd) -Inf else Inf)\n"
             "}\n"
             "x ^ y\n"
             "}\n";
    } else if (name == "Mod") {
      body = "function(x, y) {\n"
             "if (is.nan(x) || is.nan(y) || is.infinite(x) || y == 0) return(NaN)\n"
             "if (is.infinite(y)) return(x)\n"
             "r <- abs(x) %% abs(y)\n"
             "if (x < 0 || (x == 0 && 1 / x < 0)) -r else r\n"
             "}\n";
    } else if (name == "Copysign") {
      body = "function(x, y) if (isTRUE(y < 0 || (y == 0 && 1 / y < 0))) -abs(x) else abs(x)\n";
    } else if (name == "Inf") {
      body = "function(s) if (s >= 0) Inf else -Inf\n";
    } else {
      body = "function(x, s) isTRUE(s >= 0 && x == Inf) || isTRUE(s <= 0 && x == -Inf)\n";
    }
    helpers_.push_back(made + " <- " + body);
    return made;
  }

  // Whether node `id` is a string constant or a paste0 call: a text.
  bool printsText(int64_t id) const {
    const universalDecodedCommon* c = g_.decoded(id);
    if (c == nullptr) return false;
    if (c->Kind == "literal") return c->Operation.LiteralKind == "string";
    if (c->Kind != "call") return false;
    Result<int64_t> callee = required(id, "value");
    if (!callee.ok()) return false;
    const universalDecodedCommon* f = g_.decoded(*callee);
    return f != nullptr && f->Kind == "identifier" && (f->Name == "paste0" || f->Name == "sprintf");
  }

  // Whether node `id` is a text: a string constant, a paste0 or sprintf
  // call, or a value the program gives one text (name <- "bob").
  bool holdsText(int64_t id) {
    if (printsText(id)) return true;
    readyKinds();
    return nativeValueKind(kinds_, g_, id) == nativeKind::text;
  }

  Result<std::string> indexExpression(int64_t id, const universalDecodedCommon& c) {
    QM_TRY_ASSIGN(int64_t base, required(id, "value"));
    QM_TRY_ASSIGN(std::string baseText, uastExpression(base));
    std::vector<std::string> values;
    std::vector<RArg> args;
    QM_TRY(uastArguments(id, values, args));
    // Go's index reads one element, and fails past the end: R's [[ does
    // both (its [ of a list would give a list of one).
    if (c.Operation.DoubleIndex || (sourceHas(LanguageTrait::ElementIndex) && values.size() == 1)) {
      return baseText + "[[" + Join(values, ", ") + "]]";
    }
    return baseText + "[" + Join(values, ", ") + "]";
  }

  Result<std::string> unaryExpression(int64_t id, const universalDecodedCommon& c) {
    QM_TRY_ASSIGN(int64_t operand, required(id, "value"));
    QM_TRY_ASSIGN(std::string text, uastExpression(operand));
    if (c.Operation.Operator == "!") text = truthOf(operand, std::move(text));
    return "(" + c.Operation.Operator + text + ")";
  }

  // A text of a Python program as a condition (of if and while, an operand
  // of !, && and ||) is true when it is not empty; R refuses a text there,
  // so it is tested with nzchar.
  std::string truthOf(int64_t id, std::string text) {
    if (!sourceHas(LanguageTrait::TruthyTexts)) return text;
    readyKinds();
    if (nativeValueKind(kinds_, g_, id) != nativeKind::text) return text;
    return "nzchar(" + text + ")";
  }

  Result<std::string> binaryExpression(int64_t id, const universalDecodedCommon& c) {
    QM_TRY_ASSIGN(int64_t left, required(id, "left"));
    QM_TRY_ASSIGN(int64_t right, required(id, "right"));
    QM_TRY_ASSIGN(std::string l, uastExpression(left));
    QM_TRY_ASSIGN(std::string r, uastExpression(right));
    if (c.Operation.Operator == "&&" || c.Operation.Operator == "||") {
      l = truthOf(left, std::move(l));
      r = truthOf(right, std::move(r));
    }
    // Operations whose operator means something else in R: an integer
    // division that truncates, a remainder with the dividend's sign, and a +
    // that joins texts.
    const std::string& semantic = c.Operation.SemanticID;
    if (semantic == "numeric.div.trunc") return "trunc((" + l + " / " + r + "))";
    // A Go + of two strings carries the string type, not the semantic.
    if (semantic == "text.concat" ||
        (sourceHas(LanguageTrait::TypedTextPlus) && c.Operation.Operator == "+" && c.Type.Kind == "string")) {
      // A truth value joins as its source's word (Java's true), not TRUE.
      if (!fromR()) {
        readyKinds();
        if (std::optional<std::string> worded = sourceTruthJoinedPart(kinds_, g_, left, l)) l = std::move(*worded);
        if (std::optional<std::string> worded = sourceTruthJoinedPart(kinds_, g_, right, r)) r = std::move(*worded);
        // A number as its source joins it: an integer's digits (paste
        // writes 1e+06 for 1000000), a float in the source's style.
        if (enforce_) {
          l = joinedNumber(left, std::move(l));
          r = joinedNumber(right, std::move(r));
        }
      }
      return "paste0(" + l + ", " + r + ")";
    }
    if (semantic == "numeric.rem.trunc") {
      // Each operand is written twice: names and constants in place, any
      // other operand through a helper that reads each once, in order.
      if (!plainOperand(left) || !plainOperand(right)) return remainderHelper() + "(" + l + ", " + r + ")";
      return "(" + l + " - trunc(" + l + " / " + r + ") * " + r + ")";
    }
    return "(" + l + " " + c.Operation.Operator + " " + r + ")";
  }

  // The operand `value` of node `id` of a text join: the digits of a number
  // the source holds as an integer, a float as its source writes it, any
  // other value as it is.
  std::string joinedNumber(int64_t id, std::string value) {
    if (sourceIntegerValue(g_, id)) return "sprintf(\"%.0f\", (" + value + ") + 0)";
    if (styledFloatValue(g_, id)) return styledFloatHelper() + "(" + singleFloat(id, value) + ")";
    return value;
  }

  // Names, constants and operators over them: nothing that runs a call or
  // changes a value. Walked with an explicit stack.
  bool plainOperand(int64_t id) const {
    std::vector<int64_t> stack{id};
    std::set<int64_t> seen;
    while (!stack.empty()) {
      const int64_t node = stack.back();
      stack.pop_back();
      if (!seen.insert(node).second) return false;
      const std::string& kind = common(node).Kind;
      if (kind == "identifier" || kind == "literal") continue;
      if (kind != "unary" && kind != "binary") return false;
      for (const universalChild& child : g_.orderedChildren(node)) stack.push_back(child.ID);
    }
    return true;
  }

  Result<std::string> literalExpression(int64_t, const universalDecodedCommon& c) {
    if (c.Operation.LiteralKind == "string") return Quote(unquote(c.Operation.Text));
    if (inexactIntegerLiteral(c)) {
      return Errorf("integer literal %s is beyond 2^53: R holds the program's integers in doubles", c.Operation.Text);
    }
    return c.Operation.Text;
  }

  Result<std::string> functionExpression(int64_t id, const universalDecodedCommon& c) {
    if (!c.Operation.FunctionBinding.empty()) {
      return Errorf("R text cannot preserve %s", "function.signature.exact.v1");
    }
    std::vector<std::string> params;
    for (const universalChild& param : g_.many(id, "parameter")) {
      std::string text = rSymbol(common(param.ID).Name);
      QM_TRY_ASSIGN(std::optional<int64_t> def, g_.one(param.ID, "default", false));
      if (def) {
        QM_TRY_ASSIGN(std::string value, uastExpression(*def));
        text += " = " + value;
      }
      params.push_back(std::move(text));
    }
    QM_TRY_ASSIGN(int64_t body, required(id, "body"));
    QM_TRY_ASSIGN(std::string bodyText, flowBody(body, flow::function));
    return "function(" + Join(params, ", ") + ") {\n" + bodyText + "}";
  }

  Result<std::string> identifierExpression(int64_t id, const universalDecodedCommon& c) { return localSymbol(id, c.Name); }

  Result<std::string> iterationExpression(int64_t, const universalDecodedCommon&) {
    return Error::New("R text cannot serialize iteration expression");
  }

  // A fixed-width integer operation. R computes with binary64, which holds
  // every integer below 2^53 exactly: a literal beyond that is refused here,
  // comparisons are written as they are, and every other operation calls the
  // rendering's integer helper, which wraps the result to its width and stops
  // the R program where a value would leave the exact range.
  Result<std::string> typedExpression(int64_t id, const universalDecodedCommon& c) {
    if (!c.Operation.Typed) return Errorf("R text cannot preserve typed operation %q", "");
    const SemanticOperation& op = *c.Operation.Typed;
    auto refuse = [&]() { return Errorf("R text cannot preserve typed operation %q", op.Name); };
    const std::vector<universalChild>& children = g_.many(id, "argument");
    // An operation the table does not accept has no faithful form either.
    if (validate(op, static_cast<int64_t>(children.size()))) return refuse();
    const int64_t bits = op.Type.Bits == 0 ? 64 : op.Type.Bits;
    const bool isSigned = op.Type.Signed.value_or(true);
    if (op.Name == "integer.literal") {
      Result<exactInteger> value = parseExactIntegerValue(static_cast<int>(bits), isSigned, op.Text);
      if (!value.ok()) return refuse();
      constexpr uint64_t kExactLimit = uint64_t{1} << 53;
      const int64_t signedValue = value->signedValue();
      if (isSigned && signedValue < 0) {
        if (0 - static_cast<uint64_t>(signedValue) >= kExactLimit) return refuse();
        return "(" + op.Text + ")";
      }
      if ((isSigned ? static_cast<uint64_t>(signedValue) : value->raw) >= kExactLimit) return refuse();
      return op.Text;
    }
    std::vector<std::string> operands;
    for (const universalChild& child : children) {
      if (!child.Meta.Name.empty() || child.Meta.Missing) return refuse();
      QM_TRY_ASSIGN(std::string text, uastExpression(child.ID));
      operands.push_back(std::move(text));
    }
    static const std::map<std::string_view, std::string_view> comparisons = {
        {"integer.equal", "=="}, {"integer.not_equal", "!="},    {"integer.less", "<"},
        {"integer.less_equal", "<="}, {"integer.greater", ">"}, {"integer.greater_equal", ">="},
    };
    if (auto cmp = comparisons.find(op.Name); cmp != comparisons.end() && operands.size() == 2) {
      return "(" + operands[0] + " " + std::string(cmp->second) + " " + operands[1] + ")";
    }
    const std::string_view name = std::string_view(op.Name).substr(std::string_view("integer.").size());
    std::string call = integerHelper() + "(\"" + std::string(name) + "\", " + std::to_string(bits) + ", " +
                       (isSigned ? "TRUE" : "FALSE");
    for (const std::string& operand : operands) call += ", " + operand;
    return call + ")";
  }

  // The name of the rendering's integer helper, made on first use: it takes
  // the operation's short name, the width, the signedness and the operands.
  // Division and remainder truncate; shifts by a negative count and division
  // by zero stop the program as Go's panic does (its message on the error
  // stream, exit status 2); bitwise operations work on 16-bit pieces of
  // the two's complement, which R's bitw* functions take exactly.
  std::string integerHelper() {
    if (!integerHelper_.empty()) return integerHelper_;
    int serial = 0;
    do {
      integerHelper_ = Sprintf("zdo_integer_%d", ++serial);
    } while (used_.contains(integerHelper_));
    used_.insert(integerHelper_);
    helpers_.push_back(integerHelper_ + R"( <- function(op, bits, signed, a, b = 0) {
limit <- 2^53
exact <- function(v) is.numeric(v) && length(v) == 1 && is.finite(v) && v == trunc(v) && abs(v) < limit
if (op == "convert" && is.numeric(a) && length(a) == 1 && is.finite(a)) a <- trunc(a)
if (!exact(a) || !exact(b)) stop("integer operand is not exact in R: ", op)
m <- 2^bits
wrap <- function(v) {
if (!is.finite(v) || abs(v) >= limit) stop("integer result is not exact in R: ", op)
if (bits < 53) {
v <- v %% m
if (signed && v >= m / 2) v <- v - m
} else if (!signed && v < 0) stop("integer result is not exact in R: ", op)
v
}
bitwise <- function(f) {
piece <- min(m, 65536)
v <- 0
n <- max(1, bits %/% 16)
for (i in seq_len(n)) {
p <- piece^(i - 1)
x <- f((a %/% p) %% piece, (b %/% p) %% piece)
if (i == n && signed && x >= piece / 2) x <- x - piece
v <- v + x * p
}
v
}
panic <- function(message) {
cat("panic: runtime error: ", message, "\n", sep = "", file = stderr())
quit(save = "no", status = 2L)
}
if (op %in% c("divide", "remainder") && b == 0) panic("integer divide by zero")
if (op %in% c("shift_left", "shift_right") && b < 0) panic("negative shift amount")
switch(op,
value = wrap(a),
convert = wrap(a),
negate = wrap(-a),
complement = wrap(-a - 1),
add = wrap(a + b),
subtract = wrap(a - b),
multiply = if (bits < 53) wrap((((a %% m) %/% 65536 * (b %% m)) %% m) * 65536 + (a %% m) %% 65536 * (b %% m)) else wrap(a * b),
divide = wrap(if (a %% b != 0 && (a < 0) != (b < 0)) a %/% b + 1 else a %/% b),
remainder = wrap(if (a %% b != 0 && (a < 0) != (b < 0)) a %% b - b else a %% b),
shift_left = if (b >= bits) 0 else if (bits < 53) wrap((a %% 2^(bits - b)) * 2^b) else wrap(a * 2^b),
shift_right = wrap(a %/% 2^min(b, 64)),
and = wrap(bitwise(bitwAnd)),
or = wrap(bitwise(bitwOr)),
xor = wrap(bitwise(bitwXor)),
and_not = wrap(bitwise(function(x, y) bitwAnd(x, bitwNot(y)))),
format = sprintf("%.0f", a),
stop("integer operation has no R form: ", op))
}
)");
    return integerHelper_;
  }

  // The argument texts (a named one as name = value; a missing one empty)
  // and their names and missing flags, in stored order.
  // A Python program names the arguments of its built-ins read as R's by
  // Python's keywords (round's number and ndigits are R's x and digits).
  std::string argumentName(int64_t call, const std::string& name) const {
    if (name.empty() || !sourceHas(LanguageTrait::KeywordBuiltins)) return name;
    Result<std::optional<int64_t>> callee = g_.firstChild(call, {"value", "callee"});
    const universalDecodedCommon* fn = callee.ok() && callee->has_value() ? g_.decoded(**callee) : nullptr;
    if (fn == nullptr || fn->Kind != "identifier") return name;
    return pythonBuiltinParameter(fn->Name, name).value_or(name);
  }

  [[gnu::noinline]] Error uastArguments(int64_t id, std::vector<std::string>& values, std::vector<RArg>& args) {
    for (universalChild child : g_.many(id, "argument")) {
      child.Meta.Name = argumentName(id, child.Meta.Name);
      args.push_back(RArg{child.Meta.Name, child.Meta.Missing});
      if (child.Meta.Missing) {
        values.emplace_back();
        continue;
      }
      QM_TRY_ASSIGN(std::string text, uastExpression(child.ID));
      values.push_back(child.Meta.Name.empty() ? text : child.Meta.Name + " = " + text);
    }
    return Error();
  }

  // A name of the form <prefix>N that no symbol of the program uses.
  std::string freshSymbol(const char* prefix) {
    std::string name;
    do {
      name = prefix + std::to_string(++serial_);
    } while (used_.contains(name));
    used_.insert(name);
    return name;
  }

  // A helper that forces the callee and every argument in order, then calls.
  [[gnu::noinline]] Result<std::string> eagerCall(const std::string& fn, const std::vector<RArg>& args,
                                                  const std::vector<std::string>& values) {
    if (fn == "force") return "force(" + Join(values, ", ") + ")";
    if (used_.contains("force")) return Error::New("eager R boundary requires unshadowed force");
    std::string helper;
    do {
      helper = Sprintf("zdo_eager_%d", ++serial_);
    } while (used_.contains(helper));
    used_.insert(helper);
    std::vector<std::string> params = {"zdo_fun"};
    std::vector<std::string> forces = {"force(zdo_fun)"};
    std::vector<std::string> inner;
    std::vector<std::string> passed = {fn};
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i].Missing) return Error::New("eager R lowering requires explicit supplied arguments");
      const std::string param = Sprintf("zdo_value_%d", static_cast<long long>(i));
      params.push_back(param);
      forces.push_back("force(" + param + ")");
      std::string value = values[i];
      if (!args[i].Name.empty()) {
        const std::string prefix = args[i].Name + " = ";
        if (value.starts_with(prefix)) value = value.substr(prefix.size());
        inner.push_back(prefix + param);
      } else {
        inner.push_back(param);
      }
      passed.push_back(std::move(value));
    }
    helpers_.push_back(helper + " <- function(" + Join(params, ", ") + ") {\n" + Join(forces, "\n") + "\n" +
                       "return(zdo_fun(" + Join(inner, ", ") + "))\n}\n");
    return helper + "(" + Join(passed, ", ") + ")";
  }

  std::string rSymbol(const std::string& name) const { return rSymbolOf(rRenamed(name, bound_)); }

  const uastExecutionGraph& g_;
  targetGen kinds_;  // reads the kinds of values (truthOf, scalarElements)
  bool kindsReady_ = false;
  std::set<std::string> parameters_;
  bool parametersReady_ = false;
  std::set<std::string, std::less<>> bound_;
  std::map<std::string, std::string> renamedLocals_;  // see renameLocalsNamedLikeFunctions
  std::set<int64_t> callees_;
  bool eager_;
  bool enforce_;
  std::set<std::string> used_;
  int serial_ = 0;
  std::vector<std::string> helpers_;
  std::string integerHelper_;
  std::string goFloat_;
  std::string pyFloat_;
  std::string styledFloat_;
  std::string singleFloat_;
  std::string pyShown_;
  std::string pyShow_;
  std::string pythonList_;
  std::string javaArray_;
  std::string remainder_;
  std::string goFloatSlice_;
  std::vector<flow> flow_;
  std::string goText_;
  std::string strcmp_;
  std::map<std::string, std::string> goMath_;
  std::unordered_set<int64_t> embedded_;
  int depth_ = 0;
};

}  // namespace

std::set<std::string> reserveUASTSymbols(const uastExecutionGraph& graph) {
  std::vector<std::string> names;
  auto add = [&](const universalDecodedCommon& common) {
    if (!common.Name.empty()) names.push_back(safeName(common.Name));
  };
  // Document order where the graph keeps it: the records were made in that
  // order, so the walk reads memory front to back.
  if (graph.order.size() == graph.common.size()) {
    for (int64_t id : graph.order) {
      if (const universalDecodedCommon* common = graph.decoded(id)) add(*common);
    }
  } else {
    for (const auto& [id, common] : graph.common) add(common);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return std::set<std::string>(names.begin(), names.end());
}

std::set<std::string, std::less<>> uastBoundNames(const uastExecutionGraph& graph) {
  std::set<std::string, std::less<>> out;
  for (const auto& [id, common] : graph.common) {
    const std::string_view kind = common.Kind;
    if (!common.Name.empty() && (isOneOf(kind, {"assign", "function", "parameter", "binding", "for", "forstmt"}) ||
                                 kind.find("decl") != std::string_view::npos)) {
      out.insert(common.Name);
    }
    if (kind != "function") continue;
    for (const universalChild& p : graph.many(id, "parameter")) {
      const universalDecodedCommon* parameter = graph.decoded(p.ID);
      if (parameter != nullptr && !parameter->Name.empty()) out.insert(parameter->Name);
    }
  }
  return out;
}

Result<std::string> universalRSourceOfGraph(const uastExecutionGraph& graph, bool eager, bool enforce) {
  return semanticWriter(graph, eager, enforce).render();
}

Result<std::string> universalRSource(UniversalASTDocument& document, bool enforce) {
  QM_TRY_ASSIGN(std::unique_ptr<uastExecutionGraph> graph, newUASTExecutionGraph(&document));
  const bool eager = enforce && document.Evaluation == "eager_left_to_right";
  return universalRSourceOfGraph(*graph, eager, enforce);
}

}  // namespace qm
