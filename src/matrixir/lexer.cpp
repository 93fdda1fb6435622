#include "matrixir/lexer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "lang/language.h"
#include "matrixir/text.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm::matrixir {

namespace {

using Mask = uint32_t;
constexpr Mask Bit(int axis) { return Mask{1} << axis; }

// ---------------------------------------------------------------- lexical axes

const std::unordered_map<std::string_view, Mask>& IdentifierWords() {
  static const auto* words = [] {
    auto* m = new std::unordered_map<std::string_view, Mask>();
    auto add = [&](std::initializer_list<std::string_view> list, Mask mask) {
      for (auto w : list) (*m)[w] |= mask;
    };
    add({"true", "false", "t", "f"}, Bit(LexBoolean));
    add({"and", "or"}, Bit(LexLogical) | Bit(LexShortCircuit));
    add({"if"}, Bit(LexIf));
    add({"while"}, Bit(LexWhile));
    add({"for"}, Bit(LexFor));
    add({"fn", "def", "fun", "func", "proc", "function"}, Bit(LexFunction));
    add({"return"}, Bit(LexReturn));
    add({"print", "println", "printf", "cout", "echo", "fmt.println", "console.writeline", "system.out.println"},
        Bit(LexPrint));
    add({"class", "struct", "interface", "enum"}, Bit(LexObject));
    add({"try", "catch", "except", "raise", "throw"}, Bit(LexException));
    add({"import", "use", "using", "module", "package", "namespace"}, Bit(LexModule));
    add({"async", "await", "thread", "goroutine"}, Bit(LexConcurrency));
    add({"eval", "reflect"}, Bit(LexReflection));
    return m;
  }();
  return *words;
}

constexpr std::size_t kLongestWord = 18;  // "system.out.println"

// The identifier words again, in an open-addressed table keyed by a cheap
// hash of the lower-case text: identifiers are most lexemes and nearly all of
// them are no word, so the look-up is kept to one short loop and a probe.
class WordTable {
 public:
  static uint32_t Hash(std::string_view lower) {
    uint32_t h = 2166136261u;
    for (unsigned char c : lower) h = (h ^ c) * 16777619u;
    return h;
  }

  static const WordTable& Get() {
    static const WordTable* table = new WordTable();
    return *table;
  }

  // The word's mask bits, 0 for a text that is no word.
  Mask Find(std::string_view lower, uint32_t hash) const {
    for (std::size_t k = hash & (kSlots - 1);; k = (k + 1) & (kSlots - 1)) {
      const Slot& slot = slots_[k];
      if (slot.word.empty()) return 0;
      if (slot.hash == hash && slot.word == lower) return slot.mask;
    }
  }

 private:
  // More than four times the number of words, so probes stay short and an
  // empty slot always ends them.
  static constexpr std::size_t kSlots = 256;
  struct Slot {
    std::string_view word;
    uint32_t hash = 0;
    Mask mask = 0;
  };

  WordTable() {
    for (const auto& [word, mask] : IdentifierWords()) {
      const uint32_t hash = Hash(word);
      std::size_t k = hash & (kSlots - 1);
      while (!slots_[k].word.empty()) k = (k + 1) & (kSlots - 1);
      slots_[k] = {word, hash, mask};
    }
  }

  std::array<Slot, kSlots> slots_{};
};

Mask IdentifierMask(std::string_view text) {
  const Mask mask = Bit(LexIdentifier);
  const WordTable& words = WordTable::Get();
  if (text.size() <= kLongestWord) {
    char buf[kLongestWord];
    uint32_t h = 2166136261u;
    bool ascii = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      ascii = ascii && c < 0x80;
      c = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
      buf[i] = static_cast<char>(c);
      h = (h ^ c) * 16777619u;
    }
    if (ascii) return mask | words.Find(std::string_view(buf, text.size()), h);
  } else {
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    if (ascii) return mask;
  }
  // Lowering a non-ASCII text may yield ASCII letters (U+0130 lowers to
  // "i", so "\u0130f" is the word "if").
  const std::string lower = LowerText(text);
  return mask | words.Find(lower, WordTable::Hash(lower));
}

