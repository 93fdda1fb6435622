#include "manytomany/batch_input.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "support/format.h"

namespace qm {
namespace {

// Incremental scanner that finds where the first top-level value ends.
class ValueEndScanner {
 public:
  // Feeds bytes [from, text.size()); returns the end offset of the first value
  // once known, or npos.
  size_t Feed(const std::string& text, size_t from) {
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
    size_t end = scanner.Feed(buf, scanned);
    scanned = buf.size();
    if (end != std::string::npos) {
      buf.resize(end);
      return buf;
    }
  }
}

}  // namespace qm
