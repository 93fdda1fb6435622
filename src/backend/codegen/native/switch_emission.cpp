// Switch statements as a brace block: the selector is evaluated once into a
// temporary, the clauses are tested in order by an if / else-if chain and
// the default clause becomes the final else. cpp, csharp, go, rust and java
// have this form; kotlin and nim write the same chain without the block (a
// bare brace block is a lambda in kotlin, and a nim `block:` would catch a
// loop's break), the temporary's fresh name keeping it apart; python (an if /
// elif chain) and c have it in their native form only. The go variants
// (expressionless and type switches) come as node attributes. In the runtime
// form a case is tested through the runtime's equality and truth. A break
// ending a clause is dropped (the chain leaves the switch there anyway); a
// break before the end jumps past the whole switch.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/native/exact_integer_forms.h"
#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/native/native_fast_paths.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/native/operation_emission.h"
#include "backend/codegen/native/statement_emission.h"
#include "backend/codegen/native/switch_emission.h"
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm {
namespace {

using Graph = uastExecutionGraph;

bool attributeTrue(const universalDecodedCommon& c, const char* key) {
  auto it = c.Attributes.find(key);
  return it != c.Attributes.end() && it->second.is_bool() && it->second.bool_value();
}

bool loopKind(std::string_view kind) {
  return kind == "for" || kind == "while" || kind == "repeat" || kind == "forstmt" || kind == "whilestmt" ||
         kind == "repeatstmt";
}

bool switchKind(std::string_view kind) {
  return kind == "switch" || kind == "switchstmt" || kind == "SwitchMatchStmt";
}

}  // namespace

bool switchClauseBreaksEarly(const Graph& graph, int64_t body) {
  std::optional<int64_t> trailing;
  if (graph.kindOf(body) == "block") {
    const std::vector<universalChild>& statements = graph.many(body, "statement");
    if (!statements.empty() && graph.kindOf(statements.back().ID) == "break") trailing = statements.back().ID;
  }
  std::vector<int64_t> pending{body};
  std::set<int64_t> seen;
  while (!pending.empty()) {
    const int64_t id = pending.back();
    pending.pop_back();
    if (!seen.insert(id).second) continue;
    const std::string_view kind = graph.kindOf(id);
    if (kind == "break" && id != trailing) return true;
    if (id != body && (loopKind(kind) || switchKind(kind) || kind == "function")) continue;
    for (const universalChild& child : graph.orderedChildren(id)) {
      if (!child.Meta.Missing) pending.push_back(child.ID);
    }
  }
  return false;
}

Result<std::optional<int64_t>> switchClauseBody(const Graph& graph, int64_t clause) {
  QM_TRY_ASSIGN(std::optional<int64_t> body, graph.one(clause, "body", false));
  if (body) return body;
  return graph.one(clause, "statement", false);
}

switchClauses switchClausesOf(const Graph& graph, int64_t id) {
  switchClauses out;
  for (const universalChild& child : graph.orderedChildren(id)) {
    const std::string kind = unicode::ToLower(unicode::TrimSpace(graph.kindOf(child.ID)));
    const std::string& role = child.Meta.Role;
    if (kind == "switch_default" || role == "default") {
      out.defaultClause = child.ID;
    } else if (kind == "switch_case") {
      out.cases.push_back(child.ID);
    } else if (role == "case" || role == "branch") {
      if (kind == "default" || kind == "default_case") {
        out.defaultClause = child.ID;
      } else {
        out.cases.push_back(child.ID);
      }
    }
  }
  return out;
}

Result<std::vector<int64_t>> switchClausePatterns(const Graph& graph, int64_t clause) {
  std::vector<int64_t> out;
  const std::vector<universalChild>& patterns = graph.many(clause, "pattern");
  if (patterns.empty()) {
    QM_TRY_ASSIGN(std::optional<int64_t> single, graph.firstChild(clause, {"pattern", "condition", "value", "expression"}));
    if (!single) return Errorf("switch case node %d lacks a structured pattern", clause);
    out.push_back(*single);
    return out;
  }
  for (const universalChild& pattern : patterns) {
    if (!pattern.Meta.Missing) out.push_back(pattern.ID);
  }
  if (out.empty()) return Errorf("switch case node %d has no present pattern", clause);
  return out;
}

namespace {

// Writes a clause body; its breaks do what `context` says. Counts the exits
// written into `exits`.
Error writeClauseBody(targetGen& g, const Graph& graph, int64_t body, const breakContext& context, int& exits) {
  g.breakContexts.push_back(context);
  Error err = uastStatementBody(g, graph, body);
  exits += g.breakContexts.back().exits;
  g.breakContexts.pop_back();
  return err;
}

// Writes `next` on the line that closes the branch before it: Go's else
// stands there.
void closeBranchWith(targetGen& g, std::string_view next) {
  if (g.b.ends_with("}\n")) {
    g.b.pop_back();
    g.b += " ";
    g.b += next;
    g.b += "\n";
    return;
  }
  g.line(next);
}

// A clause body; a clause that wrote no line gets `emptyBody` (Python's
// "pass", Nim's "discard"; none when empty), so that its header is never
// left bare.
Error writeClauseBodyIn(targetGen& g, const Graph& graph, int64_t body, std::string_view emptyBody,
                        const breakContext& context, int& exits) {
  const std::size_t before = g.b.size();
  QM_TRY(writeClauseBody(g, graph, body, context, exits));
  if (g.b.size() == before && !emptyBody.empty()) g.line(std::string(emptyBody));
  return Error();
}

// Python spells the connectives of several tested patterns as words.
std::string pythonConnectives(std::string tests) {
  for (std::size_t at = tests.find(" || "); at != std::string::npos; at = tests.find(" || ", at + 4)) {
    tests.replace(at, 4, " or ");
  }
  return tests;
}

}  // namespace

Error uastSwitchStatement(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  const targets::SwitchSyntax form = descriptor ? descriptor->switches : targets::SwitchSyntax{};
  using Temporary = targets::SwitchTemporary;
  using Exit = targets::SwitchExit;
  // Some targets write the chain natively only: their runtime forms have no
  // switch.
  if (form.temporary == Temporary::none || (form.nativeOnly && !g.nativeDirect)) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s has no native switch-pattern template", g.target);
  }
  const bool bare = form.temporary == Temporary::bare;
  const bool typed = form.temporary == Temporary::typed;
  // Targets whose temporary is declared as any other name of theirs.
  const bool declared = form.temporary == Temporary::declared;
  const bool unblocked = form.unblocked;
  // Keywords and indentation spell the chain (if / elif / else:).
  const bool keywords = form.keywords;
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return Errorf("universal node %d is missing from the execution graph", id);
  if (c->Attributes.contains("go_select")) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: select requires channel-aware target lowering");
  }
  QM_TRY_ASSIGN(std::optional<int64_t> selector, graph.firstChild(id, {"condition", "value", "expression", "operand"}));
  if (!selector) return Errorf("switch node %d lacks a structured selector", id);
  QM_TRY_ASSIGN(std::string sel, uastExpression(g, graph, *selector));

  const switchClauses clauses = switchClausesOf(graph, id);
  const std::vector<int64_t>& cases = clauses.cases;
  const std::optional<int64_t>& defaultClause = clauses.defaultClause;

  const std::string tmp = g.freshName("switch");
  // A text tag is compared by its characters (C and C++ would compare the
  // pointers of their texts).
  const bool selectorText = !attributeTrue(*c, "go_switch_expressionless") && form.textByCharacters && g.nativeDirect &&
                            (cValueType(g, graph, *selector) == "const char*" ||
                             nativeValueKind(g, graph, *selector) == nativeKind::text);
  const bool typeSwitch = attributeTrue(*c, "go_type_switch");
  const bool expressionless = attributeTrue(*c, "go_switch_expressionless");
  if (typeSwitch && form.typeTests == targets::SwitchTypeTest::refused) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: type switch has no native %s type-test form", g.target);
  }
  // A clause that leaves the switch before its end needs a way out of the
  // whole switch: a jump past its end (goto), a break of a labelled block,
  // or a one-pass loop (python) or lambda (kotlin) left early. The loop and
  // the lambda would catch a `continue` aimed at a loop around the switch,
  // and rust refuses one through a labelled block: such a continue is then
  // refused.
  bool early = false;
  for (int64_t clause : cases) {
    QM_TRY_ASSIGN(std::optional<int64_t> body, switchClauseBody(graph, clause));
    if (body && switchClauseBreaksEarly(graph, *body)) early = true;
  }
  if (defaultClause) {
    QM_TRY_ASSIGN(std::optional<int64_t> body, switchClauseBody(graph, *defaultClause));
    if (body && switchClauseBreaksEarly(graph, *body)) early = true;
  }
  const bool jumps = form.exit == Exit::jump;
  breakContext context;
  context.clause = true;
  std::string exitLabel;
  if (early) {
    exitLabel = g.freshName("switch_exit");
    switch (form.exit) {
      case Exit::jump: context.exit = "goto " + exitLabel + std::string(form.jumpEnd); break;
      case Exit::labelledBlock: context.exit = "break " + exitLabel + ";"; break;
      case Exit::rustLabel:
        context.exit = "break '" + exitLabel + ";";
        // rust refuses an unlabelled continue through a labelled block.
        context.catchesContinue = true;
        break;
      case Exit::namedBlock:
        context.exit = "break " + exitLabel;
        g.line("block " + exitLabel + ":");
        ++g.indent;
        break;
      case Exit::lambdaReturn:
        context.exit = "return@" + exitLabel;
        context.catchesContinue = true;
        g.line("run " + exitLabel + "@{");
        ++g.indent;
        break;
      case Exit::loop:
        context.exit = "break";
        context.catchesContinue = true;
        g.line("while True:");
        ++g.indent;
        break;
    }
  }
  int exits = 0;
  // An expressionless switch tests each pattern itself: python, c and the
  // targets declaring their temporary bind no selector for it.
  if (bare) {
    if (!expressionless) g.line(tmp + " = " + sel);
  } else if (unblocked) {
    if (!expressionless) g.line(g.nativeDirect ? nativeAssignment(g, tmp, sel, "", true) : g.assignment(tmp, sel));
  } else {
    if (early && form.exit == Exit::labelledBlock) {
      g.line(exitLabel + ": {");
    } else if (early && form.exit == Exit::rustLabel) {
      g.line("'" + exitLabel + ": {");
    } else {
      g.line("{");
    }
    ++g.indent;
    if (typed) {
      if (!expressionless && selectorText) {
        // The temporary holds the text for the whole chain.
        g.line(cTextDeclaration(g, tmp, cAdoptedText(g, graph, *selector, sel)));
      } else if (!expressionless) {
        const std::string type = cValueType(g, graph, *selector);
        g.line((type.empty() ? std::string("double") : type) + " " + tmp + " = " + sel + ";");
      }
    } else if (form.temporary == Temporary::automatic && g.nativeDirect && selectorText) {
      // A string constant would be held as a pointer, which == compares.
      g.line("const std::string " + tmp + " = " + sel + ";");
    } else if (declared) {
      if (!expressionless) {
        g.line(g.nativeDirect ? nativeAssignment(g, tmp, sel, "", true) : g.assignment(tmp, sel));
        // Go refuses a name declared and never read.
        if (form.markUnreadTemporary && cases.empty()) g.line("_ = " + tmp);
      }
    } else {
      g.line((form.temporary == Temporary::automatic ? "auto " : "var ") + tmp + " = " + sel + ";");
    }
  }
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const int64_t clause = cases[k];
    QM_TRY_ASSIGN(std::vector<int64_t> patterns, switchClausePatterns(graph, clause));
    std::string tests;
    for (const int64_t pattern : patterns) {
      QM_TRY_ASSIGN(std::string p, uastExpression(g, graph, pattern));
      std::string test;
      if (typeSwitch) {
        if (form.typeTests == targets::SwitchTypeTest::refusedAtPattern) {
          return Errorf("DIRECT_NATIVE_UNAVAILABLE: type switch has no native %s type-test form", g.target);
        }
        const universalDecodedCommon* pc = graph.decoded(pattern);
        const bool nil = pc != nullptr && pc->Kind == "identifier" && pc->Name == "nil";
        test = nil ? "(" + tmp + " == null)" : "(" + tmp + " is " + p + ")";
      } else if (g.nativeDirect && typed && !expressionless &&
                 (selectorText || cValueType(g, graph, pattern) == "const char*" ||
                  nativeValueKind(g, graph, pattern) == nativeKind::text)) {
        const bool patternText = cValueType(g, graph, pattern) == "const char*" ||
                                 nativeValueKind(g, graph, pattern) == nativeKind::text;
        if (!selectorText || !patternText) {
          return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c compares a text only with another text (case %s)", p);
        }
        test = cTextComparison(g, "==", tmp, false, p, cOwnedText(g, graph, pattern, p));
      } else if (g.nativeDirect) {
        test = expressionless ? "(" + p + ")" : "(" + tmp + " == " + p + ")";
      } else if (expressionless) {
        test = Sprintf("(%s)", g.condition(p));
      } else {
        // Runtime values are equal by the runtime's "==" (C#'s == on two
        // objects compares references, and C++ would compare RValue through
        // its integer conversion), exact integers by the exact equality of
        // their type. rust's runtime values move into a call: the temporary
        // is read by every test.
        const std::string read = form.cloneRuntimeTemporary ? tmp + ".clone()" : tmp;
        QM_TRY_ASSIGN(std::optional<std::string> exact, uastExactEquality(g, graph, *selector, read, p));
        std::string equal;
        if (exact) {
          equal = std::move(*exact);
        } else {
          QM_TRY_ASSIGN(equal, nativeDispatch(g, "__binary_==", {read, p}));
        }
        test = Sprintf("(%s)", g.condition(equal));
      }
      if (!tests.empty()) tests += " || ";
      tests += test;
    }
    if (keywords) {
      g.line((k == 0 ? "if " : "elif ") + pythonConnectives(tests) + ":");
    } else if (form.elseOnClosingLine && k > 0) {
      // Go's else stands on the line closing the branch before it.
      closeBranchWith(g, "else if (" + tests + ") {");
    } else {
      g.line((k == 0 ? "if (" : "else if (") + tests + ") {");
    }
    ++g.indent;
    QM_TRY_ASSIGN(std::optional<int64_t> body, switchClauseBody(graph, clause));
    if (!body) return Errorf("switch case node %d lacks a structured body", clause);
    QM_TRY(writeClauseBodyIn(g, graph, *body, form.emptyBody, context, exits));
    --g.indent;
    if (!keywords) g.line("}");
  }
  if (defaultClause) {
    QM_TRY_ASSIGN(std::optional<int64_t> body, switchClauseBody(graph, *defaultClause));
    if (!body) return Errorf("switch default node %d lacks a structured body", *defaultClause);
    if (!cases.empty()) {
      if (keywords) {
        g.line("else:");
      } else if (form.elseOnClosingLine) {
        closeBranchWith(g, "else {");
      } else {
        g.line("else {");
      }
      ++g.indent;
    }
    QM_TRY(writeClauseBodyIn(g, graph, *body, cases.empty() ? std::string_view() : form.emptyBody, context, exits));
    if (!cases.empty()) {
      --g.indent;
      if (!keywords) g.line("}");
    }
  }
  // A kotlin chain standing last in a lambda is its value, which an if
  // without else cannot give.
  if (!defaultClause && !cases.empty() && form.closingElse) {
    g.line("else {");
    g.line("}");
  }
  if (!bare && !unblocked) {
    --g.indent;
    g.line("}");
  }
  if (early && form.exit == Exit::loop) {
    g.line("break");
    --g.indent;
  } else if (early && (form.exit == Exit::namedBlock || form.exit == Exit::lambdaReturn)) {
    --g.indent;
    if (form.exit == Exit::lambdaReturn) g.line("}");
  } else if (early && jumps && exits > 0) {
    // Go refuses a label no jump uses; C before C23 a label on a
    // declaration (the label then labels an empty statement).
    g.line(exitLabel + ":" + std::string(form.jumpEnd));
  }
  return Error();
}

}  // namespace qm
