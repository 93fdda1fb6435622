#include "matrixir/semantic_parser.h"

#include <string>
#include <utility>

#include "lang/language.h"
#include "matrixir/classify.h"
#include "matrixir/format_forms.h"
#include "matrixir/print_plan.h"
#include "matrixir/statement_shapes.h"
#include "matrixir/text.h"
#include "matrixir/token_helpers.h"
#include "matrixir/token_structure.h"
#include "support/format.h"

namespace qm::matrixir {
namespace {

using Events = std::vector<CanonicalSemanticEvent>;

using tokens::IsDelim;
using tokens::IsOp;

// An operand missing after the last token is a failure. Inside an open
// bracket (or a conditional waiting for its ":") the construct's own message
// is reported instead, as an unclosed bracket always is.
constexpr std::string_view kMissingOperand = "expected expression at end of input";

Error Unclosed(const Error& error, std::string_view message) {
  return error.Text() == kMissingOperand ? Error::New(std::string(message)) : error;
}

// Swift's and Nim's half-open range 0..<n reaches the parser as the number
// "0.." (the tokenizer reads ".." into numbers), the operator "<" and the
// bound. Written without blanks it is one range literal, as 0..10 is, not
// a comparison.
std::vector<Lexeme> JoinHalfOpenRanges(std::vector<Lexeme> tokens) {
  std::vector<Lexeme> out;
  out.reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    Lexeme t = std::move(tokens[i]);
    if (t.Class == TokenNumber && HasSuffix(t.Text, "..") && i + 2 < tokens.size()) {
      const Lexeme& op = tokens[i + 1];
      const Lexeme& bound = tokens[i + 2];
      if (IsOp(op, "<") && op.Start == t.End && bound.Start == op.End &&
          (bound.Class == TokenNumber || bound.Class == TokenIdentifier)) {
        t.Text += op.Text + bound.Text;
        t.End = bound.End;
        i += 2;
      }
    }
    out.push_back(std::move(t));
  }
  return out;
}

CanonicalRoleFact Role(std::string role, int64_t child, int64_t ordinal) {
  CanonicalRoleFact r;
  r.OwnerNodeID = -1;
  r.ChildNodeID = child;
  r.Ordinal = ordinal;
  r.Role = std::move(role);
  return r;
}

Result<Events> analyzeTokensAt(std::string_view language, const std::vector<Lexeme>& tokens, int nesting);
Result<Events> arrowClosureAt(std::string_view language, const std::vector<Lexeme>& tokens, int arrow,
                              int nesting);

// The state of one parse.
class semanticExpressionParser {
 public:
  // `powerFirst`: a sign applies to a power after it (-2 ** 2 is -(2 ** 2)),
  // as in Python, R and Julia; elsewhere it binds first (Nim's -2 ^ 2).
  // `rFunctions`: R's function(x) body and \(x) body are function values,
  // and ":" is R's sequence operator (1:n), binding tighter than * and
  // looser than a sign (-1:2 counts from -1) or a power (2^2:5).
  semanticExpressionParser(const std::vector<Lexeme>& tokens, int nesting, bool powerFirst = false,
                           bool rFunctions = false)
      : tokens_(tokens), nesting_(nesting), powerFirst_(powerFirst), rFunctions_(rFunctions) {}

  Events& events() { return events_; }

  // The position of the first token the parse has not read.
  std::size_t position() const { return pos_; }

  Result<int64_t> expression(int min) {
    if (++nesting_ > kMaxSemanticNesting) {
      return Errorf("expression nesting exceeds %d levels", kMaxSemanticNesting);
    }
    auto result = expressionBody(min);
    --nesting_;
    return result;
  }

 private:
  const Lexeme& current() const {
    static const Lexeme kEnd;
    return pos_ < tokens_.size() ? tokens_[pos_] : kEnd;
  }
  bool atEnd() const { return pos_ >= tokens_.size(); }
  Lexeme take() {
    Lexeme t = current();
    ++pos_;
    return t;
  }