// Operators and delimiters are told apart by length and characters: they
// are about half of all lexemes.
Mask OperatorMask(std::string_view t) {
  const Mask arithmetic = Bit(LexArithmetic);
  const Mask integer_division = Bit(LexDivision) | Bit(LexIntegerDivision);
  const Mask comparison = Bit(LexComparison);
  const Mask binding = Bit(LexBinding);
  switch (t.size()) {
    case 1:
      switch (t[0]) {
        case '+': case '-': case '*': case '^':
          return arithmetic;
        case '/':
          return Bit(LexDivision);
        case '<': case '>':
          return comparison;
        case '&': case '|':
          return Bit(LexLogical);
        case '=':
          return binding;
        default:
          return 0;
      }
    case 2: {
      const char a = t[0];
      const char b = t[1];
      if ((a == '*' && b == '*') || (a == '%' && b == '%')) return arithmetic;
      if (a == '/' && b == '/') return integer_division;
      if (b == '=' && (a == '=' || a == '!' || a == '<' || a == '>')) return comparison;
      if ((a == '&' && b == '&') || (a == '|' && b == '|')) return Bit(LexLogical) | Bit(LexShortCircuit);
      if ((a == ':' && b == '=') || (a == '<' && b == '-')) return binding;
      return 0;
    }
    case 3:
      if (t == "%/%") return integer_division;
      if (t == "===" || t == "!==") return comparison;
      if (t == "<<-") return binding;
      return 0;
    default:
      return 0;
  }
}

Mask DelimiterMask(std::string_view t) {
  if (t.size() != 1) return 0;
  switch (t[0]) {
    case '[': case ']':
      return Bit(LexIndex);
    case '(': case ')':
      return Bit(LexGrouping);
    case '{': case '}':
      return Bit(LexBlock);
    default:
      return 0;
  }
}

Mask StringMask(std::string_view t) {
  Mask mask = Bit(LexString);
  if (Contains(t, "#") || Contains(t, "//")) mask |= Bit(LexStringComment);
  std::string lower = LowerText(t);
  if (Contains(lower, "true") || Contains(lower, "false")) mask |= Bit(LexStringKeyword);
  return mask;
}

bool FunctionKeywordOf(std::optional<LanguageId> language, std::string_view lower) {
  if (!language) {
    return lower == "fn" || lower == "def" || lower == "fun" || lower == "func" || lower == "proc" ||
           lower == "function";
  }
  switch (*language) {
    case LanguageId::R:
    case LanguageId::Julia:
      return lower == "function";
    case LanguageId::Python:
      return lower == "def";
    case LanguageId::Go:
    case LanguageId::Swift:
      return lower == "func";
    case LanguageId::Rust:
    case LanguageId::Zig:
      return lower == "fn";
    case LanguageId::Kotlin:
      return lower == "fun";
    case LanguageId::Nim:
      return lower == "proc" || lower == "func";
    default:
      return false;
  }
}

Mask MaskFor(std::string_view source, TokenClass cls, std::string_view text) {
  switch (cls) {
    case TokenIdentifier: {
      const Mask mask = IdentifierMask(text);
      // The table holds every language's function keywords; the text keeps
      // the axis only where it is a keyword of the source's language.
      if ((mask & Bit(LexFunction)) != 0 && !IsFunctionKeyword(source, text)) return mask & ~Bit(LexFunction);
      // repeat opens a loop only where it is a keyword (R, Swift).
      if (text.size() == 6 && (text[0] == 'r' || text[0] == 'R') && IsLoopKeyword(source, text)) {
        return mask | Bit(LexWhile);
      }
      return mask;
    }
    case TokenNumber:
      return Bit(LexNumber);
    case TokenString:
      return StringMask(text);
    case TokenOperator:
      return OperatorMask(text);
    case TokenDelimiter:
      return DelimiterMask(text);
    case TokenNewline:
      return 0;
    case TokenComment:
      return Bit(LexComment);
  }
  return 0;
}

struct AxesPair {
  Vector axes;
  Vector semantic;
};

AxesPair MakeVectors(Mask mask) {
  static const Matrix rules = LexicalRuleMatrix();
  std::vector<double> axes(LexicalAxes, 0.0);
  std::vector<double> semantic(SemanticDimensions, 0.0);
  for (int k = 0; k < LexicalAxes; ++k) {
    if ((mask & Bit(k)) == 0) continue;
    axes[k] = 1;
    for (int j = 0; j < SemanticDimensions; ++j) semantic[j] += rules.At(k, j) * 1.0;
  }
  return {Vector(std::move(axes)), Vector(std::move(semantic))};
}

