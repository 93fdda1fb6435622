#include "matrixir/segments.h"

#include "matrixir/classify.h"
#include "matrixir/text.h"
#include "support/unicode.h"

namespace qm::matrixir {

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
bool IsDelim(const Lexeme& t, std::string_view text) { return t.Class == TokenDelimiter && t.Text == text; }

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
    for (int k = static_cast<int>(n) - 2, next = -1; k >= 0; --k) {
      const Lexeme& t = tokens[static_cast<std::size_t>(k + 1)];
      if (t.Class != TokenNewline && t.Class != TokenComment) next = k + 1;
      next_significant_[static_cast<std::size_t>(k)] = next;
    }
    block_open_.assign(n, 0);
    block_close_.assign(n, 0);
  }

  std::vector<sourceLine> Run() {
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      const Lexeme& t = tokens_[i];
      if (t.Class == TokenComment) continue;
      if (t.Class == TokenNewline) {
        if (depth_ == 0) {
          if (ConditionalContinuation(i) || FunctionHeaderContinuation(i)) {
            b_.push_back(' ');
          } else {
            Flush();
          }
        } else if (!b_.empty()) {
          b_.push_back(' ');
        }
        continue;
      }
      if (depth_ == 0 && IsDelim(t, ";") && !startsKeyword(current_, "for")) {
        Flush();
        continue;
      }
      if (depth_ == 0 && IsDelim(t, "{")) MarkBlock(i);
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
  void MarkBlock(std::size_t i) {
    std::string header = std::string(Trim(b_)) + " {";
    std::vector<Lexeme> header_tokens = current_;
    header_tokens.push_back(tokens_[i]);
    bool opens = isFunctionHeader(header_tokens, header) || isObjectWrapper(header_tokens, header) ||
                 isClassHeader(header_tokens, header);
    for (std::string_view k : {"if", "else", "while", "for", "foreach", "repeat"}) opens = opens || startsKeyword(current_, k);
    if (!opens) return;
    block_open_[i] = 1;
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
      start_ = t.Start;
      std::size_t at = Seek(t.Start);
      std::size_t line = static_cast<std::size_t>(last_lf_ + 1);
      indent_ = line <= at ? indentation(code_.substr(line, at - line)) : 0;
      previous_end_ = t.Start;
    }
    if (previous_end_ < t.Start) b_.push_back(' ');
    b_.append(t.Text);
    previous_end_ = t.End;
    current_.push_back(t);
  }

  void Flush() {
    std::string_view text = Trim(b_);
    if (!text.empty()) {
      sourceLine line;
      line.text = std::string(text);
      line.trim = line.text;
      line.indent = indent_;
      line.start = start_;
      line.tokens = significant(Tokenize(source_, line.text));
      out_.push_back(std::move(line));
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
    bool head = (last.Class == TokenIdentifier && isFunctionWord(last.Text)) || last.Text == "\\";
    if (!head) return false;
    const Lexeme* next = NextSignificant(i);
    return next != nullptr && IsDelim(*next, "(");
  }

  void JoinElse() {
    for (std::size_t j = 1; j < out_.size(); ++j) {
      if (!HasPrefix(out_[j].trim, "else") || out_[j - 1].trim != "}") continue;
      out_[j].trim = "} " + out_[j].trim;
      out_[j].text = out_[j].trim;
      out_[j].tokens = significant(Tokenize(source_, out_[j].trim));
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