  int64_t add(std::string kind, std::string text, int64_t start, std::vector<CanonicalRoleFact> children) {
    CanonicalSemanticEvent e;
    e.ID = static_cast<int64_t>(events_.size());
    if (kind == "binary" || kind == "unary") {
      e.Fields["operator"] = text;
      if (text == "%/%") {
        e.Fields["operation_id"] = "numeric.div.floor";
      } else if (text == "%%") {
        e.Fields["operation_id"] = "numeric.mod.floor";
      } else if (text == "%") {
        e.Fields["operation_id"] = "numeric.rem.trunc";
      } else if (text == "**") {
        e.Fields["operation_id"] = "numeric.power";
      }
    } else if (kind == "literal") {
      e.Fields["value"] = text;
      bool quoted = !text.empty() && (text[0] == '"' || text[0] == '\'' || text[0] == '`');
      e.Fields["literal_kind"] = quoted ? "string" : "number";
    } else if (kind == "identifier") {
      e.Fields["name"] = text;
    }
    e.FactFamily = ParsedFamilyForStructure(kind);
    e.StructureKind = std::move(kind);
    e.Text = std::move(text);
    e.SourceOffset = start;
    for (auto& r : children) r.OwnerNodeID = e.ID;
    e.Roles = std::move(children);
    events_.push_back(std::move(e));
    return events_.back().ID;
  }

  // Twice the operator's level, so that R's ":" finds room between two.
  int levelOf(std::string_view op) const {
    if (rFunctions_ && op == ":") return 15;
    return 2 * SemanticPrecedenceLevel(op);
  }

  int64_t offsetOf(int64_t id) const { return events_[static_cast<std::size_t>(id)].SourceOffset; }

  Result<int64_t> expressionBody(int min) {
    QM_TRY_ASSIGN(int64_t left, prefix());
    for (;;) {
      const Lexeme& t = current();
      if (IsDelim(t, "(")) {
        QM_TRY_ASSIGN(left, call(left));
        continue;
      }
      if (IsDelim(t, "[")) {
        QM_TRY_ASSIGN(left, index(left));
        continue;
      }
      if (t.Class != TokenOperator) break;
      int level = levelOf(t.Text);
      if (level == 0 || level < min) break;
      Lexeme op = take();
      if (op.Text == "?") {
        auto consequent_result = expression(0);
        if (!consequent_result.ok()) return Unclosed(consequent_result.error(), "conditional expression missing ':'");
        const int64_t consequent = consequent_result.value();
        if (current().Text != ":" || atEnd()) return Error::New("conditional expression missing ':'");
        take();
        QM_TRY_ASSIGN(int64_t alternate, expression(2));
        left = add("binary", "?:", offsetOf(left),
                   {Role("condition", left, 0), Role("consequent", consequent, 0), Role("alternate", alternate, 0)});
        continue;
      }
      int next = (op.Text == "^" || op.Text == "**") ? level : level + 1;
      QM_TRY_ASSIGN(int64_t right, expression(next));
      if (op.Text == "$" || op.Text == "::" || op.Text == ":::") {
        left = add("member", op.Text, offsetOf(left), {Role("base", left, 0), Role("member", right, 0)});
      } else {
        left = add("binary", op.Text, offsetOf(left), {Role("left", left, 0), Role("right", right, 0)});
      }
    }
    return left;
  }