// The vectors of one axes pattern (bit 31: a newline inside brackets). The
// patterns are few and fixed, so their vectors are kept for the process in a
// table that is only ever added to; lexemes read them without reference
// counting.
struct PatternTable {
  std::mutex mu;
  std::unordered_map<Mask, std::unique_ptr<std::pair<std::vector<double>, std::vector<double>>>> patterns;
};

const AxesPair& StoredVectorsFor(Mask key);

// Each thread keeps the patterns it met in a small open-addressed table (one
// probe for the few patterns that make up almost every text) in front of the
// process-wide table.
const AxesPair& VectorsFor(Mask mask, bool multiline) {
  struct Slot {
    Mask key = 0;
    const AxesPair* pair = nullptr;
  };
  constexpr std::size_t kSlots = 128;
  constexpr int kProbes = 8;
  thread_local std::array<Slot, kSlots> slots{};
  const Mask key = mask | (multiline ? Bit(31) : 0);
  std::size_t k = (key * 0x9E3779B1u) >> 25;
  for (int probe = 0; probe < kProbes; ++probe, k = (k + 1) & (kSlots - 1)) {
    Slot& slot = slots[k];
    if (slot.pair != nullptr && slot.key == key) return *slot.pair;
    if (slot.pair == nullptr) {
      slot.pair = &StoredVectorsFor(key);
      slot.key = key;
      return *slot.pair;
    }
  }
  return StoredVectorsFor(key);
}

// The per-thread vectors of one pattern (the key holds bit 31 for a newline
// inside brackets); the entries of this map never move.
const AxesPair& StoredVectorsFor(Mask key) {
  thread_local std::unordered_map<Mask, AxesPair> cache;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const Mask mask = key & ~Bit(31);
  const bool multiline = (key & Bit(31)) != 0;
  static PatternTable* table = new PatternTable();
  const std::pair<std::vector<double>, std::vector<double>>* stored;
  {
    std::lock_guard<std::mutex> lock(table->mu);
    auto& slot = table->patterns[key];
    if (!slot) {
      AxesPair made = MakeVectors(mask);
      if (multiline) made.semantic.Set(SemMultiline, 1);
      slot = std::make_unique<std::pair<std::vector<double>, std::vector<double>>>(made.axes.values(),
                                                                                   made.semantic.values());
    }
    stored = slot.get();
  }
  AxesPair pair{Vector::OfTable(stored->first), Vector::OfTable(stored->second)};
  return cache.emplace(key, std::move(pair)).first->second;
}

// ---------------------------------------------------------------- scanning

// R's membership operator "%in%" is one operator: read as "%" "in" "%" it
// would be two remainders by a name "in".
constexpr std::array<std::string_view, 34> kOperators = {
    "<<-", "->>", ":::", "===", "!==", "=>", "<<=", ">>=", "&=", "|=", "^=", "::", "<<", ">>", "<-", "->", ":=",
    "<=",  ">=",  "==",  "!=",  "&&",  "||", "%in%", "%%",  "%/%", "//", "**", "++", "--", "+=", "-=", "*=", "/="};

// For each ASCII character, the operators starting with it, as indices into
// kOperators in their order there (the first that matches wins).
struct OperatorStarts {
  std::array<std::array<uint8_t, 8>, 128> index{};
  std::array<uint8_t, 128> count{};
};

constexpr OperatorStarts MakeOperatorStarts() {
  OperatorStarts starts;
  for (std::size_t k = 0; k < kOperators.size(); ++k) {
    const auto c = static_cast<unsigned char>(kOperators[k][0]);
    starts.index[c][starts.count[c]++] = static_cast<uint8_t>(k);
  }
  return starts;
}

constexpr OperatorStarts kOperatorStarts = MakeOperatorStarts();

bool IsSingleOperator(unsigned char c) {
  switch (c) {
    case '+': case '-': case '*': case '/': case '^': case '~': case '!': case '?': case '<':
    case '>': case '=': case '&': case '|': case '$': case '@': case '%': case ':':
      return true;
    default:
      return false;
  }
}

bool IsDelimiter(unsigned char c) {
  switch (c) {
    case '(': case ')': case '{': case '}': case '[': case ']': case ',': case ';':
      return true;
    default:
      return false;
  }
}

bool IsASCIILetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsASCIIDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

