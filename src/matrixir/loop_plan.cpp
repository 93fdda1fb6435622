/*
 * Turns the text of one for header into a plan holding R text, working on strings and freshly cut
 * tokens rather than on a syntax tree. planRange strips the keyword, splits the header at
 * top-level semicolons and hands three clauses to PlanCounting; other headers are split into a
 * binding and a sequence, which then becomes a bounded range or an iterable. The small recognisers
 * for updates, assignments and calls take raw source text and report failure through ok or an
 * empty result, so callers try them in turn, and the order of those attempts decides how a clause
 * is read. Splitting is done on source text and normalisation comes after it. Nothing is kept
 * between calls; the plan under construction is the one thing passed along and filled in.
 */
#include "matrixir/loop_plan.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include "lang/language.h"
#include "matrixir/classify.h"
#include "matrixir/lexer.h"
#include "matrixir/normalize.h"
#include "matrixir/statement_events.h"
#include "matrixir/text.h"
#include "matrixir/token_structure.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm::matrixir {
namespace {

// The text is tokenized afresh on each call, so positions in the returned lexemes count from the
// start of the piece passed in, not from the start of the header.
std::vector<Lexeme> Significant(std::string_view source, std::string_view text) {
  return significant(Tokenize(source, text));
}

// Lets a step be compared with fixed spellings: "i += 1" and "i+=1" both become "i+=1". It works
// on code points, so Unicode spaces go as well as ASCII ones.
std::string WithoutSpace(std::string_view text) {
  std::string out;
  for (char32_t r : unicode::ToRunes(text)) {
    if (!unicode::IsSpace(r)) unicode::AppendRune(out, r);
  }
  return out;
}

// A decimal integer with an optional sign, as a value when it fits.
bool ParseDecimal(std::string_view text, int64_t& value) {
  // On failure value is left untouched, so callers must look at the result first. Only one sign is
  // taken off; a second one fails the digit test below.
  std::string_view t = Trim(text);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  // At most 15 digits after the sign: the sum below cannot overflow int64_t, and the value stays
  // under 2^53, so planRange can pass it through a double without losing a digit.
  if (t.empty() || t.size() > 15) return false;
  int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = negative ? -v : v;
  return true;
}

// The comparison is exact, so true is an ordinary name here while True is not.
bool IsPythonKeyword(std::string_view word) {
  static constexpr std::string_view kKeywords[] = {
      "False", "None",   "True",     "and",      "as",     "assert", "async",  "await",    "break",
      "class", "continue", "def",    "del",      "elif",   "else",   "except", "finally",  "for",
      "from",  "global", "if",       "import",   "in",     "is",     "lambda", "nonlocal", "not",
      "or",    "pass",   "raise",    "return",   "try",    "while",  "with",   "yield"};
  for (auto k : kKeywords) {
    if (k == word) return true;
  }
  return false;
}

// The variable of a typed for-each binding (int x, var x, final String s):
// its last name, when the binding ends in one.
std::string TypedBindingName(std::string_view source, std::string_view binding) {
  // A binding of one token, or one that ends in something other than a name, such as ")", comes
  // back whole, leaving it to the pattern check in planRange to accept or refuse it.
  auto tokens = Significant(source, binding);
  if (tokens.size() < 2 || tokens.back().Class != TokenIdentifier) return std::string(binding);
  return tokens.back().Text;
}

// Reads a destructuring binding and returns one entry in names per comma-separated piece. Every
// refusal returns fail, whose empty names list is the failure signal, so a half-read pattern does
// not reach the caller.
BindingNames PatternAt(std::string_view source, std::string_view text, int nesting) {
  BindingNames fail;
  // Bounds the recursion for nested Python patterns; the outermost call has nesting 0, so 64
  // levels inside it are still read.
  if (nesting > 64) return fail;
  std::string t(Trim(text));
  std::u32string runes = unicode::ToRunes(t);
  // One outer pair of brackets is dropped before splitting, so "(a, b)", "[a, b]" and "a, b" give
  // the same two names. Without this the commas would not be at top level.
  if (!runes.empty() && ((wrappingParenEnd(runes) == static_cast<int>(runes.size()) - 1) ||
                         (runes.front() == U'[' && runes.back() == U']'))) {
    t = std::string(Trim(unicode::FromRunes(std::u32string_view(runes).substr(1, runes.size() - 2))));
  }
  BindingNames out;
  std::set<std::string> seen;
  const bool python = IsLanguage(source, LanguageId::Python);
  auto pieces = splitTopLevel(t, U',');
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string piece(Trim(pieces[i]));
    bool starred = false;
    if (HasPrefix(piece, "*")) {
      // A second starred piece makes the pattern ambiguous and is refused.
      if (out.rest >= 0) return fail;
      starred = true;
      piece = std::string(Trim(std::string_view(piece).substr(1)));
      // The piece index also serves as the index into names, because each piece either adds
      // exactly one entry or ends the whole call. A piece that was skipped silently would break
      // this.
      out.rest = static_cast<int>(i);
    }
    if (python && !starred) {
      std::u32string pr = unicode::ToRunes(piece);
      bool paren = !pr.empty() && wrappingParenEnd(pr) == static_cast<int>(pr.size()) - 1;
      bool square = !pr.empty() && pr.front() == U'[' && pr.back() == U']';
      if (paren || square) {
        // A nested group becomes a single entry that keeps its kind of bracket: "a, (b, c)" gives
        // "a" and "(b,c)". The inner group needs at least two names and no starred one, since the
        // joined text has no place to record the inner rest index.
        BindingNames inner = PatternAt(source, piece, nesting + 1);
        if (inner.names.size() < 2 || inner.rest >= 0) return fail;
        std::string joined;
        for (std::size_t k = 0; k < inner.names.size(); ++k) {
          if (k > 0) joined += ",";
          joined += inner.names[k];
        }
        out.names.push_back(square ? "[" + joined + "]" : "(" + joined + ")");
        continue;
      }
    }
    // Exactly one name must remain, so a piece with a type, an index or a default value is
    // refused, and so is a starred group such as "*(a, b)".
    auto tokens = Significant(source, piece);
    if (tokens.size() != 1 || tokens[0].Class != TokenIdentifier) return fail;
    const std::string& name = tokens[0].Text;
    if (name == "_" && !IsLanguage(source, LanguageId::Python) && !IsLanguage(source, LanguageId::Cpp)) return fail;
    if (python && IsPythonKeyword(name)) return fail;
    // Python allows a name to occur twice in one target list, the last value winning, so the
    // duplicate test is for the other languages. There a modifier, type or function word also
    // shows that the piece is more than a plain variable.
    if (!python) {
      if (isBindingModifier(source, name) || isTypeWord(source, name) || isFunctionWord(source, name)) return fail;
      if (seen.count(name) > 0) return fail;
    }
    seen.insert(name);
    out.names.push_back(name);
  }
  return out;
}

