/*
 * Turns the tokens of one statement into a flat list of semantic events, choosing the route by the
 * action of the statement's canonical event. AnalyzeSemanticStatementTokens is the entry: it keeps
 * the significant tokens, cuts them into target, condition, binding or value, and hands the
 * expression pieces to AnalyzeSemanticTokens. Lists built apart are joined by renumbering the
 * second, so that an event's ID stays its index, children stand before parents and the root comes
 * last. The code leans on this order throughout by taking back().ID as the root of what was just
 * built. An empty list means the statement has nothing to tell, while a malformed loop or function
 * header comes back as an error.
 */
#include "matrixir/statement_events.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "lang/language.h"
#include "matrixir/classify.h"
#include "matrixir/semantic_parser.h"
#include "matrixir/text.h"
#include "matrixir/token_structure.h"
#include "matrixir/token_helpers.h"
#include "support/format.h"

namespace qm::matrixir {
namespace {

using Events = std::vector<CanonicalSemanticEvent>;

using tokens::IsDelim;

// Both IDs are positions in the list the owner will stand in, so a role made before its owner's ID
// is known has to be patched later, as emitStructuredClosure does. The ordinal counts from 0 among
// roles of the same name.
CanonicalRoleFact Role(std::string role, int64_t owner, int64_t child, int64_t ordinal) {
  CanonicalRoleFact r;
  r.OwnerNodeID = owner;
  r.ChildNodeID = child;
  r.Ordinal = ordinal;
  r.Role = std::move(role);
  return r;
}

// The caller passes the current list size as `id` and pushes the event next, which keeps ID and
// index equal.
CanonicalSemanticEvent IdentifierEvent(int64_t id, const Lexeme& t) {
  CanonicalSemanticEvent e;
  e.ID = id;
  e.StructureKind = "identifier";
  e.Text = t.Text;
  e.SourceOffset = t.Start;
  e.Fields["name"] = t.Text;
  return e;
}

void Append(Events& into, Events more) {
  // The shift has to come before the first push, while into.size() is still the offset: behind
  // three events, IDs 0 and 1 become 3 and 4.
  ShiftSemanticEvents(more, static_cast<int64_t>(into.size()));
  for (auto& e : more) into.push_back(std::move(e));
}

// The operators that split an assignment. R alone assigns rightwards, so
// "->" and "->>" split only R statements (elsewhere they are member access
// or a return-type arrow). ":=" splits too (Go, Pascal-style declarations).
bool IsBindingOperator(std::string_view language, const Lexeme& t) {
  // The class test keeps a token of another class with the same text from splitting the statement.
  if (t.Class != TokenOperator) return false;
  if (t.Text == "=" || t.Text == "<-" || t.Text == "<<-" || t.Text == ":=") return true;
  return IsLanguage(language, LanguageId::R) && (t.Text == "->" || t.Text == "->>");
}

// The first binding operator outside brackets, or -1. With `before_paren`,
// only one standing before the first "(" counts (the name binding of a
// function value, not a default value or an expression body).
int FindBindingOperator(std::string_view language, const std::vector<Lexeme>& tokens, bool before_paren) {
  int depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Lexeme& t = tokens[i];
    if (t.Class == TokenDelimiter) {
      // `f = function(x = 1)` meets its first "=" before the bracket and splits there, while `def
      // f(x=1)` stops here and gives -1.
      if (t.Text == "(" && before_paren) return -1;
      if (t.Text == "(" || t.Text == "[" || t.Text == "{") {
        // All three bracket kinds share one counter, so the "=" of a named argument in `y = g(a =
        // 1)` stands at depth 1. A closer without an opener is ignored and cannot push the depth
        // below 0.
        ++depth;
      } else if ((t.Text == ")" || t.Text == "]" || t.Text == "}") && depth > 0) {
        --depth;
      }
      continue;
    }
    if (depth == 0 && IsBindingOperator(language, t)) return static_cast<int>(i);
  }
  return -1;
}

// Splits the statement at index `at`, which must be a valid position of a binding operator, and
// joins the events of both sides. With `closure` the value side is read as a function header
// instead of an expression.
Result<Events> JoinAt(std::string_view language, const std::vector<Lexeme>& T, int at, bool closure) {
  std::vector<Lexeme> before(T.begin(), T.begin() + at);
  std::vector<Lexeme> after(T.begin() + at + 1, T.end());
  const std::string& op = T[static_cast<std::size_t>(at)].Text;
  bool rightward = op == "->" || op == "->>";
  // R's `5 -> x` writes the value first; after the swap `before` holds x and `after` holds 5, so
  // the rest needs no second case. `op` refers into T and is not touched by the swap.
  if (rightward) std::swap(before, after);
  // The target is analysed first, so when both sides are malformed the target's error is the one
  // returned.
  QM_TRY_ASSIGN(Events left, analyzeAssignmentTarget(language, before));
  Result<Events> right = closure ? emitStructuredClosure(language, after) : AnalyzeSemanticTokens(language, after);
  if (!right.ok()) return right.error();
  return joinAssignmentFacts(std::move(left), std::move(right).value(), op);
}

// Builds the events of the condition and puts an "if" or "while" event behind them that points to
// the condition's root. A plain else has no condition and gives an empty list.
Result<Events> ConditionEvents(std::string_view language, const CanonicalSemanticEvent& event,
                               const std::vector<Lexeme>& T) {
  const std::string& action = event.Action;
  if (action == "else") {
    // The event's branch_kind field decides whether an else carries a condition; the tokens are
    // not consulted for that.
    auto kind = event.Fields.find("branch_kind");
    if (kind == event.Fields.end() || LowerText(kind->second) != "else-if") return Events{};
  }
  // Skips the leading keyword, or two of them for "else if". `else if (x) {` leaves `( x ) {`,
  // then the trailing brace goes, then the outer brackets, and `x` is parsed.
  std::size_t start = 1;
  if (action == "else" && T.size() > 1 && T[1].Text == "if") start = 2;
  std::vector<Lexeme> cond;
  for (std::size_t i = start; i < T.size(); ++i) cond.push_back(T[i]);
  while (!cond.empty() && (cond.back().Text == "{" || cond.back().Text == ":")) cond.pop_back();
  // The condition's own brackets, only where the first one closes at the
  // end: in "(a) and (b)" the first closes after a.
  auto wrapped = [&] {
    if (cond.size() < 2 || cond.front().Text != "(" || cond.back().Text != ")") return false;
    int depth = 0;
    for (std::size_t i = 0; i < cond.size(); ++i) {
      if (cond[i].Class != TokenDelimiter) continue;
      if (cond[i].Text == "(" || cond[i].Text == "[" || cond[i].Text == "{") ++depth;
      // The first return to depth 0 decides. In `( a ) and ( b )` that happens at index 2 of 7
      // tokens, so the brackets stay; in `( a )` it is the last token and they can go.
      if ((cond[i].Text == ")" || cond[i].Text == "]" || cond[i].Text == "}") && --depth == 0) {
        return i + 1 == cond.size();
      }
    }
    return false;
  };
  // One pair is removed at most; further pairs are left to the expression parser.
  if (wrapped()) {
    cond.erase(cond.begin());
    cond.pop_back();
  }
  if (cond.empty()) return Events{};
  QM_TRY_ASSIGN(Events events, AnalyzeSemanticTokens(language, cond));
  CanonicalSemanticEvent holder;
  holder.ID = static_cast<int64_t>(events.size());
  holder.Action = action;
  if (action == "while") {
    holder.StructureKind = "while";
    holder.FactFamily = "ITERATION";
  } else {
    holder.StructureKind = "if";
  }
  // Copying the fields keeps branch_kind on the new event. An else-if also has the structure kind
  // "if", so its action and this field tell it from a plain if.
  holder.Fields = event.Fields;
  holder.SourceOffset = 0;
  // Must run before the push below: until then back() is the root of the condition, afterwards it
  // would be the holder itself.
  holder.Roles.push_back(Role("condition", holder.ID, events.back().ID, 0));
  events.push_back(std::move(holder));
  return events;
}

// Appends the events of a loop's binding pattern to `events` and returns the ID of its root. Each
// comma-separated part is handled by a recursive call. `a, (b, c)` gives a as 0, b as 1, c as 2,
// the inner pattern as 3 and the outer one, with children 0 and 3, as 4.
Result<int64_t> PythonBindingAt(Events& events, const std::vector<Lexeme>& tokens, int nesting) {
  if (tokens.empty()) return Error::New("MISSING_STRUCTURED_PARSER_DATA: Python loop binding");
  // Each nested pattern costs one recursive call, so the expression parser's limit is applied here
  // too and keeps the recursion bounded.
  if (nesting > kMaxSemanticNesting) return Errorf("expression nesting exceeds %d levels", kMaxSemanticNesting);
  auto opens = [](const Lexeme& t) { return IsDelim(t, "(") || IsDelim(t, "["); };
  auto closes = [](const Lexeme& t) { return IsDelim(t, ")") || IsDelim(t, "]"); };
  std::size_t first = 0;
  std::size_t last = tokens.size();  // exclusive
  bool wrapped = (IsDelim(tokens.front(), "(") && IsDelim(tokens.back(), ")")) ||
                 (IsDelim(tokens.front(), "[") && IsDelim(tokens.back(), "]"));
  if (wrapped && tokens.size() >= 2) {
    int depth = 0;
    // The last token is left out of the walk, so reaching depth 0 here means the first bracket
    // closes early. In `(a, b), (c, d)` that happens at index 4, and the outer tokens are then not
    // a pair to strip.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
      if (opens(tokens[i])) ++depth;
      if (closes(tokens[i])) --depth;
      if (depth <= 0) {
        wrapped = false;
        break;
      }
    }
    if (wrapped) {
      first = 1;
      last = tokens.size() - 1;
    }
  }
  std::vector<std::vector<Lexeme>> parts(1);
  int depth = 0;
  for (std::size_t i = first; i < last; ++i) {
    const Lexeme& t = tokens[i];
    if (opens(t)) ++depth;
    if (closes(t)) --depth;
    // Only commas outside brackets separate parts; a nested pattern stays whole and is split one
    // level further down.
    if (depth == 0 && IsDelim(t, ",")) {
      parts.emplace_back();
      continue;
    }
    parts.back().push_back(t);
  }
  if (parts.size() == 1) {
    for (const Lexeme& t : parts[0]) {
      // A single name needs no pattern event. Tokens before it are passed over, so `*rest` binds
      // rest.
      if (t.Class == TokenIdentifier) {
        int64_t id = static_cast<int64_t>(events.size());
        events.push_back(IdentifierEvent(id, t));
        return id;
      }
    }
    return Error::New("MISSING_STRUCTURED_PARSER_DATA: Python loop binding leaf");
  }
  std::vector<int64_t> children;
  for (const auto& part : parts) {
    if (part.empty()) return Error::New("MISSING_STRUCTURED_PARSER_DATA: empty Python loop binding");
    QM_TRY_ASSIGN(int64_t child, PythonBindingAt(events, part, nesting + 1));
    children.push_back(child);
  }
  CanonicalSemanticEvent pattern;
  // The ID is taken only after the recursive calls have appended the children, which keeps
  // children before their parent.
  pattern.ID = static_cast<int64_t>(events.size());
  pattern.StructureKind = "binding";
  pattern.Fields["binding_count"] = std::to_string(parts.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    pattern.Roles.push_back(Role("binding", pattern.ID, children[i], static_cast<int64_t>(i)));
  }
  events.push_back(std::move(pattern));
  // Read from the list because `pattern` has been moved from.
  return events.back().ID;
}