  Result<int64_t> prefix() {
    if (atEnd()) return Error::New(std::string(kMissingOperand));
    Lexeme t = take();
    if (rFunctions_ && t.Text == "\\" && IsDelim(current(), "(")) return rFunction(t);
    switch (t.Class) {
      case TokenOperator:
        if (t.Text == "not") {
          QM_TRY_ASSIGN(int64_t operand, expression(8));
          return add("unary", "!", t.Start, {Role("operand", operand, 0)});
        }
        if (t.Text == "+" || t.Text == "-" || t.Text == "!" || t.Text == "*" || t.Text == "&") {
          const bool sign = t.Text == "+" || t.Text == "-";
          QM_TRY_ASSIGN(int64_t operand, expression(sign && powerFirst_ ? levelOf("**") : 18));
          std::string kind = t.Text == "*" ? "deref" : t.Text == "&" ? "address" : "unary";
          return add(kind, t.Text, t.Start, {Role("operand", operand, 0)});
        }
        break;
      case TokenNumber:
      case TokenString:
        return add("literal", t.Text, t.Start, {});
      case TokenDelimiter:
        if (t.Text == "[" && IsDelim(current(), "]")) {
          take();
          if (current().Class == TokenIdentifier && !atEnd()) take();
          if (IsDelim(current(), "{")) {
            Lexeme open = take();
            return aggregate(open);
          }
          return add("aggregate", "", t.Start, {});
        }
        if (t.Text == "[" || t.Text == "{") return aggregate(t);
        if (t.Text == "(") return parenthesised(t);
        break;
      case TokenIdentifier:
        if (t.Text == "lambda") return lambda(t);
        if (rFunctions_ && t.Text == "function" && IsDelim(current(), "(")) return rFunction(t);
        return add("identifier", t.Text, t.Start, {});
      default:
        break;
    }
    return Errorf("expected expression near %q", t.Text);
  }

  Result<int64_t> parenthesised(const Lexeme& open) {
    auto inner_result = expression(0);
    if (!inner_result.ok()) return Unclosed(inner_result.error(), "missing closing parenthesis");
    const int64_t inner = inner_result.value();
    if (IsDelim(current(), ",")) {
      std::vector<CanonicalRoleFact> roles = {Role("element", inner, 0)};
      while (IsDelim(current(), ",")) {
        take();
        if (IsDelim(current(), ")")) break;
        auto element = expression(0);
        if (!element.ok()) return Unclosed(element.error(), "missing closing tuple delimiter");
        roles.push_back(Role("element", element.value(), static_cast<int64_t>(roles.size())));
      }
      if (!IsDelim(current(), ")")) return Error::New("missing closing tuple delimiter");
      take();
      return add("tuple", "", open.Start, std::move(roles));
    }
    if (!IsDelim(current(), ")")) return Error::New("missing closing parenthesis");
    take();
    return inner;
  }

  Result<int64_t> call(int64_t callee) {
    Lexeme open = take();
    std::vector<CanonicalRoleFact> roles = {Role("callee", callee, 0)};
    int64_t n = 0;
    while (!(current().Text == ")" && !atEnd())) {
      // A named argument (name = value) passes its value; the name is kept
      // on the value's event.
      std::string name;
      if (current().Class == TokenIdentifier && !atEnd() && pos_ + 1 < tokens_.size() &&
          IsOp(tokens_[pos_ + 1], "=")) {
        name = take().Text;
        take();
      }
      auto argument = expression(0);
      if (!argument.ok()) return Unclosed(argument.error(), "missing closing call delimiter");
      if (!name.empty()) events_[static_cast<std::size_t>(argument.value())].Fields["argument_name"] = name;
      roles.push_back(Role("argument", argument.value(), n));
      // Python's sum(x * x for x in xs): a generator expression without
      // brackets, which no canonical call holds.
      if (current().Text == "for" && !atEnd()) {
        return Error::New("a generator expression as a call's argument (sum(x * x for x in xs)) has no counterpart "
                          "in the canonical text");
      }
      if (!IsDelim(current(), ",")) break;
      take();
      ++n;
    }
    if (!IsDelim(current(), ")")) return Error::New("missing closing call delimiter");
    take();
    return add("call", "", open.Start, std::move(roles));
  }