bool IsNumberPart(unsigned char c) {
  switch (c) {
    case '.': case 'e': case 'E': case 'x': case 'X': case 'a': case 'A': case 'b': case 'B':
    case 'c': case 'C': case 'd': case 'D': case 'f': case 'F': case '_':
      return true;
    default:
      return false;
  }
}

struct LanguageRules {
  bool hash_comment;   // "#" starts a line comment
  bool block_comment;  // "/*" starts a block comment
  bool slash_comment;  // "//" starts a line comment
  bool python;
  bool zero_octal;     // 017 is an integer in base 8 (C, C++, Java, Go)
  // A number may end in a letter naming its type: 10L, 7u, 0.5f, 2.5D (C,
  // C++, Java, Kotlin, C#).
  bool type_suffixes;
  // The character after "#" that opens a nesting block comment (Julia's
  // "#= ... =#", Nim's "#[ ... ]#"), 0 when "#" opens none.
  unsigned char hash_block;
};

LanguageRules RulesFor(std::string_view source) {
  LanguageRules r{false, true, true, false, false, false, 0};  // a name outside the language table
  if (std::optional<LanguageId> language = LanguageNamed(source)) {
    const LanguageInfo& info = Info(*language);
    r.hash_comment = info.hash_comment;
    r.block_comment = info.block_comment;
    r.slash_comment = info.slash_comment;
    r.python = *language == LanguageId::Python;
    r.zero_octal = *language == LanguageId::C || *language == LanguageId::Cpp || *language == LanguageId::Java ||
                   *language == LanguageId::Go;
    r.type_suffixes = *language == LanguageId::C || *language == LanguageId::Cpp || *language == LanguageId::Java ||
                      *language == LanguageId::Kotlin || *language == LanguageId::CSharp;
    if (*language == LanguageId::Julia) r.hash_block = '=';
    if (*language == LanguageId::Nim) r.hash_block = '[';
  }
  return r;
}

// The end (just after the last closing mark) of the nesting "#<mark>" block
// comment that opens at s[i], or npos when it is never closed.
std::size_t HashBlockEnd(const unsigned char* s, std::size_t n, std::size_t i, unsigned char mark) {
  const unsigned char closer = mark == '[' ? ']' : mark;
  int64_t level = 0;
  std::size_t k = i;
  while (k + 1 < n) {
    if (s[k] == '#' && s[k + 1] == mark) {
      ++level;
      k += 2;
    } else if (s[k] == closer && s[k + 1] == '#') {
      k += 2;
      if (--level == 0) return k;
    } else {
      ++k;
    }
  }
  return std::string_view::npos;
}

// The digits of an integer constant in `base` as decimal digits; empty when a
// character is no digit of the base or the value needs more than 64 bits.
std::string DecimalDigits(std::string_view digits, unsigned base) {
  if (digits.empty()) return "";
  uint64_t value = 0;
  for (char c : digits) {
    unsigned digit = base;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    if (digit >= base) return "";
    if (value > (UINT64_MAX - digit) / base) return "";
    value = value * base + digit;
  }
  return std::to_string(value);
}

bool IntegerSuffix(char c) { return c == 'l' || c == 'L' || c == 'u' || c == 'U'; }
bool FloatSuffix(char c) { return c == 'f' || c == 'F' || c == 'd' || c == 'D'; }

// `text` without its type suffix: the integer marks (10L, 7u, 10UL) or one
// float mark (0.5f, 2.5D) of a decimal constant, and a float mark on whole
// digits leaves a float (3f is 3.0, so 3f / 2 stays 1.5). Base 16 takes the
// integer marks alone (F is a digit there). Anything that would not be a
// number without the suffix stays as written.
std::string WithoutTypeSuffix(std::string_view text) {
  const bool hex = text.size() > 1 && text[0] == '0' && (text[1] | 0x20) == 'x';
  std::string_view digits = text;
  while (!digits.empty() && IntegerSuffix(digits.back())) digits.remove_suffix(1);
  bool floating = false;
  if (!hex && digits.size() == text.size() && !digits.empty() && FloatSuffix(digits.back())) {
    digits.remove_suffix(1);
    floating = true;
  }
  if (digits.empty() || !(IsASCIIDigit(static_cast<unsigned char>(digits.back())) || digits.back() == '.' ||
                          (hex && IsASCIILetter(static_cast<unsigned char>(digits.back()))))) {
    return std::string(text);
  }
  std::string out(digits);
  if (out.back() == '.') {
    out.push_back('0');
  } else if (floating && out.find_first_of(".eE") == std::string::npos) {
    out += ".0";
  }
  return out;
}

