/*
 * Turns assembly text into a list of instructions, one line at a time. parseX64Assembly cuts out a
 * line, drops its comment and surrounding blanks, and has asmLex split the rest into tokens;
 * parseAsmOperand then reads up to two operands, handing bracketed ones to ParseMemory. The
 * operand parsers take the whole token list and a start index, and report in `used` how many
 * tokens they consumed, which is how the caller finds the second operand. The first error ends the
 * reading, and no partial program is returned.
 */
#include "backend/binary/x64_assembly.h"

#include <cstdint>
#include <utility>

#include "support/format.h"

namespace qm {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Folds only `s`, so `lower` must already be in lower case: ("RAX", "rax") matches, ("rax", "RAX")
// does not.
bool EqualsLower(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Register number of a general register name (any letter case), or -1.
int RegisterNumber(std::string_view s) {
  // The index is the hardware encoding (rsp is 4, rbp is 5), so these numbers agree with those the
  // decoder reads from machine code. Reordering the table would break the comparison with xRSP
  // below.
  static constexpr std::string_view kNames[16] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi",
                                                  "r8",  "r9",  "r10", "r11", "r12", "r13", "r14", "r15"};
  for (int i = 0; i < 16; ++i) {
    if (EqualsLower(s, kNames[i])) return i;
  }
  return -1;
}

bool IsSizeWord(std::string_view s) {
  return EqualsLower(s, "qword") || EqualsLower(s, "dword") || EqualsLower(s, "word") || EqualsLower(s, "byte");
}

bool IsOperandKeyword(std::string_view s) {
  return IsSizeWord(s) || EqualsLower(s, "strict") || EqualsLower(s, "near") || EqualsLower(s, "short");
}

// Removes one "#" at most; "##5" becomes "#5", which parseAsmInteger then rejects.
std::string_view DropHash(std::string_view s) {
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  return s;
}

// Plain decimal digits (leading zeros allowed, no underscores), for xmm numbers.
bool ParseDecimal(std::string_view s, int64_t* value) {
  if (s.empty()) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests v * 10 + d <= INT64_MAX before multiplying. With v = 922337203685477580 the digit 7
    // still passes and 8 is refused.
    if (v > (static_cast<uint64_t>(INT64_MAX) - d) / 10) return false;
    v = v * 10 + d;
  }
  *value = static_cast<int64_t>(v);
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// `used` counts from "[" through "]": "[rbp-8]" is the five tokens "[", "rbp", "-", "8", "]", and
// i stops on the last, giving 4 + 1 - 0.
Result<asmOperand> ParseMemory(const std::vector<asmTok>& t, std::size_t first) {
  // t[first] is "[".
  std::size_t i = first + 1;
  while (i < t.size() && IsSizeWord(t[i].text)) ++i;
  if (i >= t.size()) return Error::New("assembly: unterminated memory operand");
  asmOperand out;
  if (EqualsLower(t[i].text, "rel")) {
    // Needs both the name and the closing bracket; "[rel x]" uses four tokens and becomes a plain
    // label operand, not kind 'm'.
    if (i + 2 < t.size() && t[i + 2].text == "]") {
      out.operand = xl(t[i + 1].text);
      out.used = i + 3 - first;
      return out;
    }
    return Error::New("assembly: malformed relative label");
  }
  const int base = RegisterNumber(t[i].text);
  if (base < 0) return Errorf("assembly: memory base %q is not a register", t[i].text);
  ++i;
  int64_t disp = 0;
  if (i < t.size() && (t[i].text == "+" || t[i].text == "-")) {
    // The lexer makes the sign a token of its own and parseAsmInteger accepts none, so the sign is
    // kept here and applied after parsing.
    const bool negative = t[i].text == "-";
    ++i;
    if (i >= t.size()) return Error::New("assembly: missing memory displacement");
    if (!parseAsmInteger(DropHash(t[i].text), &disp)) {
      return Errorf("assembly: invalid memory displacement %q", t[i].text);
    }
    if (negative) disp = -disp;  // disp <= INT64_MAX, so this never overflows
    ++i;
  }
  if (i >= t.size() || t[i].text != "]") return Error::New("assembly: unterminated memory operand");
  out.operand.Kind = 'm';
  out.operand.Reg = static_cast<uint8_t>(base);
  out.operand.Value = disp;
  out.operand.HasBase = true;
  out.used = i + 1 - first;
  return out;
}

}  // namespace