// An update of a target in place: "x += e" (also "%=", "//=", "**=" that
// the tokenizer writes as an operator and a glued "="), "x++", "++x", "x--".
// Gives the target's tokens, the operator applied and its right operand.
struct UpdateShape {
  // The tokens before the update operator, or after it in the prefix form.
  std::vector<Lexeme> target;
  // Just the operation, without the "=": "+" for both "+=" and "++". Its position is that of the
  // written operator.
  Lexeme op;
  // The right-hand tokens, or a made-up number 1 for "++" and "--".
  std::vector<Lexeme> operand;
  std::string written;  // the update operator as written ("+=", "++")
  // The other members describe an update only when this is true.
  bool ok = false;
};

// Tries a step operator in front, then one at the end, then scans for the first compound operator
// outside brackets. Returns a shape with `ok` false when none fits.
UpdateShape FindUpdate(const std::vector<Lexeme>& T) {
  UpdateShape u;
  std::vector<Lexeme> t = T;
  while (!t.empty() && IsDelim(t.back(), ";")) t.pop_back();
  if (t.size() < 2) return u;
  // Rewrites a step as an operation with 1: `i++` becomes target i, operator "+", operand 1. The
  // made-up 1 is a copy of the operator token, so it keeps a source position inside the statement.
  auto step = [&](const Lexeme& at, const std::string& text, std::vector<Lexeme> target) {
    u.target = std::move(target);
    u.op = at;
    u.op.Class = TokenOperator;
    u.op.Text = text.substr(0, 1);
    Lexeme one = at;
    one.Class = TokenNumber;
    one.Text = "1";
    u.operand = {one};
    u.written = text;
    u.ok = !u.target.empty();
  };
  if (t.front().Class == TokenOperator && (t.front().Text == "++" || t.front().Text == "--")) {
    step(t.front(), t.front().Text, std::vector<Lexeme>(t.begin() + 1, t.end()));
    return u;
  }
  if (t.back().Class == TokenOperator && (t.back().Text == "++" || t.back().Text == "--")) {
    step(t.back(), t.back().Text, std::vector<Lexeme>(t.begin(), t.end() - 1));
    return u;
  }
  int depth = 0;
  // Starting at 1 and stopping before the last token leaves at least one token on each side of the
  // operator.
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    const Lexeme& x = t[i];
    // The depth lets `a[i] += 1` match after its brackets close, while an update inside brackets,
    // as in `f(x += 1)`, is not taken for the statement's own.
    if (IsDelim(x, "(") || IsDelim(x, "[") || IsDelim(x, "{")) ++depth;
    if ((IsDelim(x, ")") || IsDelim(x, "]") || IsDelim(x, "}")) && depth > 0) --depth;
    if (depth != 0 || x.Class != TokenOperator) continue;
    std::string op;
    std::size_t rhs = i + 1;
    static constexpr std::string_view kUpdates[] = {"+=", "-=", "*=", "/=", "&=", "|=", "^=", "<<=", ">>="};
    for (std::string_view w : kUpdates) {
      if (x.Text == w) op = std::string(w.substr(0, w.size() - 1));
    }
    // `x %= 3` arrives as "%" and "=" with touching offsets, and the operand then starts two
    // tokens further on. With a space between them, as in `x % = 3`, it is no update.
    if (op.empty() && t[i + 1].Class == TokenOperator && t[i + 1].Text == "=" && x.End == t[i + 1].Start &&
        (x.Text == "%" || x.Text == "//" || x.Text == "**")) {
      op = x.Text;
      rhs = i + 2;
    }
    if (op.empty()) continue;
    // Reached by input such as `x %=`: three tokens, the operator at 1, so the operand would start
    // at 3, past the end. `ok` is still false here.
    if (rhs >= t.size()) return u;
    u.target.assign(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(i));
    u.op = x;
    u.op.Text = op;
    u.operand.assign(t.begin() + static_cast<std::ptrdiff_t>(rhs), t.end());
    u.written = op + "=";
    u.ok = true;
    return u;
  }
  return u;
}