  Result<int64_t> index(int64_t base) {
    Lexeme open = take();
    std::vector<CanonicalRoleFact> roles = {Role("base", base, 0)};
    int parts = 0;
    bool slice = false;
    int64_t ordinal = 0;
    while (!atEnd()) {
      if (current().Text == "]") break;
      if (current().Text == ":") {
        for (auto& r : roles) {
          if (r.Role == "index") r.Role = "start";
        }
        take();
        ++parts;
        slice = true;
        continue;
      }
      auto part_result = expression(0);
      if (!part_result.ok()) return Unclosed(part_result.error(), "missing closing index delimiter");
      const int64_t part = part_result.value();
      std::string role = !slice ? "index" : parts == 0 ? "start" : parts == 1 ? "end" : "step";
      roles.push_back(Role(role, part, ordinal++));
      if (current().Text == ":" && !atEnd()) continue;
      if (IsDelim(current(), ",")) {
        take();
        continue;
      }
      break;
    }
    if (!IsDelim(current(), "]")) return Error::New("missing closing index delimiter");
    take();
    return add(slice ? "slice" : "index", "", open.Start, std::move(roles));
  }

  Result<int64_t> aggregate(const Lexeme& open) {
    std::string closing = open.Text == "{" ? "}" : "]";
    std::vector<CanonicalRoleFact> roles;
    int64_t n = 0;
    while (!(current().Text == closing && !atEnd())) {
      auto e_result = expression(0);
      if (!e_result.ok()) return Unclosed(e_result.error(), "missing closing aggregate delimiter");
      const int64_t e = e_result.value();
      if (current().Text == ":" && !atEnd()) {
        take();
        auto v_result = expression(0);
        if (!v_result.ok()) return Unclosed(v_result.error(), "missing closing aggregate delimiter");
        const int64_t v = v_result.value();
        roles.push_back(Role("key", e, n));
        roles.push_back(Role("value", v, n));
      } else {
        roles.push_back(Role("element", e, n));
      }
      if (current().Text == "for" && !atEnd()) return comprehension(e, open);
      if (!IsDelim(current(), ",")) break;
      take();
      ++n;
    }
    if (!(current().Text == closing && !atEnd())) return Error::New("missing closing aggregate delimiter");
    take();
    return add("aggregate", "", open.Start, std::move(roles));
  }

  // A comprehension closes with the partner of its opening bracket ("]" or
  // "}"), so set and dictionary comprehensions are read as well.
  Result<int64_t> comprehension(int64_t produced, const Lexeme& open) {
    std::string closing = open.Text == "{" ? "}" : "]";
    int64_t iteration = -1;
    while (current().Text == "for" && !atEnd()) {
      take();
      Lexeme binding = take();
      if (binding.Class != TokenIdentifier || binding.Text.empty() || current().Text != "in" || atEnd()) {
        return Error::New("MISSING_STRUCTURED_PARSER_DATA: comprehension binding");
      }
      int64_t b = add("identifier", binding.Text, binding.Start, {});
      take();
      auto iterable_result = expression(0);
      if (!iterable_result.ok()) return Unclosed(iterable_result.error(), "missing closing comprehension delimiter");
      const int64_t iterable = iterable_result.value();
      iteration = add("iteration", "", open.Start,
                      {Role("binding", b, 0), Role("iterable", iterable, 0), Role("produced", produced, 0)});
      produced = iteration;
    }
    if (current().Text == "if" && current().Class == TokenIdentifier) {
      return Error::New("the filter \"if\" of a comprehension has no counterpart in the canonical text");
    }
    if (!(current().Text == closing && !atEnd())) return Error::New("missing closing comprehension delimiter");
    take();
    return add("comprehension", "", open.Start, {Role("iteration", iteration, 0)});
  }

  Result<int64_t> lambda(const Lexeme& start) {
    std::vector<CanonicalRoleFact> roles;
    int64_t n = 0;
    for (;;) {
      if (current().Text == ":" && !atEnd()) {
        take();
        QM_TRY_ASSIGN(int64_t body, expression(0));
        roles.push_back(Role("return", body, 0));
        return add("closure", "", start.Start, std::move(roles));
      }
      Lexeme t = take();
      if (t.Class == TokenIdentifier && !t.Text.empty()) {
        int64_t p = -1;
        if (IsOp(current(), "=")) {
          // A default value, kept as a def's is (lambda x, y=2: x + y).
          take();
          auto value = expression(0);
          if (!value.ok()) return Unclosed(value.error(), "lambda missing body delimiter");
          p = add("parameter", t.Text, t.Start, {Role("default", value.value(), 0)});
          events_[static_cast<std::size_t>(p)].Fields["name"] = t.Text;
        } else {
          p = add("identifier", t.Text, t.Start, {});
        }
        roles.push_back(Role("parameter", p, n++));
      }
      if (IsDelim(current(), ",")) take();
      if (atEnd()) return Error::New("lambda missing body delimiter");
    }
  }