// Fills the plan from exactly three clauses: init, condition and step. The variable's name comes
// from init, or from the step when init is empty, and is settled before the step is read because
// the spellings tested there contain it. Begin holds source text until the last lines, since its
// commas must be split before it is normalised. On an error the plan is left partly filled and the
// caller drops it.
Error PlanCounting(std::string_view source, const std::vector<std::string>& pieces, const Vector& profile,
                   rangeLowering& plan) {
  auto N = [&](std::string_view x) { return normalizeExpression(source, x, profile); };
  auto operand = [&](std::string_view rhs) { return compoundUpdateOperand(source, rhs, profile); };
  std::string init(Trim(pieces[0]));
  const std::string& cond = pieces[1];
  std::string step(Trim(pieces[2]));
  if (!init.empty()) {
    Assignment a = assignmentExpression(source, Significant(source, init), init);
    if (a.ok) {
      plan.Name = a.target;
      plan.Begin = a.value;
    } else if (NamedValue b = rangeBindingAssignment(source, init); b.ok) {
      plan.Name = b.name;
      plan.Begin = b.value;
    } else if (NamedValue u = simpleUnaryLoopUpdate(source, init); u.ok) {
      plan.Name = u.name;
      plan.Begin = u.value;
    } else {
      return Error::New("counting-loop initialization is not supported");
    }
  }
  plan.Counting = true;
  plan.Condition = N(cond);
  // With an empty init, as in "; i < n; i += 2", the variable is whatever the step updates. It
  // stays empty when the step is empty too or is just a call.
  if (plan.Name.empty()) {
    if (NamedValue b = rangeBindingAssignment(source, step); b.ok) plan.Name = b.name;
    if (CompoundUpdate c = compoundLoopUpdate(source, step); c.ok) plan.Name = c.name;
    if (NamedValue u = simpleUnaryLoopUpdate(source, step); u.ok) plan.Name = u.name;
  }
  const std::string s = WithoutSpace(step);
  // A step of several comma-separated updates (i += 2, j -= 1) is read part
  // by part below, not as one compound update whose right side runs on.
  const bool several = splitTopLevel(step, U',').size() >= 2;
  std::string& name = plan.Name;
  // Drops the final "=", so "+=" leaves "+" and "<<=" leaves "<<".
  auto without_eq = [](const std::string& op) { return op.substr(0, op.size() - 1); };
  if (s.empty()) {
    // nothing advances the loop
  } else if (NamedValue u = simpleUnaryLoopUpdate(source, step); u.ok) {
    if (name.empty()) name = u.name;
    plan.Advance = name + " <- " + u.value;
  } else if (!name.empty() && (s == name + "++" || s == "++" + name || s == name + "+=1")) {
    plan.Advance = name + " <- " + name + " + 1";
  } else if (!name.empty() && (s == name + "--" || s == "--" + name || s == name + "-=1")) {
    plan.Advance = name + " <- " + name + " - 1";
  } else if (CompoundUpdate c = compoundLoopUpdate(source, step); c.ok && !several && (name.empty() || name == c.name)) {
    if (name.empty()) name = c.name;
    plan.Advance = c.name + " <- " + c.name + " " + without_eq(c.op) + " " + operand(c.rhs);
  } else {
    static constexpr std::pair<std::string_view, std::string_view> kCompound[] = {
        {"+=", " + "}, {"-=", " - "}, {"<<=", " << "}, {">>=", " >> "}};
    // Reached when the loop variable's text is longer than the one token compoundLoopUpdate takes
    // as its name, so the two differ. Here the whole name is matched as a prefix of the step
    // without spaces, and what follows the operator is the operand.
    if (!name.empty() && !several) {
      for (const auto& [op, written] : kCompound) {
        std::string head = name + std::string(op);
        if (HasPrefix(s, head) && s.size() > head.size()) {
          plan.Advance = name + " <- " + name + std::string(written) + operand(s.substr(head.size()));
          break;
        }
      }
    }
    // Several updates are read one by one and joined with "; ": "i += 2, j -= 1" becomes "i <- i +
    // 2; j <- j - 1". Unlike a single update, a part may change any variable, not just the loop's
    // own.
    if (plan.Advance.empty()) {
      auto parts = splitTopLevel(step, U',');
      if (parts.size() >= 2) {
        std::vector<std::string> advances;
        for (const auto& part : parts) {
          std::string p = WithoutSpace(part);
          std::string x;
          if (p.size() > 2 && HasPrefix(p, "++")) {
            x = p.substr(2);
            advances.push_back(x + " <- " + x + " + 1");
          } else if (p.size() > 2 && HasSuffix(p, "++")) {
            x = p.substr(0, p.size() - 2);
            advances.push_back(x + " <- " + x + " + 1");
          } else if (p.size() > 2 && HasPrefix(p, "--")) {
            x = p.substr(2);
            advances.push_back(x + " <- " + x + " - 1");
          } else if (p.size() > 2 && HasSuffix(p, "--")) {
            x = p.substr(0, p.size() - 2);
            advances.push_back(x + " <- " + x + " - 1");
          } else if (CompoundUpdate c = compoundLoopUpdate(source, p); c.ok) {
            advances.push_back(c.name + " <- " + c.name + " " + without_eq(c.op) + " " + operand(c.rhs));
          } else if (NamedValue b = rangeBindingAssignment(source, p); b.ok) {
            advances.push_back(b.name + " <- " + N(b.value));
          } else {
            // One unreadable part throws away those already read, so the advance is not written
            // with an update silently left out. The step is then tried as a whole below.
            advances.clear();
            break;
          }
        }
        for (std::size_t i = 0; i < advances.size(); ++i) {
          if (i > 0) plan.Advance += "; ";
          plan.Advance += advances[i];
        }
      }
    }
    if (plan.Advance.empty()) {
      if (NamedValue b = rangeBindingAssignment(source, s); b.ok) {
        plan.Advance = b.name + " <- " + N(b.value);
      } else if (name.empty() && isSideEffectCall(source, step)) {
        plan.Advance = N(step);
      } else if (!name.empty() && isSideEffectCall(source, step) && !Contains(step, ",")) {
        plan.Advance = N(step);
      } else {
        return Errorf("counting-loop step %q requires explicit lowering", step);
      }
    }
  }
  // An init clause that sets several variables (i = 0, j = n - 1) starts the
  // loop with the first; the others follow as statements of the same line.
  std::string others;
  // The value found for init runs to the end of the clause, so for "i = 0, j = n - 1" Begin is "0,
  // j = n - 1" here. It ends as "0; j <- n - 1". If one later part is not an assignment, Begin is
  // kept whole and normalised as one expression.
  if (auto parts = splitTopLevel(plan.Begin, U','); parts.size() >= 2) {
    std::string extra;
    bool assignments = true;
    for (std::size_t k = 1; k < parts.size() && assignments; ++k) {
      NamedValue b = rangeBindingAssignment(source, parts[k]);
      assignments = b.ok;
      if (b.ok) extra += "; " + b.name + " <- " + N(b.value);
    }
    if (assignments) {
      plan.Begin = parts[0];
      others = extra;
    }
  }
  // The further assignments are already in R form, so they are appended after normalising; passing
  // them through N again would treat statements as part of an expression.
  plan.Begin = N(plan.Begin) + others;
  return Error();
}

}  // namespace

