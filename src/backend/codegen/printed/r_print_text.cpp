/*
 * Walks the text one byte at a time, named escapes first and octal ones for the control bytes left
 * over; bytes from 0x80 up pass unchanged, so UTF-8 sequences stay whole.
 */
#include "backend/codegen/printed/r_print_text.h"

namespace qm {

std::string rPrintedText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\a': out += "\\a"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\v': out += "\\v"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7f) {
      out += '\\';
      // Three octal digits, the top two bits first: 0x1b becomes \033 and 0x7f becomes \177.
      out += static_cast<char>('0' + (c >> 6));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
      continue;
    }
    out += ch;
  }
  return out;
}

}  // namespace qm