// A number constant as every later reader takes it: without the "_" between
// digits or a type suffix where the language has them, and an integer in
// base 8 or 2 (0o17, 0b101, and C's 017) in decimal, since R, the canonical
// text, writes neither base. Base 16 stays: R reads it. A constant that does
// not fit 64 bits stays as written.
std::string NumberText(const LanguageRules& rules, std::string_view text) {
  std::string plain;
  if (text.find('_') != std::string_view::npos) {
    for (char c : text) {
      if (c != '_') plain.push_back(c);
    }
    text = plain;
  }
  std::string bare;
  if (rules.type_suffixes && !text.empty() && IsASCIILetter(static_cast<unsigned char>(text.back()))) {
    bare = WithoutTypeSuffix(text);
    text = bare;
  }
  if (text.size() > 2 && text[0] == '0') {
    const char mark = static_cast<char>(text[1] | 0x20);
    if (mark == 'o' || mark == 'b') {
      std::string decimal = DecimalDigits(text.substr(2), mark == 'o' ? 8 : 2);
      if (!decimal.empty()) return decimal;
    }
  }
  if (rules.zero_octal && text.size() > 1 && text[0] == '0' &&
      text.find_first_not_of("01234567") == std::string_view::npos) {
    std::string decimal = DecimalDigits(text.substr(1), 8);
    if (!decimal.empty()) return decimal;
  }
  return std::string(text);
}

bool Unusual(const LanguageRules& rules, std::string_view number) {
  return number.find('_') != std::string_view::npos || (number.size() > 1 && number[0] == '0') ||
         (rules.type_suffixes && !number.empty() && IsASCIILetter(static_cast<unsigned char>(number.back())));
}