// A successful plan has one of three forms: Counting set, Iterable set, or neither, which means a
// bounded range with Begin and End. Callers have to test the flags before reading the other
// fields, as those of the other forms stay empty.
Result<rangeLowering> planRange(std::string_view source, std::string_view text, const Vector& profile) {
  auto N = [&](std::string_view x) { return normalizeExpression(source, x, profile); };
  rangeLowering plan;
  plan.Affine = NewMatrix(3, 3);
  for (int i = 0; i < 3; ++i) plan.Affine.Set(i, i, 1);

  // "foreach" is tested first because it also begins with "for"; taking the shorter keyword would
  // leave "each" in the header.
  std::string_view keyword = HasPrefix(LowerText(Trim(text)), "foreach") ? "foreach" : "for";
  std::string h = headerExpression(text, keyword);
  if (HasPrefix(h, "(")) {
    std::u32string runes = unicode::ToRunes(h);
    int c = wrappingParenEnd(runes);
    if (c > 0) {
      std::string inner = unicode::FromRunes(std::u32string_view(runes).substr(1, static_cast<std::size_t>(c) - 1));
      // Outer parentheses go only for three clauses or for C++. Elsewhere the leading "(" may
      // belong to the binding, as in "(a, b) in pairs", or to Zig's "(xs) |x|", whose branch below
      // looks for it.
      if (splitTopLevel(inner, U';').size() == 3 || IsLanguage(source, LanguageId::Cpp)) h = inner;
    }
  }
  auto pieces = splitTopLevel(h, U';');
  if (pieces.size() == 3) {
    QM_TRY(PlanCounting(source, pieces, profile, plan));
    return plan;
  }

  std::string binding;
  std::string e;
  // Finds where the binding ends and the sequence begins, the first matching form winning. If none
  // matches, both strings stay empty and the empty binding is refused below.
  if (std::size_t at = h.find(" in "); at != std::string::npos) {
    binding = std::string(Trim(std::string_view(h).substr(0, at)));
    e = std::string(Trim(std::string_view(h).substr(at + 4)));
  } else if (IsLanguage(source, LanguageId::Cpp)) {
    int sep = cppRangeSeparator(h);
    if (sep >= 0) {
      binding = std::string(Trim(std::string_view(h).substr(0, static_cast<std::size_t>(sep))));
      e = std::string(Trim(std::string_view(h).substr(static_cast<std::size_t>(sep) + 1)));
    }
  } else if (Contains(h, ":") && !Contains(h, "::") && !Contains(h, "..")) {
    std::size_t at = h.find(':');
    binding = std::string(Trim(std::string_view(h).substr(0, at)));
    e = std::string(Trim(std::string_view(h).substr(at + 1)));
  } else if (IsLanguage(source, LanguageId::Zig)) {
    std::size_t o = h.find('(');
    std::size_t c = h.find(')');
    if (o != std::string::npos && c != std::string::npos && o < c) {
      e = std::string(Trim(std::string_view(h).substr(o + 1, c - o - 1)));
      std::string_view rest = Trim(std::string_view(h).substr(c + 1));
      while (!rest.empty() && (rest.front() == '|' || rest.front() == ' ')) rest.remove_prefix(1);
      while (!rest.empty() && (rest.back() == '|' || rest.back() == ' ')) rest.remove_suffix(1);
      binding = std::string(rest);
    }
  }
  if (IsLanguage(source, LanguageId::Cpp)) binding = normalizeCPPRangeBinding(source, binding);
  if (IsLanguage(source, LanguageId::Java) || IsLanguage(source, LanguageId::CSharp))
    binding = TypedBindingName(source, binding);

  auto binding_tokens = Significant(source, binding);
  if (binding_tokens.size() == 1 && binding_tokens[0].Class == TokenIdentifier) {
    plan.Name = binding;
  } else {
    // Whatever is not a single name must be a pattern. Its names are joined without spaces, with
    // "*" put back before the rest entry, so "a, *b" becomes "(a,*b)"; a pattern of one name is
    // written bare.
    BindingNames pattern = bindingPattern(source, binding);
    if (pattern.names.empty()) {
      return Errorf("range binding %q in header %q is not a supported binding pattern", binding, h);
    }
    if (pattern.names.size() == 1) {
      plan.Name = pattern.names[0];
    } else {
      plan.Name = "(";
      for (std::size_t i = 0; i < pattern.names.size(); ++i) {
        if (i > 0) plan.Name += ",";
        if (static_cast<int>(i) == pattern.rest) plan.Name += "*";
        plan.Name += pattern.names[i];
      }
      plan.Name += ")";
    }
  }

  std::string begin;
  std::string end;
  bool exclusive = false;
  bool bounded = false;
  if (HasPrefix(e, "range(") && HasSuffix(e, ")")) {
    // Cuts off the six characters of "range(" and the closing ")", seven in all.
    auto args = splitTopLevel(std::string_view(e).substr(6, e.size() - 7), U',');
    if (args.size() == 1) {
      begin = "0";
      end = args[0];
      exclusive = bounded = true;
    } else if (args.size() == 2) {
      begin = args[0];
      end = args[1];
      exclusive = bounded = true;
    } else if (args.size() == 3) {
      int64_t k = 0;
      // A step that is zero or not a plain decimal number leaves bounded false, so the whole range
      // call is handed on as an iterable below.
      if (ParseDecimal(args[2], k) && k != 0) {
        if (k == 1) {
          begin = args[0];
          end = args[1];
          exclusive = bounded = true;
        } else {
          plan.Iterable = true;
          // R's seq includes its end, so the excluded end is moved one towards the start. range(0,
          // 10, 3) gives "seq(0, (10) - 1, by = 3)", which is 0, 3, 6, 9; range(10, 0, -2) gives
          // "seq(10, (0) + 1, by = -2)", which stops at 2.
          plan.Sequence = Sprintf("seq(%s, (%s) %s, by = %d)", N(args[0]), N(args[1]), k < 0 ? "+ 1" : "- 1", k);
          return plan;
        }
      }
    } else {
      return Error::New("range step requires explicit signed-step semantics");
    }
  } else {
    // "..<" is Swift's half-open range; Kotlin's "until" is exclusive too.
    static constexpr std::string_view kOperators[] = {"..=", "..<", "...", "..", ":"};
    std::string_view op;
    std::size_t at = std::string::npos;
    for (auto candidate : kOperators) {
      at = e.find(candidate);
      if (at != std::string::npos) {
        op = candidate;
        break;
      }
    }
    if (at == std::string::npos && IsLanguage(source, LanguageId::Kotlin)) {
      // The spaces are part of the operator, so a name that merely contains "until" is not split.
      at = e.find(" until ");
      if (at != std::string::npos) op = " until ";
    }
    if (at != std::string::npos) {
      begin = e.substr(0, at);
      end = e.substr(at + op.size());
      bounded = true;
      // The meaning of ".." depends on the language: exclusive in Rust or when the profile says
      // so, inclusive otherwise. The size test guards against a shorter profile. Of the other
      // operators, "..<" and until are exclusive.
      if (op == "..") {
        exclusive = IsLanguage(source, LanguageId::Rust) || (profile.size() > 9 && profile[9] != 0);
      } else {
        exclusive = op == "..<" || op == " until ";
      }
    } else if (Trim(e).empty()) {
      return Errorf("iterable range %q requires an iterable representation", e);
    }
  }
  // No bounds were found, so the sequence is kept both as written and in R form.
  if (!bounded) {
    plan.Iterable = true;
    plan.SourceSequence = std::string(Trim(e));
    plan.Sequence = N(e);
    return plan;
  }
  // Open ranges such as "0.." or "..5" stop here, since the plan needs both ends.
  if (Trim(begin).empty() || Trim(end).empty()) return Error::New("range endpoint is missing");
  plan.SourceBegin = std::string(Trim(begin));
  plan.SourceEnd = std::string(Trim(end));
  plan.Exclusive = exclusive;
  plan.Begin = N(begin);
  plan.End = N(end);
  // The transform acts on the row (0, m, 1), so this cell adds -1 to m in column 1. For an
  // exclusive end of 10 the product is 10 * 1 + 1 * -1 = 9; for an inclusive one it stays 10.
  plan.Affine.Set(2, 1, exclusive ? -1 : 0);
  int64_t m = 0;
  if (ParseDecimal(plan.End, m)) {
    auto row = MatrixFromRows({{0, static_cast<double>(m), 1}});
    auto product = row.value().Multiply(plan.Affine);
    plan.End = Sprintf("%.0f", product.value().At(0, 1));
  } else if (exclusive) {
    // An end that is not a literal cannot be computed here, so the subtraction is written out. The
    // parentheses make it apply to the whole expression: "a + b" becomes "(a + b) - 1".
    plan.End = "(" + plan.End + ") - 1";
  }
  return plan;
}

