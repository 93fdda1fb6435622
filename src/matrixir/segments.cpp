/*
 * Walks the token list once, gathering tokens in a buffer that is written out as a segment at each
 * boundary. Bracket depth decides whether a line end or ";" is a boundary; a brace judged to open
 * a block leaves the depth alone, so the statements inside the block are still cut one by one. The
 * pairs in the token structure tell where such a block closes. A second pass then merges else
 * lines with the closing brace before them. Token positions must refer to the code passed along
 * with them, because indentation is read back from it.
 */
#include "matrixir/segments.h"

#include "lang/language.h"
#include "matrixir/classify.h"
#include "matrixir/lexer.h"
#include "matrixir/text.h"
#include "matrixir/token_helpers.h"
#include "support/unicode.h"

namespace qm::matrixir {

// A tab adds 4 wherever it stands and does not align to a stop: blank, tab, blank gives 1 + 4 + 1
// = 6.
int indentation(std::string_view text) {
  int width = 0;
  for (char c : text) {
    if (c == ' ') {
      width += 1;
    } else if (c == '\t') {
      width += 4;
    } else {
      break;
    }
  }
  return width;
}

namespace {

bool IsOperator(const Lexeme& t, std::string_view text) { return t.Class == TokenOperator && t.Text == text; }
using tokens::IsDelim;

// Good for a single run: Run moves the result out and Seek only goes forward. The tokens and
// structure are held by reference and must outlive the object, which must not be copied because
// code_ may view its own owned_code_.
class Segmenter {
 public:
  Segmenter(std::string_view source, std::string_view code, const std::vector<Lexeme>& tokens,
            const TokenStructure& structure)
      : source_(source), code_(code), tokens_(tokens), structure_(structure) {
    // Positions count the code points of the decoded text (an invalid byte
    // is one U+FFFD).
    if (!unicode::ValidUTF8(code)) {
      owned_code_ = unicode::SanitizeUTF8(code);
      code_ = owned_code_;
    }
    const std::size_t n = tokens.size();
    next_significant_.assign(n, -1);
    // Filled from the back, so each entry holds the index of the nearest later token that is
    // neither newline nor comment, or -1 when none follows.
    for (int k = static_cast<int>(n) - 2, next = -1; k >= 0; --k) {
      const Lexeme& t = tokens[static_cast<std::size_t>(k + 1)];
      if (t.Class != TokenNewline && t.Class != TokenComment) next = k + 1;
      next_significant_[static_cast<std::size_t>(k)] = next;
    }
    block_open_.assign(n, 0);
    block_close_.assign(n, 0);
    // `source` is the name of the language; the program text is `code`.
    const auto language = LanguageNamed(source);
    braces_ = !(language == LanguageId::Python || language == LanguageId::Nim || language == LanguageId::Julia);
    rust_ = language == LanguageId::Rust;
    r_ = language == LanguageId::R;
  }

  std::vector<sourceLine> Run() {
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      const Lexeme& t = tokens_[i];
      // Comments never reach current_, so the continuation checks see the last real token even
      // when a comment ends the line.
      if (t.Class == TokenComment) continue;
      if (t.Class == TokenNewline) {
        if (depth_ == 0) {
          newline_ = true;
          // With an empty buffer all three checks are false and Flush writes nothing, so blank
          // lines leave no segment.
          if (ConditionalContinuation(i) || FunctionHeaderContinuation(i) || OperatorContinuation()) {
            b_.push_back(' ');
          } else {
            Flush();
          }
        } else if (!b_.empty()) {
          b_.push_back(' ');
        }
        continue;
      }
      if (depth_ == 0 && IsDelim(t, ";") && !BracketlessFor()) {
        Flush(true);
        continue;
      }
      if (depth_ == 0 && IsDelim(t, "{")) {
        // Must run before MarkBlock, which judges the header in current_; that is empty until the
        // previous segment is taken back.
        if (current_.empty()) ReopenHeader(i);
        MarkBlock(i);
      }
      // The first Flush ends a last statement that has no separator: "if (c) { x }" gives "if (c)
      // {", "x" and "}". The depth stays as it is, since the opening brace did not raise it.
      if (block_close_[i]) {
        Flush();
        AppendToken(t);
        Flush();
        continue;
      }
      AppendToken(t);
      if (block_open_[i]) {
        Flush();
      } else if (t.Class == TokenDelimiter) {
        if (t.Text == "(" || t.Text == "[" || t.Text == "{") {
          ++depth_;
        } else if (t.Text == ")" || t.Text == "]" || t.Text == "}") {
          --depth_;
        }
      }
    }
    Flush();
    JoinElse();
    return std::move(out_);
  }

