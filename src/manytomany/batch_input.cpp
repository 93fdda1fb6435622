/*
 * Reads JSON from a file descriptor in two ways. ReadFirstJSONValue gathers bytes until a scanner
 * sees the first value end, and leaves checking to the parser. BatchReader instead checks syntax
 * as bytes pass through one 64 KiB buffer: Begin looks at the first byte, then Next hands out
 * array elements one per call, or Whole takes a value that is no array. Raw text is copied only
 * while a capture is open, and json::Parse builds values from those copies.
 */
#include "manytomany/batch_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "support/format.h"

namespace qm {
namespace {

// Incremental scanner that finds where the first top-level value ends.
class ValueEndScanner {
 public:
  // Feeds bytes [from, text.size()); returns the end offset of the first value
  // once known, or npos.
  size_t Feed(const std::string& text, size_t from) {
    // The state lives in members, so a string, escape or scalar cut off at the end of one chunk
    // carries on in the next call.
    for (size_t i = from; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (in_string_) {
        if (escape_) {
          escape_ = false;
        } else if (c == '\\') {
          escape_ = true;
        } else if (c == '"') {
          in_string_ = false;
          if (depth_ == 0) return i + 1;
        }
        continue;
      }
      if (in_scalar_) {
        // The delimiter is not part of the scalar: "12 " gives 2, whereas a string or container
        // ends one past its closing byte.
        if (isDelimiter(c)) return i;
        continue;
      }
      switch (c) {
        case ' ': case '\t': case '\n': case '\r':
          break;
        case '"':
          in_string_ = true;
          break;
        case '[': case '{':
          ++depth_;
          break;
        case ']': case '}':
          // Both bracket kinds share one counter, so "[}" ends here as well. A stray closer at
          // depth 0 is returned with its byte, which lets the parser see it.
          if (depth_ > 0) --depth_;
          if (depth_ == 0) return i + 1;
          break;
        default:
          // A scalar at the top level ends at the next delimiter; inside a
          // container it is just skipped. Anything malformed is left to the
          // JSON reader, which sees it within the bytes returned.
          if (depth_ == 0) {
            if (c == ',' || c == ':') return i + 1;
            in_scalar_ = true;
          }
          break;
      }
    }
    return std::string::npos;
  }

 private:
  static bool isDelimiter(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == ',' || c == ':' || c == '"';
  }
  int64_t depth_ = 0;
  bool in_string_ = false;
  bool escape_ = false;
  bool in_scalar_ = false;
};

}  // namespace

Result<std::string> ReadFirstJSONValue(int fd) {
  std::string buf;
  // A file's bytes are read into one buffer sized from it, not grown.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    // Only bytes past the current offset count: a 100-byte file already read up to 40 reserves 60.
    // For a pipe nothing is reserved and the buffer grows as data arrives.
    if (at >= 0 && st.st_size > at) buf.reserve(static_cast<size_t>(st.st_size - at));
  }
  ValueEndScanner scanner;
  size_t scanned = 0;
  char chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Errorf("read standard input: %s", std::strerror(errno));
    }
    if (n == 0) return buf;  // end of input: the reader judges what is there
    buf.append(chunk, static_cast<size_t>(n));
    // Scanning starts at the bytes just appended, so a value spanning many chunks is not scanned
    // again from its start.
    size_t end = scanner.Feed(buf, scanned);
    scanned = buf.size();
    if (end != std::string::npos) {
      buf.resize(end);
      return buf;
    }
  }
}

// ---------------------------------------------------------------- BatchReader

namespace {

constexpr size_t kChunk = size_t{1} << 16;

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isHex(int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string quoteByte(int c) {
  switch (c) {
    case '\'': return "'\\''";
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    case '\t': return "'\\t'";
    default: break;
  }
  if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  // Other bytes are written as two hex digits: 0xE9 splits into 14 and 9, giving '\xe9'.
  static const char kHex[] = "0123456789abcdef";
  std::string s = "'\\x";
  s.push_back(kHex[(c >> 4) & 15]);
  s.push_back(kHex[c & 15]);
  s.push_back('\'');
  return s;
}

}  // namespace

// The batch's bytes through one fixed buffer. A value being read can be
// captured (copied out as it passes) up to a limit; every value is checked
// as JSON whether captured or not, so a member passed over costs no memory.
class BatchReader::stream {
 public:
  explicit stream(int fd) : fd_(fd), buf_(new char[kChunk]) {}

  // The next byte, or -1 at the end of the input (or after a read failure).
  int peek() {
    // Refills only once the buffered bytes are used up, so the byte returned stays current until
    // advance(). The cast keeps bytes from 0x80 up from turning negative and passing for the end
    // of input.
    if (pos_ == len_ && !fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_]);
  }
  void advance() { ++pos_; }
  uint64_t offset() const { return base_ + pos_; }