// In parentheses unless a single token, so i *= k + 1 gives i * (k + 1).
std::string compoundUpdateOperand(std::string_view source, std::string_view rhs, const Vector& profile) {
  std::string value = normalizeExpression(source, rhs, profile);
  // The tokens counted are those of the source text, not of the normalised value, so a call such
  // as f(x) gets parentheses too.
  return Significant(source, rhs).size() > 1 ? "(" + value + ")" : value;
}

CompoundUpdate compoundLoopUpdate(std::string_view source, std::string_view text) {
  static constexpr std::string_view kOperators[] = {"+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
  auto tokens = Significant(source, text);
  // Starts at the second token because a name must come right before the operator. In "a[i] += 1"
  // that token is "]", so no update is reported.
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    const Lexeme& t = tokens[i];
    if (t.Class != TokenOperator || tokens[i - 1].Class != TokenIdentifier) continue;
    bool listed = false;
    for (auto op : kOperators) listed = listed || t.Text == op;
    if (!listed) continue;
    std::size_t at = text.find(t.Text);
    if (at == std::string_view::npos) continue;
    std::string rhs(Trim(text.substr(at + t.Text.size())));
    if (rhs.empty()) continue;
    return CompoundUpdate{tokens[i - 1].Text, t.Text, rhs, true};
  }
  return {};
}