  // R's function(a, b = 1) body written where a value stands: a closure
  // whose parameters are the names (a default value their "default") and
  // whose value is the body's. A body in braces is one value only when it
  // holds one expression; statements there have no form in one expression.
  Result<int64_t> rFunction(const Lexeme& start) {
    take();  // "("
    std::vector<CanonicalRoleFact> roles;
    int64_t n = 0;
    while (!IsDelim(current(), ")")) {
      if (atEnd()) return Error::New("missing closing parenthesis of the function's parameters");
      Lexeme name = take();
      if (name.Class != TokenIdentifier || name.Text == "...") {
        return Errorf("the function parameter %q is no name", name.Text);
      }
      int64_t p = -1;
      if (IsOp(current(), "=")) {
        take();
        auto value = expression(0);
        if (!value.ok()) return Unclosed(value.error(), "missing closing parenthesis of the function's parameters");
        p = add("parameter", name.Text, name.Start, {Role("default", value.value(), 0)});
        events_[static_cast<std::size_t>(p)].Fields["name"] = name.Text;
      } else {
        p = add("identifier", name.Text, name.Start, {});
      }
      roles.push_back(Role("parameter", p, n++));
      if (IsDelim(current(), ",")) {
        take();
        continue;
      }
      if (!IsDelim(current(), ")")) return Error::New("missing closing parenthesis of the function's parameters");
    }
    take();  // ")"
    if (atEnd()) return Error::New("the function has no body");
    int64_t body = -1;
    if (IsDelim(current(), "{")) {
      take();
      if (IsDelim(current(), "}")) return Error::New("a function value with an empty body gives no value");
      auto inner = expression(0);
      if (!inner.ok()) return Unclosed(inner.error(), "a function value whose body in braces is no single expression");
      if (!IsDelim(current(), "}")) {
        return Error::New("a function value whose body in braces is no single expression has no counterpart "
                          "in one expression");
      }
      take();
      body = inner.value();
    } else {
      QM_TRY_ASSIGN(body, expression(0));
    }
    roles.push_back(Role("return", body, 0));
    return add("closure", "", start.Start, std::move(roles));
  }

  const std::vector<Lexeme>& tokens_;
  std::size_t pos_ = 0;
  int nesting_ = 0;
  bool powerFirst_ = false;
  bool rFunctions_ = false;
  Events events_;
};

// Rust macro invocations read as what they build: vec![a, b] as the list
// [a, b], name!(args) as the call name(args).
std::vector<Lexeme> RustMacroCalls(std::vector<Lexeme> t) {
  std::vector<Lexeme> out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    const bool bang = i + 2 < t.size() && t[i].Class == TokenIdentifier && IsOp(t[i + 1], "!") &&
                      t[i].End == t[i + 1].Start &&
                      (IsDelim(t[i + 2], "(") || IsDelim(t[i + 2], "["));
    if (!bang) {
      out.push_back(std::move(t[i]));
      continue;
    }
    if (t[i].Text == "vec" && IsDelim(t[i + 2], "[")) {
      ++i;  // the list alone
      continue;
    }
    out.push_back(std::move(t[i]));
    ++i;  // the "!"
  }
  return out;
}