bool parseAsmInteger(std::string_view s, int64_t* value) {
  if (s.empty()) return false;
  unsigned base = 10;
  bool prefixed = false;  // a base prefix counts as a digit before an underscore
  if (s[0] == '0') {
    // OR with 0x20 folds the prefix letter to lower case. A bare "0x" is too short for a prefix,
    // so it goes on as octal and fails at the "x".
    const char c = s.size() >= 3 ? static_cast<char>(s[1] | 0x20) : 0;
    if (c == 'x' || c == 'b' || c == 'o') {
      base = c == 'x' ? 16 : c == 'b' ? 2 : 8;
      s.remove_prefix(2);
      prefixed = true;
    } else {
      // So "010" is 8, "0" is 0, and "08" fails because 8 is no octal digit.
      base = 8;  // the leading zero is itself a digit
    }
  }
  uint64_t v = 0;
  bool sawDigit = prefixed;  // last character was a digit (or the prefix)
  bool anyDigit = false;
  for (char ch : s) {
    // An underscore must follow a digit or the prefix: "1_000" and "0x_1f" pass, "_1" and "1__0"
    // fail here, and a trailing one as in "1_" fails at the final check.
    if (ch == '_') {
      if (!sawDigit) return false;
      sawDigit = false;
      continue;
    }
    unsigned d;
    if (ch >= '0' && ch <= '9') {
      d = static_cast<unsigned>(ch - '0');
    } else if ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'f') {
      d = static_cast<unsigned>((ch | 0x20) - 'a' + 10);
    } else {
      return false;
    }
    if (d >= base) return false;
    // Same pre-multiplication test as in ParseDecimal, for any base. The result is at most
    // INT64_MAX, so callers can negate it without overflow.
    if (v > (static_cast<uint64_t>(INT64_MAX) - d) / base) return false;
    v = v * base + d;
    sawDigit = true;
    anyDigit = true;
  }
  if (!anyDigit || !sawDigit) return false;
  *value = static_cast<int64_t>(v);
  return true;
}

// "mov rax, [rbp-8]" gives "mov", "rax", "[", "rbp", "-", "8", "]". Commas leave no trace, so
// later steps cannot tell them from spaces.
std::vector<asmTok> asmLex(std::string_view line) {
  std::vector<asmTok> out;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == ',') {
      ++i;
      continue;
    }
    if (c == '+' || c == '-' || c == ':' || c == '[' || c == ']') {
      out.push_back({std::string(1, c)});
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < line.size()) {
      const char d = line[j];
      // These must be just the characters handled by the two tests above. A character that stopped
      // a word only here would leave j equal to i, and the outer loop would push empty tokens
      // without advancing.
      if (d == ' ' || d == '\t' || d == ',' || d == '[' || d == ']' || d == '+' || d == '-' || d == ':') break;
      ++j;
    }
    out.push_back({std::string(line.substr(i, j - i))});
    i = j;
  }
  return out;
}

// The order of the tests decides the meaning: registers first, then signs, brackets, "rel" and
// keywords, then integers, and whatever is left is a label.
Result<asmOperand> parseAsmOperand(const std::vector<asmTok>& t, std::size_t first) {
  // Keywords before an operand are dropped one after another (a loop, so a
  // long run of them costs no stack).
  std::size_t i = first;
  while (true) {
    if (i >= t.size()) return Error::New("assembly: missing operand");
    const std::string& t1 = t[i].text;
    asmOperand out;
    if (int reg = RegisterNumber(t1); reg >= 0) {
      out.operand = xr(static_cast<uint8_t>(reg));
      out.used = i + 1 - first;
      return out;
    }
    if (t1.size() > 3 && EqualsLower(std::string_view(t1).substr(0, 3), "xmm")) {
      int64_t n = 0;
      if (ParseDecimal(std::string_view(t1).substr(3), &n)) {
        out.operand = xr(static_cast<uint8_t>(n & 0xFF));
        out.used = i + 1 - first;
        out.XMM = true;
        return out;
      }
    }
    if ((t1 == "-" || t1 == "+") && i + 1 < t.size()) {
      int64_t v = 0;
      if (parseAsmInteger(DropHash(t[i + 1].text), &v)) {
        out.operand = xi(t1 == "-" ? -v : v);
        out.used = i + 2 - first;
        return out;
      }
    }
    if (t1 == "[") {
      QM_TRY_ASSIGN(asmOperand mem, ParseMemory(t, i));
      // ParseMemory counts from "[", so the skipped keywords are added: for "qword [rbp-8]" that
      // is 5 + 1 = 6.
      mem.used += i - first;
      return mem;
    }
    if (EqualsLower(t1, "rel")) {
      if (i + 1 >= t.size()) return Error::New("assembly: missing relative label");
      out.operand = xl(t[i + 1].text);
      out.used = i + 2 - first;
      return out;
    }
    if (IsOperandKeyword(t1)) {
      ++i;
      continue;
    }
    int64_t v = 0;
    // The view points into the temporary string from Lower, which lives until this condition has
    // been evaluated. The label below uses t1 itself and so keeps its letter case.
    if (parseAsmInteger(DropHash(Lower(t1)), &v)) {
      out.operand = xi(v);
    } else {
      out.operand = xl(t1);
    }
    out.used = i + 1 - first;
    return out;
  }
}