 private:
  // A for header whose clauses are not in brackets (Go's "for i := 0; i <
  // n; i++ {"): its ";" separate clauses, not statements.
  bool BracketlessFor() const {
    // A bracketed header needs no exception, as its ";" lie at depth 1. Excluding it here lets the
    // ";" after "for (...) x" end the statement.
    return startsKeyword(current_, "for") && !(current_.size() > 1 && IsDelim(current_[1], "("));
  }

  // Whether `header` followed by the "{" at `i` opens a block.
  bool OpensBlock(const std::vector<Lexeme>& header, std::string_view text, std::size_t i) const {
    const std::string line = std::string(Trim(text)) + " {";
    std::vector<Lexeme> header_tokens = header;
    header_tokens.push_back(tokens_[i]);
    bool opens = isFunctionHeader(source_, header_tokens, line) || isObjectWrapper(header_tokens, line) ||
                 isClassHeader(header_tokens, line);
    for (std::string_view k : {"if", "else", "while", "for", "foreach"}) opens = opens || startsKeyword(header, k);
    opens = opens || (startsKeyword(header, "repeat") && IsLoopKeyword(source_, "repeat"));
    // Rust's endless loop.
    opens = opens || (rust_ && header.size() == 1 && startsKeyword(header, "loop"));
    return opens;
  }

  // A "{" opening a line of its own after a block header that ended at the
  // line end (if (c) / {): the header is taken back and ends with it.
  void ReopenHeader(std::size_t i) {
    // A header that ended at ";" is a finished statement, as in "while (c); {", so the brace after
    // it does not belong to it.
    if (!braces_ || out_.empty() || last_semicolon_ || last_tokens_.empty()) return;
    if (!OpensBlock(last_tokens_, out_.back().text, i)) return;
    b_ = out_.back().text;
    start_ = out_.back().start;
    indent_ = out_.back().indent;
    continues_ = out_.back().continues;
    current_ = last_tokens_;
    // Restoring the end position makes AppendToken see a gap before the brace, so "if (c)" and "{"
    // become "if (c) {".
    previous_end_ = current_.back().End;
    out_.pop_back();
  }

  void MarkBlock(std::size_t i) {
    if (!OpensBlock(current_, b_, i)) return;
    block_open_[i] = 1;
    // The first nonzero cell to the right of the brace's own index is taken as its closing
    // partner.
    for (const auto& [col, value] : structure_.Pairs.RowCells(static_cast<int64_t>(i))) {
      if (col > static_cast<int64_t>(i) && value != 0 && col < static_cast<int64_t>(block_close_.size())) {
        block_close_[static_cast<std::size_t>(col)] = 1;
        break;
      }
    }
  }

  // Byte offset in the code of code-point position `pos`, found by walking
  // forward from the last position asked for (segment starts only grow).
  // Also remembers the last line feed passed.
  std::size_t Seek(int pos) {
    // Bytes of the form 10xxxxxx continue a code point, so a step covers one lead byte and those
    // after it, and rune_ grows by one.
    const auto* s = reinterpret_cast<const unsigned char*>(code_.data());
    while (rune_ < pos && byte_ < code_.size()) {
      if (s[byte_] == '\n') last_lf_ = static_cast<int64_t>(byte_);
      ++byte_;
      while (byte_ < code_.size() && (s[byte_] & 0xC0) == 0x80) ++byte_;
      ++rune_;
    }
    return byte_;
  }

  void AppendToken(const Lexeme& t) {
    if (b_.empty()) {
      continues_ = !newline_ && !out_.empty();
      newline_ = false;
      start_ = t.Start;
      std::size_t at = Seek(t.Start);
      // The line begins just after the last line feed passed, or at byte 0 while last_lf_ is still
      // -1. In "  a; b" both segments get indent 2, because the count stops at "a".
      std::size_t line = static_cast<std::size_t>(last_lf_ + 1);
      indent_ = line <= at ? indentation(code_.substr(line, at - line)) : 0;
      previous_end_ = t.Start;
    }
    // A gap of any width in the source becomes one blank: "a   +b" is stored as "a +b".
    if (previous_end_ < t.Start) b_.push_back(' ');
    b_.append(t.Text);
    previous_end_ = t.End;
    current_.push_back(t);
  }