// The events of an update as the assignment it stands for: target, then
// target op (operand), the "assign" event holding both; its field
// "update_operator" keeps the operator as written.
Result<Events> UpdateEvents(std::string_view language, const UpdateShape& u) {
  QM_TRY_ASSIGN(Events left, analyzeAssignmentTarget(language, u.target));
  // The operand alone first, so that its own failure is the one told.
  if (!u.operand.empty()) {
    // The events made here are dropped; only an error is used. Otherwise a bad operand would be
    // reported from within the longer expression built below.
    auto operand = AnalyzeSemanticTokens(language, u.operand);
    if (!operand.ok()) return operand.error();
  }
  // The target is written again as the left operand, so it appears twice in the result: once as
  // what is assigned and once as what is read.
  std::vector<Lexeme> value = u.target;
  value.push_back(u.op);
  // The brackets keep the operand in one piece: `x *= a + b` has to become `x * (a + b)`, since `x
  // * a + b` would group as `(x * a) + b`. They reuse the operator's position.
  Lexeme open = u.op;
  open.Class = TokenDelimiter;
  open.Text = "(";
  Lexeme close = open;
  close.Text = ")";
  value.push_back(open);
  value.insert(value.end(), u.operand.begin(), u.operand.end());
  value.push_back(close);
  QM_TRY_ASSIGN(Events right, AnalyzeSemanticTokens(language, value));
  Events events = joinAssignmentFacts(std::move(left), std::move(right), "=");
  // joinAssignmentFacts pushes the assign event last, so back() is that event.
  events.back().Fields["update_operator"] = u.written;
  return events;
}

}  // namespace

