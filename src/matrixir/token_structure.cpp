/*
 * Validates bracket and string structure over a lexeme list, and rewrites source text using the
 * lexemes' positions. The rewriters share one scheme: they tokenize the text, copy the stretches
 * between changed tokens through RuneText, since token positions count code points, and move a
 * cursor past each replaced token. protectLiterals comes before textual rewrites and the restore
 * function it returns comes after them, both using one shared map. normalizeIndexes first runs
 * AnalyzeTokenStructure and takes its bracket pairs from there. The remaining helpers filter
 * tokens or test them for keywords.
 */
#include "matrixir/token_structure.h"

#include <charconv>
#include <limits>
#include <map>
#include <memory>

#include "matrixir/analyze.h"
#include "matrixir/text.h"
#include "matrixir/token_helpers.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm::matrixir {

namespace {

using tokens::IsDelim;

// First and last code points of a text (valid UTF-8, not empty).
char32_t FirstRune(std::string_view text) { return unicode::DecodeRune(text, 0).rune; }
char32_t LastRune(std::string_view text) {
  // The text must not be empty, or this subtraction wraps around; the caller tests for that first.
  std::size_t i = text.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return unicode::DecodeRune(text, i).rune;
}

std::string_view OpenerOf(std::string_view closer) {
  if (closer == ")") return "(";
  if (closer == "]") return "[";
  return "{";
}

}  // namespace

// Walks the tokens once with a stack of open bracket indexes, so the top is the only bracket a
// closer may match. The first problem met ends the walk with an error.
Result<TokenStructure> AnalyzeTokenStructure(const std::vector<Lexeme>& tokens) {
  const int64_t n = static_cast<int64_t>(tokens.size());
  TokenStructure st;
  st.Classes = NewMatrix(n, TokenClassCount);
  st.Pairs = NewSparseMatrix(n, n);
  std::vector<int64_t> stack;
  for (int64_t i = 0; i < n; ++i) {
    const Lexeme& t = tokens[static_cast<std::size_t>(i)];
    st.Classes.Set(i, static_cast<int64_t>(t.Class), 1);
    if (t.Class == TokenString) {
      // The length test catches a lone quote, whose first and last code points are the same
      // character and would otherwise pass as closed.
      if (t.End - t.Start < 2 || t.Text.empty() || FirstRune(t.Text) != LastRune(t.Text)) {
        return Errorf("unterminated string at %d", t.Start);
      }
    }
    if (t.Class != TokenDelimiter) continue;
    if (t.Text == "(" || t.Text == "[" || t.Text == "{") {
      stack.push_back(i);
    } else if (t.Text == ")" || t.Text == "]" || t.Text == "}") {
      if (stack.empty() || tokens[static_cast<std::size_t>(stack.back())].Text != OpenerOf(t.Text)) {
        return Errorf("unmatched delimiter %q at %d", t.Text, t.Start);
      }
      st.Pairs.Set(stack.back(), i, 1);
      stack.pop_back();
    }
  }
  if (!stack.empty()) {
    // The innermost open bracket is the one reported: for "([" that is the "[".
    const Lexeme& open = tokens[static_cast<std::size_t>(stack.back())];
    return Errorf("unclosed delimiter %q at %d", open.Text, open.Start);
  }
  // Each row of Classes holds a single 1, so multiplying by this column yields 1 for a token whose
  // class is selected and 0 for a string or comment.
  Matrix selector = NewMatrix(TokenClassCount, 1);
  for (int c = 0; c < TokenClassCount; ++c) {
    if (c != TokenString && c != TokenComment) selector.Set(c, 0, 1);
  }
  QM_TRY_ASSIGN(Matrix code, st.Classes.Multiply(selector));
  st.Code = code.Data;
  return st;
}