// Calls emit(class, byte start, byte end, rune start, rune end, depth) for
// every lexeme of `code` (valid UTF-8).
template <class Emit>
void Scan(std::string_view source, std::string_view code, Emit&& emit) {
  const LanguageRules rules = RulesFor(source);
  const auto* s = reinterpret_cast<const unsigned char*>(code.data());
  const std::size_t n = code.size();
  std::size_t i = 0;
  int64_t rp = 0;
  int depth = 0;

  // Code points in [from, to).
  auto runes = [&](std::size_t from, std::size_t to) {
    int64_t count = 0;
    for (std::size_t k = from; k < to; ++k) count += IsContinuation(s[k]) ? 0 : 1;
    return count;
  };
  auto make = [&](TokenClass cls, std::size_t from, std::size_t to, int64_t rune_len) {
    emit(cls, from, to, rp, rp + rune_len, depth);
    rp += rune_len;
    i = to;
  };
  auto line_end = [&](std::size_t from) {
    std::size_t k = from;
    while (k < n && s[k] != '\n') ++k;
    return k;
  };

  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      if (c == '\r') {
        ++i;
        ++rp;
        continue;
      }
      if (c == '\n') {
        make(TokenNewline, i, i + 1, 1);
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
        ++i;
        ++rp;
        continue;
      }
      if (c == '#' && rules.hash_block != 0 && i + 1 < n && s[i + 1] == rules.hash_block) {
        std::size_t end = HashBlockEnd(s, n, i, rules.hash_block);
        if (end == std::string_view::npos) end = n;
        make(TokenComment, i, end, runes(i, end));
        continue;
      }
      if (c == '#' && rules.hash_comment) {
        std::size_t end = line_end(i);
        make(TokenComment, i, end, runes(i, end));
        continue;
      }
      if (c == '/' && i + 1 < n && s[i + 1] == '*' && rules.block_comment) {
        std::size_t end = n;
        for (std::size_t k = i + 2; k + 1 < n; ++k) {
          if (s[k] == '*' && s[k + 1] == '/') {
            end = k + 2;
            break;
          }
        }
        make(TokenComment, i, end, runes(i, end));
        continue;
      }
      if (c == '/' && i + 1 < n && s[i + 1] == '/' && rules.slash_comment) {
        std::size_t end = line_end(i);
        make(TokenComment, i, end, runes(i, end));
        continue;
      }
      if (c == '"' || c == '\'' || c == '`') {
        const unsigned char q = c;
        // Code points and bytes agree for the ASCII look-ahead used here.
        std::size_t width = 1;
        if (rules.python && q != '`' && i + 2 < n && s[i + 1] == q) width = s[i + 2] == q ? 3 : 1;
        std::size_t j = i + width;
        std::size_t end = n;
        while (j < n) {
          if (width == 3 && j + 2 < n && s[j] == q && s[j + 1] == q && s[j + 2] == q && s[j - 1] != '\\') {
            end = j + 3;
            break;
          }
          if (s[j] == '\\' && j + 1 < n) {
            j += 2;  // a continuation byte after it is passed on the next step
            continue;
          }
          if (width == 1 && s[j] == q) {
            end = j + 1;
            break;
          }
          ++j;
        }
        make(TokenString, i, end, runes(i, end));
        continue;
      }
      if (IsASCIILetter(c) || c == '_') {
        std::size_t j = i + 1;
        int64_t count = 1;
        while (j < n) {
          unsigned char d = s[j];
          if (d < 0x80) {
            if (!(IsASCIILetter(d) || IsASCIIDigit(d) || d == '_' || d == '.')) break;
            ++j;
          } else {
            unicode::Decoded r = unicode::DecodeRune(code, j);
            if (!(unicode::IsLetter(r.rune) || unicode::IsDigit(r.rune))) break;
            j += static_cast<std::size_t>(r.size);
          }
          ++count;
        }
        make(TokenIdentifier, i, j, count);
        continue;
      }
      if (IsASCIIDigit(c)) {
        std::size_t j = i + 1;
        int64_t count = 1;
        unsigned char prev = c;
        while (j < n) {
          unsigned char d = s[j];
          if (d < 0x80) {
            // 0o17: base 8.
            bool part = IsASCIIDigit(d) || IsNumberPart(d) || ((d == '+' || d == '-') && (prev == 'e' || prev == 'E')) ||
                        ((d == 'o' || d == 'O') && j == i + 1 && c == '0') || (rules.type_suffixes && IntegerSuffix(d));
            if (!part) break;
            prev = d;
            ++j;
          } else {
            unicode::Decoded r = unicode::DecodeRune(code, j);
            if (!unicode::IsDigit(r.rune)) break;
            prev = 0;
            j += static_cast<std::size_t>(r.size);
          }
          ++count;
        }
        make(TokenNumber, i, j, count);
        continue;
      }
      bool matched = false;
      for (uint8_t k = 0; k < kOperatorStarts.count[c]; ++k) {
        const std::string_view op = kOperators[kOperatorStarts.index[c][k]];
        bool same = i + op.size() <= n;
        for (std::size_t m = 1; same && m < op.size(); ++m) same = s[i + m] == static_cast<unsigned char>(op[m]);
        if (same) {
          make(TokenOperator, i, i + op.size(), static_cast<int64_t>(op.size()));
          matched = true;
          break;
        }
      }
      if (matched) continue;
      if (IsSingleOperator(c)) {
        make(TokenOperator, i, i + 1, 1);
        continue;
      }
      if (IsDelimiter(c)) {
        if (c == '(' || c == '[') {
          ++depth;
        } else if ((c == ')' || c == ']') && depth > 0) {
          --depth;
        }
        make(TokenDelimiter, i, i + 1, 1);
        continue;
      }
      make(TokenDelimiter, i, i + 1, 1);
      continue;
    }
    unicode::Decoded r = unicode::DecodeRune(code, i);
    const std::size_t size = static_cast<std::size_t>(r.size);
    if (unicode::IsSpace(r.rune)) {
      i += size;
      ++rp;
      continue;
    }
    if (unicode::IsLetter(r.rune) || unicode::IsDigit(r.rune)) {
      const bool word = unicode::IsLetter(r.rune);
      std::size_t j = i + size;
      int64_t count = 1;
      unsigned char prev = 0;
      while (j < n) {
        unsigned char d = s[j];
        if (d < 0x80) {
          bool part = word ? (IsASCIILetter(d) || IsASCIIDigit(d) || d == '_' || d == '.')
                           : (IsASCIIDigit(d) || IsNumberPart(d) ||
                              ((d == '+' || d == '-') && (prev == 'e' || prev == 'E')));
          if (!part) break;
          prev = d;
          ++j;
        } else {
          unicode::Decoded e = unicode::DecodeRune(code, j);
          bool part = word ? (unicode::IsLetter(e.rune) || unicode::IsDigit(e.rune)) : unicode::IsDigit(e.rune);
          if (!part) break;
          prev = 0;
          j += static_cast<std::size_t>(e.size);
        }
        ++count;
      }
      make(word ? TokenIdentifier : TokenNumber, i, j, count);
      continue;
    }
    make(TokenDelimiter, i, i + size, 1);
  }
}

