#include "support/unquote.h"

#include <cstdint>

#include "support/unicode.h"

namespace qm {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Decodes the body of a double-quoted literal; false on a bad escape.
bool decodeEscapes(std::string_view s, std::string& out) {
  out.clear();
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == '"') return false;  // an unescaped quote ends nothing here
    if (c != '\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= s.size()) return false;
    char e = s[i + 1];
    i += 2;
    switch (e) {
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case 'a': out.push_back('\a'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'v': out.push_back('\v'); break;
      case '\\': out.push_back('\\'); break;
      case '"': out.push_back('"'); break;
      // A single-quoted literal escapes its own quote ('it\'s').
      case '\'': out.push_back('\''); break;
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7': {
        if (i + 2 > s.size()) return false;
        int v = e - '0';
        for (int k = 0; k < 2; ++k) {
          char d = s[i + k];
          if (d < '0' || d > '7') return false;
          v = v * 8 + (d - '0');
        }
        if (v > 255) return false;
        out.push_back(static_cast<char>(v));
        i += 2;
        break;
      }
      case 'x':
      case 'u':
      case 'U': {
        size_t len = e == 'x' ? 2 : e == 'u' ? 4 : 8;
        if (i + len > s.size()) return false;
        uint32_t v = 0;
        for (size_t k = 0; k < len; ++k) {
          int h = hexValue(s[i + k]);
          if (h < 0) return false;
          v = v * 16 + static_cast<uint32_t>(h);
        }
        i += len;
        if (e == 'x') {
          out.push_back(static_cast<char>(v));
        } else {
          if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
          unicode::AppendRune(out, static_cast<char32_t>(v));
        }
        break;
      }
      default: return false;
    }
  }
  return true;
}

std::string unquote(std::string_view s) {
  if (s.size() < 2) return std::string(s);
  char q = s.front();
  if ((q != '"' && q != '\'') || s.back() != q) return std::string(s);
  std::string_view inner = s.substr(1, s.size() - 2);
  std::string body;
  body.reserve(inner.size() + 4);
  // A double quote the literal already escapes keeps its one backslash: only
  // a bare one (as a single-quoted literal holds it) gets a backslash, so
  // "say \"hi\"" reads as say "hi" rather than coming back as written.
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '\\' && i + 1 < inner.size()) {
      body.push_back(inner[i]);
      body.push_back(inner[++i]);
      continue;
    }
    if (inner[i] == '"') body.push_back('\\');
    body.push_back(inner[i]);
  }
  std::string decoded;
  if (!decodeEscapes(body, decoded)) return std::string(s);
  return decoded;
}

}  // namespace qm