  void skipSpace() {
    for (int c = peek(); c >= 0 && isSpace(c); c = peek()) advance();
  }

  // Starts copying the bytes read into `to`, at most `limit` of them.
  void startCapture(std::string* to, uint64_t limit) {
    // The target should start empty, since its size counts towards the limit, and must outlive the
    // capture. A byte peeked but not consumed is still copied.
    capture_ = to;
    limit_ = limit;
    from_ = pos_;
    overflow_ = false;
  }
  // Ends the copy: false when the bytes passed the limit (`to` is then empty).
  bool endCapture() {
    flushCapture();
    capture_ = nullptr;
    return !overflow_;
  }

  Error fail(const std::string& problem) const {
    return Error::New(problem + " at offset " + std::to_string(offset()));
  }
  Error unexpectedEnd() const { return readError_ ? readError_ : fail("unexpected end of JSON input"); }
  Error badChar(std::string_view context) {
    // Callers test for the end of input first, so peek() gives a real byte here. It is not
    // consumed, so the offset is its own: in "[1 2]" the 2 is reported at offset 3.
    return fail("invalid character " + quoteByte(peek()) + " " + std::string(context));
  }

  // Reads one JSON value, checking its syntax; `depth` containers are open
  // around it.
  Error value(int depth, int maxDepth) {
    // This stack replaces recursion, so deep nesting does not use up the call stack.
    std::vector<char> open;  // '[' or '{' of the containers open in the value
    for (;;) {
      skipSpace();
      int c = peek();
      if (c < 0) return unexpectedEnd();
      bool opened = false;
      switch (c) {
        case '[':
        case '{': {
          // With depth 1 and maxDepth 3, two nested containers may open and a third is refused, as
          // 1 + 2 >= 3.
          if (depth + static_cast<int>(open.size()) >= maxDepth) return fail("exceeded max depth");
          advance();
          open.push_back(static_cast<char>(c));
          skipSpace();
          const int next = peek();
          if (next < 0) return unexpectedEnd();
          // An empty container is already a complete value, so opened stays false and control goes
          // on to the closing loop. After a comma, as in "[1,]", this test is not reached and the
          // closer is refused as no value.
          if (next == (c == '{' ? '}' : ']')) {
            advance();
            open.pop_back();
            break;
          }
          if (c == '{') QM_TRY(memberKey());
          opened = true;
          break;
        }
        case '"': QM_TRY(string()); break;
        case 't': QM_TRY(literal("true")); break;
        case 'f': QM_TRY(literal("false")); break;
        case 'n': QM_TRY(literal("null")); break;
        default:
          if (c == '-' || isDigit(c)) {
            QM_TRY(number());
          } else {
            return badChar("looking for beginning of value");
          }
      }
      if (opened) continue;
      // After a complete value: close containers or go on to the next slot.
      for (;;) {
        // One value can complete several containers: after the 1 in "[[1]]" this loop pops twice,
        // finds the stack empty and returns without looking at what follows.
        if (open.empty()) return Error();
        skipSpace();
        c = peek();
        if (c < 0) return unexpectedEnd();
        if (c == ',') {
          advance();
          if (open.back() == '{') {
            skipSpace();
            if (peek() < 0) return unexpectedEnd();
            QM_TRY(memberKey());
          }
          break;
        }
        if (c == (open.back() == '{' ? '}' : ']')) {
          advance();
          open.pop_back();
          continue;
        }
        return badChar(open.back() == '{' ? "after object key:value pair" : "after array element");
      }
    }
  }

  // At a member key: reads `"key" :`.
  Error memberKey() {
    if (peek() != '"') return badChar("looking for beginning of object key string");
    QM_TRY(string());
    skipSpace();
    if (peek() < 0) return unexpectedEnd();
    if (peek() != ':') return badChar("after object key");
    advance();
    return Error();
  }