// Tells whether a word is a declaration modifier in the given language, ignoring case. Callers use
// it to pass over such words when they look for a declared name, so a word missing from a
// language's list can itself be taken for the name.
bool isBindingModifier(std::string_view source, std::string_view text) {
  // The longest listed word, "private", has seven letters, so longer text is turned away before it
  // is lower-cased. A longer modifier would need this limit raised.
  if (text.empty() || text.size() > 7) return false;
  const std::string lower = LowerText(text);
  auto in = [&](std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), lower) != words.end();
  };
  const std::optional<LanguageId> language = LanguageNamed(source);
  // An unknown language gets the union of the lists below.
  if (!language) {
    return in({"ref", "val", "var", "let", "mut", "auto", "const", "final", "inout", "public", "static", "private"});
  }
  switch (*language) {
    // No word counts as a modifier in these two, so a variable called `val` or `final` keeps its
    // name.
    case LanguageId::R:
    case LanguageId::Python:
      return false;
    case LanguageId::Julia:
      return in({"const", "let"});
    case LanguageId::C:
      return in({"auto", "const", "static"});
    case LanguageId::Cpp:
      return in({"auto", "const", "static", "public", "private", "final"});
    case LanguageId::Java:
      return in({"var", "const", "final", "static", "public", "private"});
    case LanguageId::CSharp:
      return in({"var", "ref", "const", "static", "public", "private"});
    case LanguageId::Go:
    case LanguageId::Zig:
      return in({"var", "const"});
    case LanguageId::Rust:
      return in({"let", "mut", "ref", "const", "static"});
    case LanguageId::Kotlin:
      return in({"val", "var", "const", "final", "public", "private"});
    case LanguageId::Swift:
      return in({"let", "var", "inout", "final", "static", "public", "private"});
    case LanguageId::Nim:
      return in({"let", "var", "const"});
    default:
      return in({"ref", "val", "var", "let", "mut", "auto", "const", "final", "inout", "public", "static", "private"});
  }
}