// The text itself when it is valid UTF-8, else a sanitized copy in `storage`.
std::string_view Decodable(std::string_view code, std::string& storage) {
  for (unsigned char c : code) {
    if (c >= 0x80) {
      if (unicode::ValidUTF8(code)) return code;
      storage = unicode::SanitizeUTF8(code);
      return storage;
    }
  }
  return code;
}

// A generous guess at the number of lexemes of `text`, so that the result is
// allocated once: the lexemes of eight slices spread over the text (each
// starting on a new line) scaled to its size, plus an eighth. Reserving more
// than is used costs only address space, as the pages past the end are never
// touched; guessing short only costs a reallocation, so short texts (where
// that is cheap) take a third of their size without sampling.
std::size_t EstimateLexemes(std::string_view source, std::string_view text) {
  constexpr std::size_t kSlices = 8;
  const std::size_t n = text.size();
  if (n < (64u << 10)) return n / 3;
  const std::size_t slice = std::clamp<std::size_t>(n / (32 * kSlices), 512, 32u << 10);
  std::size_t sampled = 0;
  std::size_t lexemes = 0;
  for (std::size_t k = 0; k < kSlices; ++k) {
    std::size_t from = k * (n / kSlices);
    if (k > 0) {
      from = text.find('\n', from);
      if (from == std::string_view::npos) break;
      ++from;
    }
    const std::string_view part = text.substr(from, slice);
    Scan(source, part, [&](TokenClass, std::size_t, std::size_t, int64_t, int64_t, int) { ++lexemes; });
    sampled += part.size();
  }
  if (sampled == 0) return n / 3;
  const double per_byte = static_cast<double>(lexemes) / static_cast<double>(sampled);
  return std::min(n, static_cast<std::size_t>(per_byte * static_cast<double>(n) * 1.125) + 64);
}

// Faults in the pages of a large result a slice at a time, just ahead of the
// lexemes written there: one system call a slice instead of one page fault a
// 4 KiB page (page faults took about 40% of the time on a 10 MB text). Only
// results of 32 MiB and more, which the C library always maps fresh; smaller
// ones usually reuse memory already in place, where the call would be waste.
class Prefaulter {
 public:
  void Ahead(const std::vector<Lexeme>& out) {
    if (out.size() < ready_ && out.data() == base_) return;
    base_ = out.data();
    ready_ = std::min(out.capacity(), out.size() + kSlice);
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (out.capacity() * sizeof(Lexeme) < kThreshold) return;
    constexpr std::uintptr_t kPage = 4096;
    const auto from = (reinterpret_cast<std::uintptr_t>(out.data() + out.size()) + kPage - 1) & ~(kPage - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(out.data() + ready_) & ~(kPage - 1);
    // Only a hint: content is unchanged, and a failure leaves the usual faults.
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
  }

 private:
  static constexpr std::size_t kSlice = 16384;         // lexemes, about 1.3 MB
  static constexpr std::size_t kThreshold = 32u << 20;  // bytes
  const Lexeme* base_ = nullptr;
  std::size_t ready_ = 0;
};

}  // namespace

std::vector<Lexeme> Tokenize(std::string_view source, std::string_view code) {
  std::string storage;
  std::string_view text = Decodable(code, storage);
  std::vector<Lexeme> out;
  out.reserve(EstimateLexemes(source, text));
  Prefaulter prefault;
  const LanguageRules rules = RulesFor(source);
  Scan(source, text, [&](TokenClass cls, std::size_t from, std::size_t to, int64_t start, int64_t end, int depth) {
    prefault.Ahead(out);
    Lexeme& lx = out.emplace_back();
    lx.Class = cls;
    lx.Text.assign(text.data() + from, to - from);
    if (cls == TokenNumber && Unusual(rules, lx.Text)) lx.Text = NumberText(rules, lx.Text);
    lx.Start = static_cast<int>(start);
    lx.End = static_cast<int>(end);
    lx.Depth = depth;
    const AxesPair& vectors = VectorsFor(MaskFor(source, cls, lx.Text), cls == TokenNewline && depth > 0);
    lx.Axes = vectors.axes;
    lx.Semantic = vectors.semantic;
  });
  return out;
}