// C++'s std::to_string(x) (or to_string(x) after a using directive) is the
// text of a number: the call paste0(x), which writes it as R writes a number
// in a text. A qualified name would otherwise read as a member access.
std::vector<Lexeme> CppTextConversions(std::vector<Lexeme> t) {
  std::vector<Lexeme> out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    const bool qualified = i + 3 < t.size() && t[i].Class == TokenIdentifier && t[i].Text == "std" &&
                           IsOp(t[i + 1], "::") && t[i + 2].Class == TokenIdentifier &&
                           t[i + 2].Text == "to_string" && IsDelim(t[i + 3], "(");
    const bool bare = i + 1 < t.size() && t[i].Class == TokenIdentifier && t[i].Text == "to_string" &&
                      IsDelim(t[i + 1], "(") && (i == 0 || (!IsOp(t[i - 1], "::") && !IsOp(t[i - 1], ".") &&
                                                            !IsOp(t[i - 1], "->")));
    if (!qualified && !bare) {
      out.push_back(std::move(t[i]));
      continue;
    }
    Lexeme name = std::move(t[qualified ? i + 2 : i]);
    if (qualified) name.Start = t[i].Start;
    name.Text = "paste0";
    out.push_back(std::move(name));
    if (qualified) i += 2;
  }
  return out;
}

// A cast to a number type in the C family and Java, (double) x, written as
// the call it means: as.numeric(x) for a float type, as.integer(x) (which
// truncates toward zero, as the cast does) for an integer type. Read as it
// stands, (double)(x) would call a value named double. The operand is a
// group or a name or number with its calls and subscripts, or another cast
// of one ((int)(double)x), each after any signs ((int) -x); a cast of
// anything else is left as it is.
// One pass: a cast's closing parenthesis waits on a stack until the scan
// reaches the end of its operand; an inner cast's operand ends no later
// than the outer one's, so the innermost closes first.
std::vector<Lexeme> NumberCasts(std::vector<Lexeme> t) {
  static constexpr std::string_view kFloats[] = {"double", "float"};
  static constexpr std::string_view kIntegers[] = {"int", "long", "short"};
  auto among = [](std::string_view word, const auto& words) {
    for (std::string_view w : words) {
      if (word == w) return true;
    }
    return false;
  };
  // 1 for a cast to a float type at k, 2 for one to an integer type, else 0.
  auto castAt = [&](std::size_t k) -> int {
    if (k + 3 >= t.size() || !IsDelim(t[k], "(") || t[k + 1].Class != TokenIdentifier || !IsDelim(t[k + 2], ")")) {
      return 0;
    }
    if (among(t[k + 1].Text, kFloats)) return 1;
    return among(t[k + 1].Text, kIntegers) ? 2 : 0;
  };
  // The end of the operand starting at k (past its last token), or 0 when
  // no operand starts there. A sign before it is the operand's own: a cast
  // to a number type binds (int) -0.5 as (int) (-0.5), never as a
  // subtraction from a value named int.
  auto operandEnd = [&](std::size_t k) -> std::size_t {
    while (k < t.size()) {
      if (castAt(k) != 0) {
        k += 3;
      } else if (IsOp(t[k], "-") || IsOp(t[k], "+")) {
        ++k;
      } else {
        break;
      }
    }
    if (k >= t.size()) return 0;
    if (IsDelim(t[k], "(")) {
      const std::size_t close = tokens::Matching(t, k);
      return close >= t.size() ? 0 : close + 1;
    }
    if (t[k].Class != TokenIdentifier && t[k].Class != TokenNumber) return 0;
    std::size_t end = k + 1;
    while (end < t.size() && (IsDelim(t[end], "(") || IsDelim(t[end], "["))) {
      const std::size_t close = tokens::Matching(t, end);
      if (close >= t.size()) break;
      end = close + 1;
    }
    return end;
  };
  std::vector<Lexeme> out;
  out.reserve(t.size());
  std::vector<std::pair<std::size_t, Lexeme>> closes;  // (operand end, its closing parenthesis)
  auto closeAt = [&](std::size_t k) {
    while (!closes.empty() && closes.back().first == k) {
      out.push_back(std::move(closes.back().second));
      closes.pop_back();
    }
  };
  for (std::size_t i = 0; i < t.size();) {
    closeAt(i);
    const int cast = castAt(i);
    const std::size_t end = cast == 0 ? 0 : operandEnd(i + 3);
    if (end == 0) {
      out.push_back(std::move(t[i]));
      ++i;
      continue;
    }
    Lexeme callee = t[i + 1];
    callee.Start = t[i].Start;
    callee.Text = cast == 1 ? "as.numeric" : "as.integer";
    Lexeme open = t[i];
    open.Start = callee.End;
    closes.emplace_back(end, madeLexeme(TokenDelimiter, ")", t[end - 1].End));
    out.push_back(std::move(callee));
    out.push_back(std::move(open));
    i += 3;
  }
  closeAt(t.size());
  return out;
}