// Dispatches on the action. The branches for conditions, loops and return take the first
// significant token to be the keyword and skip it. An action without a branch gives an empty list,
// not an error.
Result<std::vector<CanonicalSemanticEvent>> AnalyzeSemanticStatementTokens(std::string_view language,
                                                                           const CanonicalSemanticEvent& event,
                                                                           const std::vector<Lexeme>& tokens) {
  std::vector<Lexeme> T = significant(tokens);
  const std::string& action = event.Action;
  if (action == "if" || action == "else" || action == "while") return ConditionEvents(language, event, T);
  if (action == "for") return emitStructuredIteration(language, T);
  if (action == "assign") {
    int at = FindBindingOperator(language, T, false);
    // For `x %= 3` the search finds the "=" at index 2, but an operator touches it on the left, so
    // this is an update and not an assignment to `x %`. In `x = -1` the minus comes after the "=",
    // and the normal split applies.
    const bool glued = at > 0 && T[static_cast<std::size_t>(at) - 1].Class == TokenOperator &&
                       T[static_cast<std::size_t>(at) - 1].End == T[static_cast<std::size_t>(at)].Start;
    // "+=" is one token and no binding operator, so `x += 1` gives -1 and comes here too. An
    // assignment that fits neither shape yields no events.
    if (at < 0 || glued) {
      UpdateShape update = FindUpdate(T);
      if (update.ok) return UpdateEvents(language, update);
      return Events{};
    }
    return JoinAt(language, T, at, false);
  }
  if (action == "return") {
    // A bare return has no value to point to and gives no events.
    if (T.size() < 2) return Events{};
    std::vector<Lexeme> value(T.begin() + 1, T.end());
    QM_TRY_ASSIGN(Events events, AnalyzeSemanticTokens(language, value));
    CanonicalSemanticEvent ret;
    ret.ID = static_cast<int64_t>(events.size());
    ret.Action = "return";
    ret.StructureKind = "return";
    ret.Roles.push_back(Role("value", ret.ID, events.back().ID, 0));
    events.push_back(std::move(ret));
    return events;
  }
  if (action == "function") {
    // Searching only before the first "(" separates a function value bound to a name, `f <-
    // function(x) x`, from a declaration such as `def f(x=1)`, whose "=" belongs to a parameter.
    int at = FindBindingOperator(language, T, true);
    if (at < 0) return emitStructuredClosure(language, T);
    return JoinAt(language, T, at, true);
  }
  if (action == "expression" || action == "print") {
    // The function header is read by emitStructuredClosure here as well, since a statement led by
    // "func" is a function and not a call.
    if (!T.empty() && T.front().Text == "func") return emitStructuredClosure(language, T);
    return AnalyzeSemanticTokens(language, T);
  }
  return Events{};
}

// Reduces a declaration to the one name it declares and leaves other targets to the expression
// parser. Member and element targets are tested first, then an annotated name, then a type or
// modifier before a name; a plain `x` falls through to the parser.
Result<std::vector<CanonicalSemanticEvent>> analyzeAssignmentTarget(std::string_view language,
                                                                    const std::vector<Lexeme>& tokens) {
  // A declaration that begins with its type or modifier may write array
  // brackets beside the name (int xs[] = ..., int[] xs = ..., var xs [3]int
  // = ...): its target is the declared name, not an element.
  const bool declared_array = !tokens.empty() && tokens.front().Class == TokenIdentifier &&
                              (isTypeWord(language, tokens.front().Text) || isBindingModifier(language, tokens.front().Text));
  for (const Lexeme& t : tokens) {
    // `obj.x`, `df$a` and `xs[0]` name a part of something, so the whole access has to be kept
    // instead of a single identifier.
    if (t.Text == "." || t.Text == "$" || (t.Text == "[" && !declared_array)) {
      return AnalyzeSemanticTokens(language, tokens);
    }
  }
  if (const int annotated = annotatedName(language, tokens, tokens.size()); annotated >= 0) {
    return Events{IdentifierEvent(0, tokens[static_cast<std::size_t>(annotated)])};
  }
  // Two names in a row are no expression: a type written as a name (long
  // total, String s, unsigned int n) stands before the declared name.
  bool declaration = tokens.size() >= 2 && tokens[0].Class == TokenIdentifier && tokens[1].Class == TokenIdentifier;
  const Lexeme* candidate = nullptr;
  int brackets = 0;
  for (const Lexeme& t : tokens) {
    // Names inside square brackets are sizes and not the declared name: in `int xs[N]` the N is
    // passed over and xs stays the candidate.
    if (t.Class == TokenDelimiter && t.Text == "[") ++brackets;
    if (t.Class == TokenDelimiter && t.Text == "]" && brackets > 0) --brackets;
    if (t.Class != TokenIdentifier || brackets > 0) continue;
    if (isTypeWord(language, t.Text) || isBindingModifier(language, t.Text)) {
      declaration = true;
    } else {
      // The last suitable name wins, so in `String s` the s replaces String even when String is
      // not known as a type word.
      candidate = &t;
    }
  }
  // Both parts are needed: a lone `x` has a candidate but no sign of a declaration, and a lone
  // type word has no candidate.
  if (!declaration || candidate == nullptr) return AnalyzeSemanticTokens(language, tokens);
  return Events{IdentifierEvent(0, *candidate)};
}

