#include "eval/lexer.h"

#include <array>

#include "support/format.h"
#include "support/unicode.h"

namespace qm::eval {
namespace {

struct Rune {
  char32_t r;
  size_t byte;  // byte offset in the source
};

bool identStart(char32_t r) { return r == '_' || r == '.' || unicode::IsLetter(r); }
bool identPart(char32_t r) { return identStart(r) || unicode::IsDigit(r); }

constexpr std::array<std::string_view, 20> kMultiOps = {
    "<<-", "->>", ":::", "[[", "]]", "<<", ">>", "<-", "->", "<=",
    ">=",  "==",  "!=",  "&&", "||", "%%", "%/%", "%in%", "::", "**"};
constexpr std::string_view kSingleOps = "+-*/^:~!?<>=&|$@%";

}  // namespace

Result<std::vector<token>> lex(std::string_view source) {
  std::vector<Rune> runes;
  runes.reserve(source.size());
  for (size_t b = 0; b < source.size();) {
    unicode::Decoded d = unicode::DecodeRune(source, b);
    runes.push_back({d.rune, b});
    b += d.size > 0 ? static_cast<size_t>(d.size) : 1;
  }
  const size_t n = runes.size();
  auto byteAt = [&](size_t i) { return i < n ? runes[i].byte : source.size(); };
  auto slice = [&](size_t from, size_t to) {
    return std::string(source.substr(byteAt(from), byteAt(to) - byteAt(from)));
  };

  std::vector<token> out;
  int depth = 0;
  size_t i = 0;
  while (i < n) {
    char32_t r = runes[i].r;
    int64_t pos = static_cast<int64_t>(i);
    if (r == '\n') {
      if (depth == 0) out.push_back({tokSemicolon, ";", pos});
      ++i;
      continue;
    }
    if (unicode::IsSpace(r)) {
      ++i;
      continue;
    }
    if (r == '#') {
      while (i < n && runes[i].r != '\n') ++i;
      continue;
    }
    if (identStart(r)) {
      size_t j = i + 1;
      while (j < n && identPart(runes[j].r)) ++j;
      out.push_back({tokIdent, slice(i, j), pos});
      i = j;
      continue;
    }
    if (unicode::IsDigit(r)) {
      size_t j = i + 1;
      while (j < n) {
        char32_t c = runes[j].r;
        if (unicode::IsDigit(c)) {
          ++j;
          continue;
        }
        if (c == '+' || c == '-') {
          char32_t p = runes[j - 1].r;
          if (p == 'e' || p == 'E') {
            ++j;
            continue;
          }
          break;
        }
        if (c < 0x80 && std::string_view(".eExXaAbBcCdDfF").find(static_cast<char>(c)) !=
                            std::string_view::npos) {
          ++j;
          continue;
        }
        break;
      }
      if (j < n && (runes[j].r == 'L' || runes[j].r == 'i')) ++j;
      out.push_back({tokNumber, slice(i, j), pos});
      i = j;
      continue;
    }
    if (r == '"' || r == '\'') {
      size_t j = i + 1;
      while (j < n && runes[j].r != r) {
        if (runes[j].r == '\\') ++j;
        ++j;
      }
      if (j < n) ++j;  // the closing quote
      if (j > n) j = n;
      out.push_back({tokString, slice(i, j), pos});
      i = j;
      continue;
    }
    tokenKind simple = tokEOF;
    switch (r) {
      case '(': simple = tokLParen; ++depth; break;
      case '[': simple = tokLBracket; ++depth; break;
      case ')': simple = tokRParen; if (depth > 0) --depth; break;
      case ']': simple = tokRBracket; if (depth > 0) --depth; break;
      case '{': simple = tokLBrace; break;
      case '}': simple = tokRBrace; break;
      case ',': simple = tokComma; break;
      case ';': simple = tokSemicolon; break;
      default: break;
    }
    if (simple != tokEOF) {
      out.push_back({simple, slice(i, i + 1), pos});
      ++i;
      continue;
    }
    std::string_view rest = source.substr(runes[i].byte);
    bool matched = false;
    for (std::string_view op : kMultiOps) {
      if (rest.substr(0, op.size()) == op) {
        out.push_back({tokOp, std::string(op), pos});
        i += op.size();  // operators are ASCII: one code point per byte
        matched = true;
        break;
      }
    }
    if (matched) continue;
    if (r < 0x80 && kSingleOps.find(static_cast<char>(r)) != std::string_view::npos) {
      out.push_back({tokOp, std::string(1, static_cast<char>(r)), pos});
      ++i;
      continue;
    }
    return Errorf("unexpected character %q at %d", qm::Rune{r}, pos);
  }
  out.push_back({tokEOF, "", static_cast<int64_t>(n)});
  return out;
}

}  // namespace qm::eval