ProtectedText protectLiterals(std::string_view source, std::string_view text) {
  const std::vector<Lexeme> tokens = Tokenize(source, text);
  const RuneText runes(text);
  // The prefix grows by one underscore until the text does not contain it, so no name already in
  // the text can be mistaken for a placeholder.
  std::string prefix = "__matrix_literal_";
  while (Contains(text, prefix)) prefix.insert(prefix.begin(), '_');

  // The restore function outlives this call and may be copied, so it holds the map through shared
  // ownership.
  auto literals = std::make_shared<std::map<std::string, std::string, std::less<>>>();
  std::string out;
  out.reserve(text.size());
  int64_t copy = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Lexeme& t = tokens[i];
    if (t.Class == TokenString) {
      out.append(runes.Slice(copy, t.Start));
      // The token index makes each placeholder unique, and equal literals get separate entries. In
      // x = "a", with the string as token 2, the name ends in 2.
      std::string placeholder = prefix + std::to_string(i);
      out.append(placeholder);
      (*literals)[placeholder] = t.Text;
      copy = t.End;
    } else if (t.Class == TokenComment) {
      out.append(runes.Slice(copy, t.Start));
      copy = t.End;
    }
  }
  out.append(runes.Slice(copy, runes.size()));

  ProtectedText result;
  result.text = std::move(out);
  result.restore = [literals](std::string_view protected_text) {
    const std::vector<Lexeme> toks = Tokenize("r", protected_text);
    const RuneText r(protected_text);
    std::string restored;
    restored.reserve(protected_text.size());
    int64_t at = 0;
    for (const Lexeme& t : toks) {
      // Whole tokens are looked up rather than substrings, so a placeholder ending in 1 does not
      // match inside one ending in 12.
      auto it = literals->find(t.Text);
      if (it == literals->end()) continue;
      restored.append(r.Slice(at, t.Start));
      restored.append(it->second);
      at = t.End;
    }
    restored.append(r.Slice(at, r.size()));
    return restored;
  };
  return result;
}

namespace {

// The integer of a trimmed text with an optional sign, when it fits 64 bits.
bool ParseInt64(std::string_view s, int64_t& out) {
  if (s.empty()) return false;
  std::string_view digits = s;
  bool negative = false;
  if (digits[0] == '+' || digits[0] == '-') {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  // The magnitude is read unsigned because that of the smallest 64-bit integer is one more than
  // the largest signed value. That case is handled apart below, as negating it in signed form
  // would overflow.
  uint64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;
  if (negative) {
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) return false;
    out = magnitude == static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
              ? std::numeric_limits<int64_t>::min()
              : -static_cast<int64_t>(magnitude);
    return true;
  }
  if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
  out = static_cast<int64_t>(magnitude);
  return true;
}

}  // namespace