// Puts the target's events first, the value's after them and an "assign" event at the end. For `x
// = 1` that is x as 0, the number as 1 and the assignment as 2, with target 0 and value 1. Both
// lists must hold at least one event, because the root of each is read with back().
std::vector<CanonicalSemanticEvent> joinAssignmentFacts(std::vector<CanonicalSemanticEvent> left,
                                                        std::vector<CanonicalSemanticEvent> right,
                                                        std::string_view op) {
  std::string target;
  // Searches from the root backwards for the nearest identifier with a non-empty name; that name
  // may then be given to a function value on the right.
  for (auto it = left.rbegin(); it != left.rend(); ++it) {
    if (it->StructureKind != "identifier") continue;
    auto name = it->Fields.find("name");
    std::string text = name != it->Fields.end() && !name->second.empty() ? name->second : it->Text;
    if (!text.empty()) {
      target = text;
      break;
    }
  }
  if (!target.empty()) {
    for (auto it = right.rbegin(); it != right.rend(); ++it) {
      std::string kind = LowerText(it->StructureKind);
      if (kind == "function" || kind == "closure" || kind == "lambda") {
        // `f = lambda x: x` gives the function the name f, but a name it already has is kept. The
        // search ends at the last function event, so functions nested before it get no name from
        // this assignment.
        if (it->Fields.find("name") == it->Fields.end()) it->Fields["name"] = target;
        break;
      }
    }
  }
  // Read before `left` is moved away; its IDs do not change, because only the right side is
  // renumbered.
  int64_t target_id = left.back().ID;
  Events events = std::move(left);
  Append(events, std::move(right));
  int64_t value_id = events.back().ID;
  CanonicalSemanticEvent assign;
  assign.ID = static_cast<int64_t>(events.size());
  assign.Action = "assign";
  assign.StructureKind = "assign";
  assign.Text = std::string(op);
  assign.Roles.push_back(Role("target", assign.ID, target_id, 0));
  assign.Roles.push_back(Role("value", assign.ID, value_id, 0));
  events.push_back(std::move(assign));
  return events;
}