  // A string literal, at its opening quote.
  Error string() {
    advance();
    for (;;) {
      // Runs over plain bytes without a peek() for each. It also stops at the end of the buffer;
      // peek() then refills, and an ordinary byte leads back here through the continue below.
      while (pos_ < len_) {
        const unsigned char b = static_cast<unsigned char>(buf_[pos_]);
        if (b == '"' || b == '\\' || b < 0x20) break;
        ++pos_;
      }
      int c = peek();
      if (c < 0) return unexpectedEnd();
      if (c == '"') {
        advance();
        return Error();
      }
      if (c < 0x20) return badChar("in string literal");
      if (c != '\\') continue;
      advance();
      c = peek();
      if (c < 0) return unexpectedEnd();
      switch (c) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
          advance();
          break;
        case 'u':
          advance();
          for (int i = 0; i < 4; ++i) {
            c = peek();
            if (c < 0) return unexpectedEnd();
            if (!isHex(c)) return badChar("in \\u hexadecimal character escape");
            advance();
          }
          break;
        default:
          return badChar("in string escape code");
      }
    }
  }

  Error literal(std::string_view word) {
    for (char w : word) {
      const int c = peek();
      if (c < 0) return unexpectedEnd();
      if (c != static_cast<unsigned char>(w)) {
        return badChar("in literal " + std::string(word) + " (expecting " + quoteByte(static_cast<unsigned char>(w)) +
                       ")");
      }
      advance();
    }
    return Error();
  }

  Error number() {
    if (peek() == '-') advance();
    int c = peek();
    if (c < 0) return unexpectedEnd();
    // A leading zero stands alone: in a nested "[01]" the number ends after the 0, and value()
    // refuses the 1 where a comma or bracket has to come.
    if (c == '0') {
      advance();
    } else if (c >= '1' && c <= '9') {
      while (isDigit(peek())) advance();
    } else {
      return badChar("in numeric literal");
    }
    if (peek() == '.') {
      advance();
      c = peek();
      if (c < 0) return unexpectedEnd();
      if (!isDigit(c)) return badChar("after decimal point in numeric literal");
      while (isDigit(peek())) advance();
    }
    if (peek() == 'e' || peek() == 'E') {
      advance();
      if (peek() == '+' || peek() == '-') advance();
      c = peek();
      if (c < 0) return unexpectedEnd();
      if (!isDigit(c)) return badChar("in exponent of numeric literal");
      while (isDigit(peek())) advance();
    }
    return Error();
  }

 private:
  bool fill() {
    if (eof_) return false;
    // The order matters: captured bytes must be copied before the read overwrites them, and base_
    // must take in len_ before it is cleared, so that offset() is the same before and after a
    // refill.
    flushCapture();
    base_ += len_;
    pos_ = len_ = from_ = 0;
    for (;;) {
      const ssize_t n = ::read(fd_, buf_.get(), kChunk);
      if (n < 0 && errno == EINTR) continue;
      // A failed read ends the input as end of file does, but unexpectedEnd() then reports this
      // error instead of a syntax error. Once eof_ is set the descriptor is not read again.
      if (n < 0) readError_ = Errorf("read standard input: %s", std::strerror(errno));
      if (n <= 0) {
        eof_ = true;
        return false;
      }
      len_ = static_cast<size_t>(n);
      return true;
    }
  }

  void flushCapture() {
    if (capture_ != nullptr && !overflow_) {
      const size_t n = pos_ - from_;
      // With a limit of 10 and 8 bytes held, 2 more fit and 3 do not. On overflow the swap
      // releases the copy's memory, while reading and checking go on.
      if (capture_->size() + n > limit_) {
        overflow_ = true;
        std::string().swap(*capture_);
      } else {
        capture_->append(buf_.get() + from_, n);
      }
    }
    from_ = pos_;
  }

  int fd_;
  std::unique_ptr<char[]> buf_;
  size_t pos_ = 0;
  size_t len_ = 0;
  uint64_t base_ = 0;  // offset in the input of buf_[0]
  bool eof_ = false;
  Error readError_;
  std::string* capture_ = nullptr;
  uint64_t limit_ = 0;
  size_t from_ = 0;  // the first byte of the buffer not yet captured
  bool overflow_ = false;
};

BatchReader::BatchReader(int fd, Options options)
    : options_(std::move(options)), in_(std::make_unique<stream>(fd)) {}

// Defined here because destroying the unique_ptr needs the complete stream type, which the header
// only declares.
BatchReader::~BatchReader() = default;

Result<bool> BatchReader::Begin() {
  in_->skipSpace();
  const int c = in_->peek();
  if (c < 0) return in_->unexpectedEnd();
  // The first byte of a value that is no array stays unconsumed, so Whole() starts on it.
  if (c != '[') return false;
  in_->advance();
  return true;
}

Result<json::Value> BatchReader::Whole() {
  std::string raw;
  in_->startCapture(&raw, options_.element_limit);
  QM_TRY(in_->value(0, options_.max_depth));
  // By now the whole value has been read and checked, so a syntax error is reported ahead of the
  // size.
  if (!in_->endCapture()) {
    return Errorf("the batch is not an array of requests (a value of more than %d bytes)", options_.element_limit);
  }
  json::ParseOptions parse;
  parse.max_depth = options_.max_depth;
  return json::Parse(raw, parse);
}