NamedValue simpleUnaryLoopUpdate(std::string_view source, std::string_view text) {
  auto tokens = Significant(source, Trim(text));
  // Exactly a name and a step operator, in either order. Prefix and postfix give the same result,
  // as the value of the step expression itself is not used in a loop header.
  if (tokens.size() != 2) return {};
  auto is_step = [](const Lexeme& t) { return t.Class == TokenOperator && (t.Text == "++" || t.Text == "--"); };
  const Lexeme* name = nullptr;
  if (is_step(tokens[0]) && tokens[1].Class == TokenIdentifier) name = &tokens[1];
  if (is_step(tokens[1]) && tokens[0].Class == TokenIdentifier) name = &tokens[0];
  if (name == nullptr) return {};
  std::string value = name->Text + " " + (Contains(text, "--") ? "- 1" : "+ 1");
  return NamedValue{name->Text, value, true};
}

bool isSideEffectCall(std::string_view source, std::string_view text) {
  auto tokens = Significant(source, Trim(text));
  if (tokens.size() <= 2 || tokens[0].Class != TokenIdentifier || tokens[1].Text != "(" || tokens.back().Text != ")") {
    return false;
  }
  int depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].Class != TokenDelimiter) continue;
    if (tokens[i].Text == "(") ++depth;
    if (tokens[i].Text == ")") {
      --depth;
      // The parenthesis opened first must close at the last token. "f(x) + g(y)" also starts with
      // a name and "(" and ends with ")", but its depth is back to 0 after x, so it is not a
      // single call.
      if (depth == 0 && i + 1 != tokens.size()) return false;
    }
  }
  return depth == 0;
}