std::size_t CountLexemes(std::string_view source, std::string_view code) {
  std::string storage;
  std::string_view text = Decodable(code, storage);
  std::size_t count = 0;
  Scan(source, text, [&](TokenClass, std::size_t, std::size_t, int64_t, int64_t, int) { ++count; });
  return count;
}

namespace {

// The 1-based line of the byte offset `at` of `text`.
int64_t LineAt(std::string_view text, std::size_t at) {
  return 1 + static_cast<int64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

}  // namespace

Error CheckBlockCommentsClosed(std::string_view source, std::string_view code) {
  std::string storage;
  std::string_view text = Decodable(code, storage);
  const LanguageRules rules = RulesFor(source);
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t open = std::string_view::npos;
  Scan(source, text, [&](TokenClass cls, std::size_t from, std::size_t to, int64_t, int64_t, int) {
    if (cls != TokenComment || open != std::string_view::npos || to - from < 2) return;
    const std::string_view comment = text.substr(from, to - from);
    if (rules.block_comment && comment.substr(0, 2) == "/*") {
      if (comment.size() < 4 || comment.substr(comment.size() - 2) != "*/") open = from;
    } else if (rules.hash_block != 0 && s[from] == '#' && s[from + 1] == rules.hash_block) {
      if (HashBlockEnd(s + from, to - from, 0, rules.hash_block) != to - from) open = from;
    }
  });
  if (open == std::string_view::npos) return Error();
  return Errorf("unterminated block comment %q at line %d", text.substr(open, 2), LineAt(text, open));
}

Error CheckNesting(std::string_view source, std::string_view code) {
  std::string storage;
  std::string_view text = Decodable(code, storage);
  int depth = 0;
  std::size_t deepest = std::string_view::npos;
  const char* what = "brackets";
  // Operators of the current statement at each bracket level: a run of
  // operators without a separator (",", ";", a block's bracket, a line end
  // after an operand) is one expression, whose tree is as deep as its
  // operator chain is long (a line split after an operator goes on).
  std::vector<int> operators(1, 0);
  bool after_operator = false;
  Scan(source, text, [&](TokenClass cls, std::size_t from, std::size_t to, int64_t, int64_t, int) {
    if (deepest != std::string_view::npos) return;
    if (cls == TokenComment) return;
    if (cls == TokenNewline) {
      if (!after_operator) operators.back() = 0;
      return;
    }
    after_operator = cls == TokenOperator;
    if (cls == TokenOperator) {
      if (++operators.back() > kMaxSourceNesting) {
        deepest = from;
        what = "operators";
      }
      return;
    }
    if (cls != TokenDelimiter || to - from != 1) return;
    const char c = text[from];
    if (c == '(' || c == '[' || c == '{') {
      if (c == '{') operators.back() = 0;
      if (++depth > kMaxSourceNesting) {
        deepest = from;
        return;
      }
      operators.push_back(0);
    } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
      --depth;
      operators.pop_back();
      if (c == '}') operators.back() = 0;
    } else if (c == ',' || c == ';') {
      operators.back() = 0;
    }
  });
  if (deepest == std::string_view::npos) return Error();
  return Errorf("program nested too deeply: more than %d levels of %s at line %d", kMaxSourceNesting, what,
                LineAt(text, deepest));
}

bool IsFunctionKeyword(std::string_view source, std::string_view word) {
  if (word.size() > 8) return false;
  return FunctionKeywordOf(LanguageNamed(source), LowerText(word));
}

bool IsLoopKeyword(std::string_view source, std::string_view word) {
  if (word.size() > 6) return false;
  const std::string lower = LowerText(word);
  if (lower == "while") return true;
  if (lower != "repeat") return false;
  const std::optional<LanguageId> language = LanguageNamed(source);
  return !language || *language == LanguageId::R || *language == LanguageId::Swift;
}

Vector LexicalAxesFor(std::string_view source, TokenClass cls, std::string_view text) {
  return MakeVectors(MaskFor(source, cls, text)).axes;
}

std::pair<Vector, Vector> lexicalSemantic(std::string_view source, TokenClass cls, std::string_view text) {
  AxesPair pair = MakeVectors(MaskFor(source, cls, text));
  return {pair.axes, pair.semantic};
}

}  // namespace qm::matrixir