Result<std::optional<BatchElement>> BatchReader::Next() {
  if (done_) return std::optional<BatchElement>();
  in_->skipSpace();
  const int c = in_->peek();
  if (c < 0) return in_->unexpectedEnd();
  // A comma before the first element gets past this test and is refused in readElement() as no
  // value. After a later comma an element has to follow, so "[1,]" fails there too.
  if (c == ']' || (!first_ && c != ',')) {
    if (c != ']') return in_->badChar("after array element");
    in_->advance();
    done_ = true;
    return std::optional<BatchElement>();
  }
  if (!first_) in_->advance();
  first_ = false;
  in_->skipSpace();
  BatchElement element;
  QM_TRY(readElement(element));
  return std::optional<BatchElement>(std::move(element));
}

Error BatchReader::readElement(BatchElement& element) {
  stream& in = *in_;
  const uint64_t start = in.offset();
  const uint64_t limit = options_.element_limit;
  json::ParseOptions parse;
  int c = in.peek();
  if (c < 0) return in.unexpectedEnd();
  if (c != '{') {
    std::string raw;
    in.startCapture(&raw, limit);
    // Depth 1 stands for the batch array. The parser sees the element alone, so its own limit is
    // lowered by one to match.
    QM_TRY(in.value(1, options_.max_depth));
    const bool whole = in.endCapture();
    element.bytes = in.offset() - start;
    element.over_limit = !whole;
    // Being over the limit is not an error: the size and flag are set, the value is left as
    // constructed, and the stream stands just after the element, ready for Next().
    if (!whole) return Error();
    parse.max_depth = options_.max_depth - 1;
    QM_TRY_ASSIGN(element.value, json::Parse(raw, parse));
    return Error();
  }
  if (options_.max_depth <= 1) return in.fail("exceeded max depth");
  in.advance();
  element.value = json::Value::Object();
  std::vector<json::Member>& members = element.value.members();
  // Past the limit only the members kept over it stay.
  auto passLimit = [&] {
    element.over_limit = true;
    std::vector<json::Member> kept;
    // Members built under the wider filter before the limit was passed are judged again here; with
    // no keep_over_limit set, none stay.
    for (json::Member& m : members) {
      if (options_.keep_over_limit && options_.keep_over_limit(m.first)) kept.push_back(std::move(m));
    }
    members = std::move(kept);
  };
  in.skipSpace();
  c = in.peek();
  if (c < 0) return in.unexpectedEnd();
  if (c == '}') {
    in.advance();
    element.bytes = in.offset() - start;
    return Error();
  }
  // A key longer than this (escapes included) is no key a reader keeps.
  constexpr uint64_t kKeyLimit = 1024;
  // Two levels come off, for the batch array and this object, in step with the depth of 2 given to
  // value() below.
  parse.max_depth = options_.max_depth - 2;
  for (;;) {
    in.skipSpace();
    if (in.peek() < 0) return in.unexpectedEnd();
    if (in.peek() != '"') return in.badChar("looking for beginning of object key string");
    std::string rawKey;
    in.startCapture(&rawKey, kKeyLimit);
    QM_TRY(in.string());
    const bool keyWhole = in.endCapture();
    in.skipSpace();
    if (in.peek() < 0) return in.unexpectedEnd();
    if (in.peek() != ':') return in.badChar("after object key");
    in.advance();
    in.skipSpace();
    std::string key;
    bool keep = false;
    if (keyWhole) {
      auto k = json::Parse(rawKey);
      if (k.ok() && k->is_string()) {
        key = k->text();
        // The size so far includes this key and its colon, so a member whose value starts past the
        // limit is already judged by keep_over_limit, even before passLimit() has run.
        const bool over = element.over_limit || in.offset() - start > limit;
        keep = over ? options_.keep_over_limit && options_.keep_over_limit(key) : options_.keep && options_.keep(key);
      }
    }
    if (keep) {
      std::string raw;
      in.startCapture(&raw, limit);
      QM_TRY(in.value(2, options_.max_depth));
      // A kept member whose value alone exceeds the limit is dropped without an error; the size
      // test below then marks the element.
      if (in.endCapture()) {
        QM_TRY_ASSIGN(json::Value value, json::Parse(raw, parse));
        members.emplace_back(std::move(key), std::move(value));
      }
    } else {
      QM_TRY(in.value(2, options_.max_depth));
    }
    // Sizes are counted as written, so members passed over without being built count too. The flag
    // makes passLimit() run at most once per element.
    if (!element.over_limit && in.offset() - start > limit) passLimit();
    in.skipSpace();
    c = in.peek();
    if (c < 0) return in.unexpectedEnd();
    if (c != ',' && c != '}') return in.badChar("after object key:value pair");
    in.advance();
    if (c == '}') break;
  }
  element.bytes = in.offset() - start;
  return Error();
}

}  // namespace qm