NamedValue rangeBindingAssignment(std::string_view source, std::string_view text) {
  auto tokens = Significant(source, text);
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    const Lexeme& t = tokens[i];
    const Lexeme& before = tokens[i - 1];
    if (t.Class != TokenOperator || (t.Text != ":=" && t.Text != "=")) continue;
    if (before.Class != TokenIdentifier || before.Text == "_" || isTypeWord(source, before.Text)) continue;
    std::size_t at = text.find(t.Text);
    if (at == std::string_view::npos) continue;
    // The value is all the text after the operator, further comma-separated parts included;
    // PlanCounting relies on this to find the other variables of an init clause.
    std::string value(Trim(text.substr(at + t.Text.size())));
    if (value.empty()) continue;
    return NamedValue{before.Text, value, true};
  }
  return {};
}

std::string normalizeCPPRangeBinding(std::string_view source, std::string_view text) {
  std::string_view t = Trim(text);
  std::size_t open = t.find('[');
  // A structured binding is kept from its "[" on, so "auto& [k, v]" becomes "[k, v]" and can be
  // read by bindingPattern.
  if (open != std::string_view::npos && t.find(']') != std::string_view::npos) return std::string(t.substr(open));
  std::string name;
  for (const Lexeme& tok : Significant(source, t)) {
    if (tok.Class != TokenIdentifier) continue;
    if (tok.Text == "const" || tok.Text == "volatile" || tok.Text == "auto") continue;
    // Later names overwrite earlier ones, so the last one wins: "const std::string& s" gives s.
    // With no name left over, the trimmed text is returned as it is.
    name = tok.Text;
  }
  return name.empty() ? std::string(t) : name;
}