// 1 for the language's word for true, 0 for its word for false, else -1:
// TRUE and FALSE in R, True and False in Python, true and false elsewhere.
int BooleanWord(std::string_view language, std::string_view text) {
  if (IsLanguage(language, LanguageId::R)) return text == "TRUE" ? 1 : text == "FALSE" ? 0 : -1;
  if (IsLanguage(language, LanguageId::Python)) return text == "True" ? 1 : text == "False" ? 0 : -1;
  return text == "true" ? 1 : text == "false" ? 0 : -1;
}

Result<Events> analyzeTokensAt(std::string_view language, const std::vector<Lexeme>& tokens, int nesting) {
  std::vector<Lexeme> t = JoinHalfOpenRanges(significant(tokens));
  if (IsLanguage(language, LanguageId::Rust)) {
    QM_TRY_ASSIGN(t, rustFormatMacros(std::move(t)));
    t = RustMacroCalls(std::move(t));
  }
  if (IsLanguage(language, LanguageId::Cpp)) t = CppTextConversions(std::move(t));
  if (IsLanguage(language, LanguageId::C) || IsLanguage(language, LanguageId::Cpp) ||
      IsLanguage(language, LanguageId::Java) || IsLanguage(language, LanguageId::CSharp)) {
    t = NumberCasts(std::move(t));
  }
  if (IsLanguage(language, LanguageId::Python)) t = pythonFormatTokens(std::move(t));
  if (IsLanguage(language, LanguageId::Java) || IsLanguage(language, LanguageId::Kotlin) ||
      IsLanguage(language, LanguageId::CSharp)) {
    t = stringFormatTokens(language, std::move(t));
  }
  if (IsLanguage(language, LanguageId::R)) t = formatCTokens(std::move(t));
  for (auto& tok : t) {
    // Python's word operators: "not" keeps its own level (below the
    // comparisons: not a == b negates the comparison).
    if (tok.Class == TokenIdentifier && IsLanguage(language, LanguageId::Python) &&
        (tok.Text == "and" || tok.Text == "or" || tok.Text == "not")) {
      tok.Class = TokenOperator;
      tok.Text = tok.Text == "and" ? "&&" : tok.Text == "or" ? "||" : "not";
      continue;
    }
    if (tok.Class != TokenOperator) continue;
    if (IsLanguage(language, LanguageId::Python)) {
      if (tok.Text == "%") {
        tok.Text = "%%";
      } else if (tok.Text == "//") {
        tok.Text = "%/%";
      }
    } else if (IsLanguage(language, LanguageId::R) && tok.Text == "^") {
      tok.Text = "**";
    }
  }
  if (t.empty()) return Error::New("empty expression");
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (IsOp(t[i], "=>")) return arrowClosureAt(language, t, static_cast<int>(i), nesting);
  }
  const bool powerFirst = IsLanguage(language, LanguageId::Python) || IsLanguage(language, LanguageId::R) ||
                          IsLanguage(language, LanguageId::Julia);
  semanticExpressionParser parser(t, nesting, powerFirst, IsLanguage(language, LanguageId::R));
  auto root = parser.expression(0);
  if (!root.ok()) return root.error();
  // What stands after a complete expression belongs to none of it: read
  // past, it would be lost from the statement without a trace. Statement
  // separators closing the expression are no part of it.
  std::size_t rest = parser.position();
  while (rest < t.size() && IsDelim(t[rest], ";")) ++rest;
  if (rest < t.size()) {
    std::string left;
    for (std::size_t i = parser.position(); i < t.size() && left.size() < 60; ++i) {
      left += (left.empty() ? "" : " ") + t[i].Text;
    }
    return Errorf("%q follows the complete expression and belongs to none of it", left);
  }
  Events events = std::move(parser.events());
  // The language's truth values are literals, written as R writes them.
  for (CanonicalSemanticEvent& e : events) {
    if (e.StructureKind != "identifier") continue;
    const int truth = BooleanWord(language, e.Text);
    if (truth < 0) continue;
    e.StructureKind = "literal";
    e.FactFamily = ParsedFamilyForStructure("literal");
    e.Fields.erase("name");
    e.Text = truth == 1 ? "TRUE" : "FALSE";
    e.Fields["value"] = e.Text;
    e.Fields["literal_kind"] = "boolean";
  }
  return events;
}