  void Flush(bool semicolon = false) {
    std::string_view text = Trim(b_);
    if (!text.empty()) {
      sourceLine line;
      line.text = std::string(text);
      line.trim = line.text;
      line.indent = indent_;
      line.start = start_;
      line.tokens = significant(Tokenize(source_, line.text));
      line.semicolon = semicolon;
      line.continues = continues_;
      out_.push_back(std::move(line));
      // These keep their positions in the source, unlike line.tokens, which come from the segment
      // text; ReopenHeader relies on them.
      last_tokens_ = current_;
      last_semicolon_ = semicolon;
    }
    b_.clear();
    current_.clear();
  }

  const Lexeme* NextSignificant(std::size_t i) const {
    int k = next_significant_[i];
    return k < 0 ? nullptr : &tokens_[static_cast<std::size_t>(k)];
  }

  bool ConditionalContinuation(std::size_t i) const {
    if (current_.empty()) return false;
    const Lexeme& last = current_.back();
    if (IsOperator(last, "?")) return true;
    // A ":" holds the segment open only if a "?" came earlier in it; after a label it does not.
    if (IsOperator(last, ":")) {
      for (const Lexeme& t : current_) {
        if (IsOperator(t, "?")) return true;
      }
    }
    const Lexeme* next = NextSignificant(i);
    return next != nullptr && (IsOperator(*next, "?") || IsOperator(*next, ":"));
  }

  bool FunctionHeaderContinuation(std::size_t i) const {
    if (current_.empty()) return false;
    const Lexeme& last = current_.back();
    bool head = (last.Class == TokenIdentifier && isFunctionWord(source_, last.Text)) || last.Text == "\\";
    if (!head) return false;
    const Lexeme* next = NextSignificant(i);
    return next != nullptr && IsDelim(*next, "(");
  }

  // R reads on while an expression is incomplete: a line that ends in an
  // operator (1 +, a &&, x <-) goes on with the next line.
  bool OperatorContinuation() const {
    return r_ && !current_.empty() && current_.back().Class == TokenOperator;
  }

  void JoinElse() {
    for (std::size_t j = 1; j < out_.size(); ++j) {
      if (!HasPrefix(out_[j].trim, "else") || out_[j - 1].trim != "}") continue;
      out_[j].trim = "} " + out_[j].trim;
      out_[j].text = out_[j].trim;
      out_[j].tokens = significant(Tokenize(source_, out_[j].trim));
      // The brace's entry stays in the list with an empty trim and its text intact, so the number
      // of segments does not change.
      out_[j - 1].trim.clear();
    }
  }

  std::string_view source_;
  std::string owned_code_;
  std::string_view code_;
  const std::vector<Lexeme>& tokens_;
  const TokenStructure& structure_;
  std::vector<int> next_significant_;
  std::vector<char> block_open_;
  std::vector<char> block_close_;

  std::string b_;
  std::vector<Lexeme> current_;
  int start_ = 0;
  int indent_ = 0;
  int previous_end_ = 0;
  int depth_ = 0;
  std::vector<sourceLine> out_;
  // Blocks open with "{" (not by indentation or a closing "end").
  bool braces_ = true;
  bool rust_ = false;
  bool r_ = false;
  // A line end was passed since the current segment's first token.
  bool newline_ = false;
  bool continues_ = false;
  // The tokens of the last segment written, and whether it ended at ";".
  std::vector<Lexeme> last_tokens_;
  bool last_semicolon_ = false;

  std::size_t byte_ = 0;
  int rune_ = 0;
  int64_t last_lf_ = -1;
};

}  // namespace

std::vector<sourceLine> statementSegments(std::string_view source, std::string_view code,
                                          const std::vector<Lexeme>& tokens, const TokenStructure& structure) {
  return Segmenter(source, code, tokens, structure).Run();
}

}  // namespace qm::matrixir