// Scans bytes and accepts a ":" outside all brackets that has no other ":" beside it. In
// "std::string s : names" the pair at 3 and 4 is passed over and 14 is returned.
int cppRangeSeparator(std::string_view text) {
  int paren = 0;
  int square = 0;
  int brace = 0;
  int angle = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '(': ++paren; break;
      case ')': --paren; break;
      case '[': ++square; break;
      case ']': --square; break;
      case '{': ++brace; break;
      case '}': --brace; break;
      case '<':
        if (paren == 0 && square == 0 && brace == 0) ++angle;
        break;
      case '>':
        // The count does not go below zero, so the ">" of a "->" outside angle brackets cannot
        // unbalance it and hide a later separator.
        if (paren == 0 && square == 0 && brace == 0 && angle > 0) --angle;
        break;
      case ':': {
        if (paren != 0 || square != 0 || brace != 0 || angle != 0) break;
        bool before = i > 0 && text[i - 1] == ':';
        bool after = i + 1 < text.size() && text[i + 1] == ':';
        if (!before && !after) return static_cast<int>(i);
        break;
      }
      default: break;
    }
  }
  return -1;
}

BindingNames bindingPattern(std::string_view source, std::string_view text) { return PatternAt(source, text, 0); }

}  // namespace qm::matrixir