std::string normalizeIndexes(std::string_view source, std::string_view text, const Vector& profile) {
  const std::vector<Lexeme> tokens = Tokenize(source, text);
  auto structure = AnalyzeTokenStructure(tokens);
  if (!structure.ok()) return std::string(text);
  const bool one_based = profile[GrammarOneBasedIndex] != 0;
  const RuneText runes(text);
  const int n = static_cast<int>(tokens.size());

  // Only opening brackets receive a partner; closers and all other tokens keep -1, which the scan
  // below relies on to skip them.
  std::vector<int> partner(tokens.size(), -1);
  structure->Pairs.Each([&](int64_t open, int64_t close, double) {
    partner[static_cast<std::size_t>(open)] = static_cast<int>(close);
  });

  // rewrite(first, last, left, right), with an explicit stack in place of
  // recursion (bracket nesting comes from the input).
  struct Frame {
    // A frame covers tokens [first, last) and code points [left, right). left marks the text not
    // yet copied, e is the next token to scan, and open and close name the bracket group whose
    // rewritten content is awaited.
    int first, last;
    int64_t left, right;
    int e;
    std::string out;
    int open = -1, close = -1;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{0, n, 0, runes.size(), 0, {}});
  std::string finished;
  bool have_child = false;
  std::string child;
  while (!stack.empty()) {
    std::size_t top = stack.size() - 1;
    if (have_child) {
      Frame& f = stack[top];
      const Lexeme& open = tokens[static_cast<std::size_t>(f.open)];
      const Lexeme& close = tokens[static_cast<std::size_t>(f.close)];
      // The look back stops at the frame's first token, so a bracket that begins a group is a
      // list, not an index: zero-based x[[1]] becomes x[(c(1)) + 1].
      int p = f.open - 1;
      while (p >= f.first && (tokens[static_cast<std::size_t>(p)].Class == TokenNewline ||
                              tokens[static_cast<std::size_t>(p)].Class == TokenComment)) {
        --p;
      }
      bool index = false;
      if (p >= f.first) {
        const Lexeme& prev = tokens[static_cast<std::size_t>(p)];
        index = prev.Class == TokenIdentifier || IsDelim(prev, ")") || IsDelim(prev, "]");
      }
      if (index) {
        f.out += "[";
        int64_t value = 0;
        // One text token alone indexes by key. It is looked for among the
        // tokens between the brackets as written (a single text token has
        // nothing rewritten inside): tokenizing each level's rewritten child
        // again made deep nesting quadratic.
        bool key = false;
        if (!one_based) {
          std::size_t words = 0;
          bool text = false;
          for (int i = f.open + 1; i < f.close; ++i) {
            const Lexeme& t = tokens[static_cast<std::size_t>(i)];
            if (t.Class == TokenNewline || t.Class == TokenComment) continue;
            ++words;
            text = t.Class == TokenString;
          }
          key = words == 1 && text;
        }
        if (one_based || key) {
          // A text indexes by key, not by position.
          f.out += child;
        } else if (ParseInt64(Trim(child), value) && value < std::numeric_limits<int64_t>::max()) {
          // A plain integer is folded, so a[0] becomes a[1]. The largest 64-bit value is kept out
          // of this branch because adding one would overflow; it takes the written-out form below.
          f.out += std::to_string(value + 1);
        } else {
          // The parentheses keep the whole index as one operand: a[i] becomes a[(i) + 1].
          f.out += "(" + child + ") + 1";
        }
        f.out += "]";
      } else {
        f.out += "c(" + child + ")";
      }
      // Copying and scanning resume just after the closing bracket, since the child frame has
      // already covered everything inside.
      f.left = close.End;
      f.e = f.close + 1;
      (void)open;
      f.open = f.close = -1;
      have_child = false;
    }
    Frame& f = stack[top];
    bool descended = false;
    while (f.e < f.last) {
      const Lexeme& t = tokens[static_cast<std::size_t>(f.e)];
      const int k = partner[static_cast<std::size_t>(f.e)];
      // Only "[" opens a new frame. Parentheses and braces are scanned through in the current one,
      // so square brackets inside them are still found.
      if (IsDelim(t, "[") && k > f.e && k < f.last) {
        f.out.append(runes.Slice(f.left, t.Start));
        f.open = f.e;
        f.close = k;
        Frame inner{f.e + 1, k, t.End, tokens[static_cast<std::size_t>(k)].Start, f.e + 1, {}};
        // Pushing may move the frames in memory, so the reference f must not be used afterwards;
        // the outer loop takes a fresh one.
        stack.push_back(std::move(inner));
        descended = true;
        break;
      }
      ++f.e;
    }
    if (descended) continue;
    Frame& done = stack[top];
    done.out.append(runes.Slice(done.left, done.right));
    std::string result = std::move(done.out);
    stack.pop_back();
    if (stack.empty()) {
      finished = std::move(result);
    } else {
      // The finished text is handed to the enclosing frame, which on the next pass wraps it as an
      // index or as c(...).
      child = std::move(result);
      have_child = true;
    }
  }
  return finished;
}

std::vector<Lexeme> significant(const std::vector<Lexeme>& tokens) {
  std::vector<Lexeme> out;
  out.reserve(tokens.size());
  for (const Lexeme& t : tokens) {
    if (t.Class != TokenNewline && t.Class != TokenComment) out.push_back(t);
  }
  return out;
}

bool startsKeyword(const std::vector<Lexeme>& tokens, std::string_view keyword) {
  for (const Lexeme& t : tokens) {
    // The first identifier alone decides, so a keyword that comes after another name gives false.
    if (t.Class == TokenIdentifier) return LowerText(t.Text) == LowerText(keyword);
  }
  return false;
}

bool isFunctionWord(std::string_view source, std::string_view text) {
  if (IsFunctionKeyword(source, text)) return true;
  const std::string lower = LowerText(text);
  return lower == "pub" || lower == "static";
}

bool isFunctionWord(std::string_view source, const Lexeme& token) {
  if (token.Class != TokenIdentifier) return false;
  // The size is tested before indexing because a token may carry fewer axes. A token without the
  // function axis is still judged by its text.
  if (token.Axes.size() > static_cast<std::size_t>(LexFunction) && token.Axes[LexFunction] != 0) return true;
  return isFunctionWord(source, token.Text);
}

}  // namespace qm::matrixir