Result<Events> arrowClosureAt(std::string_view language, const std::vector<Lexeme>& tokens, int arrow,
                              int nesting) {
  if (arrow <= 0 || static_cast<std::size_t>(arrow) + 1 >= tokens.size()) {
    return Error::New("MISSING_STRUCTURED_PARSER_DATA: arrow closure");
  }
  if (nesting + 1 > kMaxSemanticNesting) {
    return Errorf("expression nesting exceeds %d levels", kMaxSemanticNesting);
  }
  std::size_t first = 0;
  std::size_t last = static_cast<std::size_t>(arrow);  // exclusive
  if (last - first >= 2 && IsDelim(tokens[first], "(") && IsDelim(tokens[last - 1], ")")) {
    ++first;
    --last;
  }
  Events events;
  std::vector<CanonicalRoleFact> roles;
  for (std::size_t i = first; i < last; ++i) {
    const Lexeme& t = tokens[i];
    if (t.Class != TokenIdentifier || isTypeWord(language, t.Text) || isFunctionWord(language, t)) continue;
    CanonicalSemanticEvent p;
    p.ID = static_cast<int64_t>(events.size());
    p.StructureKind = "identifier";
    p.Text = t.Text;
    p.SourceOffset = t.Start;
    p.Fields["name"] = t.Text;
    roles.push_back(Role("parameter", p.ID, p.ID));
    events.push_back(std::move(p));
  }
  if (IsDelim(tokens[static_cast<std::size_t>(arrow) + 1], "{")) {
    return Error::New("MISSING_STRUCTURED_PARSER_DATA: arrow closure body");
  }
  std::vector<Lexeme> body(tokens.begin() + arrow + 1, tokens.end());
  QM_TRY_ASSIGN(Events body_events, analyzeTokensAt(language, body, nesting + 1));
  ShiftSemanticEvents(body_events, static_cast<int64_t>(events.size()));
  for (auto& e : body_events) events.push_back(std::move(e));
  roles.push_back(Role("return", events.back().ID, 0));
  CanonicalSemanticEvent closure;
  closure.ID = static_cast<int64_t>(events.size());
  for (auto& r : roles) r.OwnerNodeID = closure.ID;
  closure.Action = "function";
  closure.StructureKind = "closure";
  closure.FactFamily = "CLOSURE_FUNCTION_VALUE";
  closure.SourceOffset = tokens.front().Start;
  closure.Roles = std::move(roles);
  events.push_back(std::move(closure));
  return events;
}

}  // namespace

Result<std::vector<CanonicalSemanticEvent>> AnalyzeSemanticTokens(std::string_view language,
                                                                  const std::vector<Lexeme>& tokens) {
  return analyzeTokensAt(language, tokens, 0);
}

Result<std::vector<CanonicalSemanticEvent>> analyzeArrowClosure(std::string_view language,
                                                                const std::vector<Lexeme>& tokens, int arrow) {
  return arrowClosureAt(language, tokens, arrow, 0);
}

}  // namespace qm::matrixir