Result<x64Program> parseX64Assembly(std::string_view text) {
  x64Program program;
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    ++lineNo;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Steps over the line feed. On a last line without one, pos becomes size + 1, which also ends
    // the loop.
    pos = end + 1;
    // Measured before the comment and carriage return are removed, so both count towards the
    // limit.
    if (line.size() > kMaxAsmLine) {
      return Errorf("assembly: line %d longer than 65535 bytes", static_cast<int64_t>(lineNo));
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (std::size_t semi = line.find(';'); semi != std::string_view::npos) line = line.substr(0, semi);
    line = Trim(line);
    if (line.empty()) continue;
    std::vector<asmTok> toks = asmLex(line);
    // A line of commas alone is not empty after Trim but yields no tokens, and toks[first] below
    // needs one.
    if (toks.empty()) continue;

    auto append = [&](x64Instruction in) -> Error {
      // Checked before the push, so exactly kMaxX64Instructions entries fit; labels count as
      // entries too.
      if (program.Instructions.size() == kMaxX64Instructions) {
        return Error::New("assembly: more than 1048576 instructions");
      }
      program.Instructions.push_back(std::move(in));
      return Error();
    };

    std::size_t first = 0;
    if (toks.size() >= 2 && toks[1].text == ":") {
      x64Instruction label;
      label.Op = "label";
      label.A = xl(toks[0].text);
      QM_TRY(append(std::move(label)));
      // A label may share its line with an instruction: in "done: ret" the mnemonic is token 2.
      if (toks.size() == 2) continue;
      first = 2;
    }
    std::string mnemonic = Lower(toks[first].text);
    if (mnemonic == "bits" || mnemonic == "default" || mnemonic == "section" || mnemonic == "global") continue;
    x64Instruction in;
    if (first + 1 == toks.size()) {
      if (mnemonic != "ret" && mnemonic != "cqo" && mnemonic != "ud2") {
        return Errorf("assembly: instruction %s needs operands", mnemonic);
      }
      in.Op = std::move(mnemonic);
      QM_TRY(append(std::move(in)));
      continue;
    }
    QM_TRY_ASSIGN(asmOperand a, parseAsmOperand(toks, first + 1));
    bool xmm = a.XMM;
    in.A = std::move(a.operand);
    // For "mov rax, 5" this is 0 + 1 + 1 = 2, the token "5". If no token is left, B keeps its
    // default.
    const std::size_t next = first + 1 + a.used;
    if (next < toks.size()) {
      QM_TRY_ASSIGN(asmOperand b, parseAsmOperand(toks, next));
      xmm = xmm || b.XMM;
      in.B = std::move(b.operand);
    }
    // A move that names an xmm register keeps the name "movq": its register
    // numbers are not general registers, and the lifter must not read them so.
    if (mnemonic == "movq" || mnemonic == "mov") mnemonic = xmm ? "movq" : "mov";
    // Gives stack adjustments the op names the decoder uses: "sub rsp, 32" becomes sub_sp with 32
    // in A. The lifter skips both ops.
    if ((mnemonic == "sub" || mnemonic == "add") && in.A.Kind == 'r' && in.A.Reg == xRSP) {
      mnemonic += "_sp";
      if (in.B.Kind == 'i') in.A = in.B;
    }
    in.Op = std::move(mnemonic);
    QM_TRY(append(std::move(in)));
  }
  return program;
}

}  // namespace qm
