/*
 * Scans the source in one forward pass, with no backtracking. The first character that is not
 * skipped picks the kind of token, and next() consumes characters until that token ends; lex
 * repeats this up to tokEOF or the first error. The byte offset and the code-point index must
 * advance together, since the first cuts the text and the second is reported as the position.
 */
#include "eval/lexer.h"

#include <array>

#include "support/format.h"
#include "support/unicode.h"

namespace qm::eval {
namespace {

bool identStart(char32_t r) { return r == '_' || r == '.' || unicode::IsLetter(r); }
bool identPart(char32_t r) { return identStart(r) || unicode::IsDigit(r); }

// The first match wins, so a longer operator must stand before its own prefixes: with "<<" ahead
// of "<<-", the text "<<-" would split into "<<" and "-".
constexpr std::array<std::string_view, 20> kMultiOps = {
    "<<-", "->>", ":::", "[[", "]]", "<<", ">>", "<-", "->", "<=",
    ">=",  "==",  "!=",  "&&", "||", "%%", "%/%", "%in%", "::", "**"};
constexpr std::string_view kSingleOps = "+-*/^:~!?<>=&|$@%";

}  // namespace

char32_t lexer::runeAt(size_t b, size_t& size) const {
  unsigned char c = static_cast<unsigned char>(src_[b]);
  if (c < 0x80) {
    size = 1;
    return c;
  }
  unicode::Decoded d = unicode::DecodeRune(src_, b);
  // A size of at least 1 keeps the scanning loops moving when the decoder reports no length.
  size = d.size > 0 ? static_cast<size_t>(d.size) : 1;
  return d.rune;
}

Result<token> lexer::next() {
  const size_t n = src_.size();
  size_t size = 0;
  while (b_ < n) {
    const size_t start = b_;
    const int64_t pos = pos_;
    char32_t r = runeAt(b_, size);
    // Consumes the character at b_ (of `size` bytes).
    auto step = [&] {
      // Uses the size left by the latest runeAt, so each character must be decoded before it is
      // stepped over.
      b_ += size;
      ++pos_;
    };
    auto text = [&] { return src_.substr(start, b_ - start); };
    if (r == '\n') {
      step();
      if (depth_ == 0) return token{tokSemicolon, ";", pos};
      continue;
    }
    if (unicode::IsSpace(r)) {
      step();
      continue;
    }
    if (r == '#') {
      // Stops before the newline, so the next round can still turn it into a separator.
      while (b_ < n && src_[b_] != '\n') {
        runeAt(b_, size);
        step();
      }
      continue;
    }
    if (identStart(r)) {
      step();
      while (b_ < n && identPart(runeAt(b_, size))) step();
      return token{tokIdent, text(), pos};
    }
    if (unicode::IsDigit(r)) {
      step();
      char32_t prev = r;
      while (b_ < n) {
        char32_t c = runeAt(b_, size);
        // A sign continues the number only right after an exponent letter: "1e-5" is one token,
        // while "1-5" stops after "1".
        bool more = unicode::IsDigit(c) ||
                    ((c == '+' || c == '-') && (prev == 'e' || prev == 'E')) ||
                    (c < 0x80 && c != '+' && c != '-' &&
                     std::string_view(".eExXaAbBcCdDfF").find(static_cast<char>(c)) != std::string_view::npos);
        if (!more) break;
        step();
        prev = c;
      }
      if (b_ < n && (src_[b_] == 'L' || src_[b_] == 'i')) {
        size = 1;
        step();
      }
      return token{tokNumber, text(), pos};
    }
    if (r == '"' || r == '\'') {
      step();
      while (b_ < n) {
        char32_t c = runeAt(b_, size);
        step();
        if (c == r) break;
        if (c == '\\' && b_ < n) {  // the escaped character, whatever it is
          runeAt(b_, size);
          step();
        }
      }
      return token{tokString, text(), pos};
    }
    tokenKind simple = tokEOF;
    switch (r) {
      case '(': simple = tokLParen; ++depth_; break;
      case '[': simple = tokLBracket; ++depth_; break;
      // Stopping at zero keeps a surplus closer from making the depth negative, which would stop
      // later newlines from separating statements.
      case ')': simple = tokRParen; if (depth_ > 0) --depth_; break;
      case ']': simple = tokRBracket; if (depth_ > 0) --depth_; break;
      case '{': simple = tokLBrace; break;
      case '}': simple = tokRBrace; break;
      case ',': simple = tokComma; break;
      case ';': simple = tokSemicolon; break;
      default: break;
    }
    if (simple != tokEOF) {
      step();
      return token{simple, text(), pos};
    }
    std::string_view rest = src_.substr(b_);
    for (std::string_view op : kMultiOps) {
      if (rest.substr(0, op.size()) == op) {
        b_ += op.size();  // operators are ASCII: one code point per byte
        pos_ += static_cast<int64_t>(op.size());
        return token{tokOp, text(), pos};
      }
    }
    if (r < 0x80 && kSingleOps.find(static_cast<char>(r)) != std::string_view::npos) {
      step();
      return token{tokOp, text(), pos};
    }
    // Nothing is consumed here, so another call would report the same character again.
    return Errorf("unexpected character %q at %d", qm::Rune{r}, pos);
  }
  return token{tokEOF, "", pos_};
}

Result<std::vector<token>> lex(std::string_view source) {
  lexer l(source);
  std::vector<token> out;
  for (;;) {
    // An error returns at once and drops the tokens gathered so far.
    QM_TRY_ASSIGN(token t, l.next());
    out.push_back(t);
    if (t.kind == tokEOF) return out;
  }
}

}  // namespace qm::eval