// Reads a loop header as keyword, binding, marker, iterable. The marker is "in", or "range" when
// there is no "in". The events come out as binding, iterable and then the loop event that points
// to both.
Result<std::vector<CanonicalSemanticEvent>> emitStructuredIteration(std::string_view language,
                                                                    const std::vector<Lexeme>& tokens) {
  std::vector<Lexeme> T = significant(tokens);
  int in = -1;
  int range = -1;
  for (std::size_t i = 0; i < T.size(); ++i) {
    if (T[i].Text == "in") in = static_cast<int>(i);
    if (T[i].Text == "range") range = static_cast<int>(i);
  }
  int marker = in >= 0 ? in : range;
  // At least one token, the loop keyword, must stand before the marker. A header with neither
  // word, such as `for (i = 0; i < n; i++)`, ends here with an error.
  if (marker <= 0) return Error::New("MISSING_STRUCTURED_PARSER_DATA: iteration iterable");
  std::vector<Lexeme> binding(T.begin() + 1, T.begin() + marker);
  Events events;
  std::vector<int64_t> bindings;
  if (IsLanguage(language, LanguageId::Python)) {
    if (!binding.empty() && IsDelim(binding.front(), "(")) binding.erase(binding.begin());
    QM_TRY_ASSIGN(int64_t root, emitPythonBindingTokens(events, binding));
    bindings.push_back(root);
  } else {
    for (const Lexeme& t : binding) {
      // What is left after dropping punctuation, modifiers and types are the bound names: `for i,
      // v := range xs` gives i and v, and `foreach (var x in xs)` gives x.
      if (t.Class != TokenIdentifier || isBindingModifier(language, t.Text) || isTypeWord(language, t.Text)) continue;
      int64_t id = static_cast<int64_t>(events.size());
      events.push_back(IdentifierEvent(id, t));
      bindings.push_back(id);
    }
  }
  // Stays -1 when the header binds no name, as in `for range xs`; the loop event then has an
  // iterable role but no binding role.
  int64_t binding_root = -1;
  if (bindings.size() == 1) {
    binding_root = bindings[0];
  } else if (bindings.size() > 1) {
    CanonicalSemanticEvent pattern;
    pattern.ID = static_cast<int64_t>(events.size());
    pattern.StructureKind = "binding";
    pattern.Fields["binding_count"] = std::to_string(bindings.size());
    for (std::size_t i = 0; i < bindings.size(); ++i) {
      pattern.Roles.push_back(Role("binding", pattern.ID, bindings[i], static_cast<int64_t>(i)));
    }
    events.push_back(std::move(pattern));
    binding_root = events.back().ID;
  }
  std::size_t from = static_cast<std::size_t>(range >= 0 ? range : marker) + 1;
  std::vector<Lexeme> iterable(T.begin() + static_cast<std::ptrdiff_t>(std::min(from, T.size())), T.end());
  while (!iterable.empty() && (iterable.back().Text == "{" || iterable.back().Text == ":")) iterable.pop_back();
  // The ")" closing a header written in parentheses (foreach (var x in xs),
  // for (x in xs)) is no part of the iterable.
  int open = 0;
  for (const Lexeme& t : iterable) {
    if (t.Class != TokenDelimiter) continue;
    if (t.Text == "(" || t.Text == "[" || t.Text == "{") ++open;
    if (t.Text == ")" || t.Text == "]" || t.Text == "}") --open;
  }
  // A negative balance means one closer too many: `xs )` ends at -1 and loses its bracket, while
  // `f ( x )` ends at 0 and keeps it.
  if (open < 0 && !iterable.empty() && IsDelim(iterable.back(), ")")) iterable.pop_back();
  QM_TRY_ASSIGN(Events iterable_events, AnalyzeSemanticTokens(language, iterable));
  Append(events, std::move(iterable_events));
  // After Append the last event is the iterable's root under its new number; the number it had in
  // its own list would point into the binding.
  int64_t iterable_root = events.back().ID;
  CanonicalSemanticEvent loop;
  loop.ID = static_cast<int64_t>(events.size());
  loop.Action = "for";
  loop.StructureKind = "iteration";
  loop.FactFamily = "ITERATION";
  if (binding_root >= 0) loop.Roles.push_back(Role("binding", loop.ID, binding_root, 0));
  loop.Roles.push_back(Role("iterable", loop.ID, iterable_root, 0));
  events.push_back(std::move(loop));
  return events;
}

// Starts the recursion at nesting 0. Events go straight into the caller's list, so after an error
// it may already hold part of the pattern.
Result<int64_t> emitPythonBindingTokens(std::vector<CanonicalSemanticEvent>& events,
                                        const std::vector<Lexeme>& tokens) {
  return PythonBindingAt(events, tokens, 0);
}

// Reads a function's header: the first bracketed list gives the parameters, and the token before
// it may give the name. Tokens after the closing bracket are not looked at, so the body adds no
// events. The closure event comes last, behind all parameters and their defaults.
Result<std::vector<CanonicalSemanticEvent>> emitStructuredClosure(std::string_view language,
                                                                  const std::vector<Lexeme>& tokens) {
  int open = -1;
  int close = -1;
  for (std::size_t i = 0, depth = 0; i < tokens.size() && close < 0; ++i) {
    if (tokens[i].Text == "(") {
      if (open < 0) open = static_cast<int>(i);
      ++depth;
    } else if (tokens[i].Text == ")" && depth > 0 && --depth == 0) {
      close = static_cast<int>(i);
    }
  }
  if (open < 0 || close < 0 || close < open) {
    return Error::New("MISSING_STRUCTURED_PARSER_DATA: closure parameters");
  }
  Events events;
  std::vector<CanonicalRoleFact> roles;
  // One parameter per top-level piece of the list (brackets and a type's
  // <...> hold no separator). Its name stands before an annotation's ":"
  // or "::" (x: Int, _ xs: [Int], mut b: i32, x::Int), first in Go (xs
  // []int) and last after a type elsewhere (int a, List<Integer> xs,
  // const char *s); a default value (x=1) follows it. A lone type word
  // (void) and Swift's "_" label are no parameters.
  const bool nameFirst = IsLanguage(language, LanguageId::Go);
  // Starts with one empty piece, so an empty list `()` leaves a piece without a name, which is
  // skipped below.
  std::vector<std::vector<Lexeme>> pieces(1);
  for (int i = open + 1, depth = 0; i < close; ++i) {
    const Lexeme& t = tokens[static_cast<std::size_t>(i)];
    if (t.Class == TokenNewline || t.Class == TokenComment) continue;
    // Counting "<" keeps the comma of `Map<K, V> m` inside one piece.
    if (t.Text == "(" || t.Text == "[" || t.Text == "{" || t.Text == "<") ++depth;
    if ((t.Text == ")" || t.Text == "]" || t.Text == "}" || t.Text == ">") && depth > 0) --depth;
    if (depth == 0 && (t.Text == "," || t.Text == ";")) {
      pieces.emplace_back();
      continue;
    }
    pieces.back().push_back(t);
  }
  for (const std::vector<Lexeme>& piece : pieces) {
    // Marks where the name part ends: at the first ":", "::" or "=", or at the end of the piece.
    std::size_t end = piece.size();
    for (std::size_t k = 0; k < piece.size(); ++k) {
      if (piece[k].Text == ":" || piece[k].Text == "::" || piece[k].Text == "=") {
        end = k;
        break;
      }
    }
    const bool annotated = end < piece.size() && piece[end].Text != "=";
    const Lexeme* name = nullptr;
    for (std::size_t k = 0; k < end; ++k) {
      const Lexeme& t = piece[k];
      if (t.Class != TokenIdentifier || t.Text == "_" || isBindingModifier(language, t.Text)) continue;
      // Drops the `void` of `f(void)`, yet keeps a type word used as a name when an annotation
      // follows it.
      if (!annotated && end == 1 && isTypeWord(language, t.Text)) continue;
      name = &t;
      // Go writes the name first, so the search stops there. Elsewhere it runs on and the last
      // identifier wins: `const char *s` ends with s.
      if (nameFirst) break;
    }
    if (name == nullptr) continue;
    // A default value (x=1, x: Int = 1, int x = 1) is the parameter's
    // "default": a call that leaves the argument out takes it. Its events
    // come before the parameter's, as every child's do.
    int64_t default_id = -1;
    // Searched apart from `end`, because in `x: Int = 1` the name part already ends at the ":" and
    // the "=" comes later. An "=" inside brackets does not count.
    std::size_t equals = piece.size();
    for (std::size_t k = 0, depth = 0; k < piece.size() && equals == piece.size(); ++k) {
      const Lexeme& t = piece[k];
      if (t.Text == "(" || t.Text == "[" || t.Text == "{" || t.Text == "<") ++depth;
      if ((t.Text == ")" || t.Text == "]" || t.Text == "}" || t.Text == ">") && depth > 0) --depth;
      if (depth == 0 && t.Class == TokenOperator && t.Text == "=") equals = k;
    }
    if (equals < piece.size()) {
      const std::vector<Lexeme> value(piece.begin() + static_cast<std::ptrdiff_t>(equals) + 1, piece.end());
      if (value.empty()) return Errorf("the parameter %q has an empty default value", name->Text);
      QM_TRY_ASSIGN(Events made, AnalyzeSemanticTokens(language, value));
      if (made.empty()) return Errorf("the default value of the parameter %q has no events", name->Text);
      Append(events, std::move(made));
      // The default's root is the last event just appended. For `(x = 1)` the number is 0, the
      // parameter 1 and the closure 2.
      default_id = static_cast<int64_t>(events.size()) - 1;
    }
    const int64_t id = static_cast<int64_t>(events.size());
    events.push_back(IdentifierEvent(id, *name));
    if (default_id >= 0) {
      // Only a parameter with a default changes its kind; the others stay "identifier".
      events.back().StructureKind = "parameter";
      events.back().Roles.push_back(Role("default", id, default_id, 0));
    }
    // The owner is -1 until the closure's ID is known, which depends on how many events the
    // remaining parameters add. Ordinals count accepted parameters, so skipped pieces leave no
    // gap.
    roles.push_back(Role("parameter", -1, id, static_cast<int64_t>(roles.size())));
  }
  CanonicalSemanticEvent closure;
  closure.ID = static_cast<int64_t>(events.size());
  closure.Action = "function";
  closure.StructureKind = "closure";
  closure.FactFamily = "CLOSURE_FUNCTION_VALUE";
  // The header names the function with the identifier just before its
  // parameter list (def f(, fn f(, func f(, int f(, fun f(, proc f():
  // not a type, a binding modifier or a function word such as "function"
  // in R's function(x).
  for (int i = open - 1; i >= 0; --i) {
    const Lexeme& t = tokens[static_cast<std::size_t>(i)];
    if (t.Class == TokenNewline || t.Class == TokenComment) continue;
    // Only the nearest significant token before the list is examined. For R's `function(x)` no
    // name is set, which lets joinAssignmentFacts supply the name of the assigned variable.
    if (t.Class == TokenIdentifier && !isTypeWord(language, t.Text) && !isFunctionWord(language, t) &&
        !isBindingModifier(language, t.Text)) {
      closure.Fields["name"] = t.Text;
    }
    break;
  }
  // Replaces the -1 put in above; every role has to be patched before the list is moved into the
  // closure.
  for (auto& r : roles) r.OwnerNodeID = closure.ID;
  closure.Roles = std::move(roles);
  events.push_back(std::move(closure));
  return events;
}

}  // namespace qm::matrixir
