#include "backend/modules/spz.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "backend/modules/sp_forms.h"
#include "support/format.h"

namespace qm {

namespace {

constexpr size_t kMaxMatch = 127;
constexpr size_t kMaxLiteral = 127;
constexpr size_t kWindow = 65535;
constexpr size_t kKeySpace = size_t{1} << 24;

inline uint32_t KeyAt(const unsigned char* s, size_t i) {
  return (uint32_t{s[i]} << 16) | (uint32_t{s[i + 1]} << 8) | uint32_t{s[i + 2]};
}

// The most recent position of each three-byte key, one array slot per key
// holding the position plus one (0: none). Used for large inputs, where most
// of the 2^24 keys may occur.
template <class Pos>
class FlatTable {
 public:
  explicit FlatTable(size_t) : slots_(kKeySpace, 0) {}
  int64_t Get(uint32_t key) const { return static_cast<int64_t>(slots_[key]) - 1; }
  void Set(uint32_t key, int64_t pos) { slots_[key] = static_cast<Pos>(pos + 1); }

 private:
  std::vector<Pos> slots_;
};

// The same mapping in an open-addressed table sized from the input (at most
// one key per position), for inputs far smaller than the key space.
class SmallTable {
 public:
  explicit SmallTable(size_t n) {
    size_t cap = 16;
    while (cap < 2 * n) cap <<= 1;
    mask_ = cap - 1;
    slots_.assign(cap, Slot{});
  }
  int64_t Get(uint32_t key) const {
    for (size_t i = Hash(key);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.key_plus_one == 0) return -1;
      if (s.key_plus_one == key + 1) return static_cast<int64_t>(s.pos);
    }
  }
  void Set(uint32_t key, int64_t pos) {
    for (size_t i = Hash(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.key_plus_one == 0 || s.key_plus_one == key + 1) {
        s.key_plus_one = key + 1;
        s.pos = static_cast<uint32_t>(pos);
        return;
      }
    }
  }

 private:
  struct Slot {
    uint32_t key_plus_one = 0;
    uint32_t pos = 0;  // inputs below 2^21 bytes
  };
  size_t Hash(uint32_t key) const { return (key * 2654435761u) & mask_; }
  size_t mask_ = 0;
  std::vector<Slot> slots_;
};

template <class Table>
std::string Encode(std::string_view data) {
  const auto* s = reinterpret_cast<const unsigned char*>(data.data());
  const size_t n = data.size();
  Table table(n);
  std::string out = "SPZ2";
  out.reserve(4 + n + n / kMaxLiteral + 16);
  size_t j = 0;
  while (j < n) {
    size_t length = 0;
    size_t distance = 0;
    if (j + 3 < n) {
      uint32_t key = KeyAt(s, j);
      int64_t p = table.Get(key);
      if (p >= 0 && j - static_cast<size_t>(p) <= kWindow) {
        size_t from = static_cast<size_t>(p);
        size_t count = 0;
        while (count < kMaxMatch && j + count < n && s[from + count] == s[j + count]) ++count;
        if (count >= 4) {
          length = count;
          distance = j - from;
        }
      }
      table.Set(key, static_cast<int64_t>(j));
    }
    if (length > 0) {
      out.push_back(static_cast<char>(0x80 + length - 4));
      out.push_back(static_cast<char>(distance >> 8));
      out.push_back(static_cast<char>(distance & 0xFF));
      for (size_t c = j; c < j + length; ++c) {
        if (c + 2 < n) table.Set(KeyAt(s, c), static_cast<int64_t>(c));
      }
      j += length;
      continue;
    }
    size_t i = j + 1;
    while (i < n && i - j < kMaxLiteral) {
      if (i + 3 >= n) {
        ++i;
        continue;
      }
      uint32_t key = KeyAt(s, i);
      int64_t p = table.Get(key);
      if (p >= 0 && i - static_cast<size_t>(p) <= kWindow && s[p] == s[i] && s[p + 1] == s[i + 1] &&
          s[p + 2] == s[i + 2] && s[p + 3] == s[i + 3]) {
        break;
      }
      table.Set(key, static_cast<int64_t>(i));
      ++i;
    }
    out.push_back(static_cast<char>(i - j));
    out.append(data.substr(j, i - j));
    j = i;
  }
  return out;
}

}  // namespace

std::string encodeSPZ(std::string_view data) {
  // Below 2^21 bytes a table sized from the input (at most 32 MiB) is
  // smaller than the flat one (2^24 slots, 64 MiB); all give the same bytes.
  if (data.size() < (size_t{1} << 21)) return Encode<SmallTable>(data);
  if (data.size() < UINT32_MAX) return Encode<FlatTable<uint32_t>>(data);
  return Encode<FlatTable<uint64_t>>(data);
}

Result<std::string> decodeSPZ(std::string_view data, size_t max_bytes) {
  if (data.size() < 4 || data.substr(0, 4) != "SPZ2") return Error::New("spz: invalid header");
  const auto* s = reinterpret_cast<const unsigned char*>(data.data());
  const size_t n = data.size();
  std::string out;
  size_t i = 4;
  while (i < n) {
    unsigned t = s[i];
    if (t < 0x80) {
      if (t == 0 || n - i - 1 < t) return Error::New("spz: truncated literal");
      if (out.size() + t > max_bytes) return Errorf("spz: decoded size above %d bytes", max_bytes);
      out.append(data.substr(i + 1, t));
      i += 1 + t;
      continue;
    }
    if (n - i - 1 < 2) return Error::New("spz: truncated match");
    size_t distance = (size_t{s[i + 1]} << 8) | s[i + 2];
    if (distance == 0 || distance > out.size()) return Error::New("spz: invalid offset");
    size_t length = (t - 0x80) + 4;
    if (out.size() + length > max_bytes) return Errorf("spz: decoded size above %d bytes", max_bytes);
    // Byte k of the match is output byte from + k, which for k >= distance
    // is a byte of this match: copy in pieces that only read bytes already
    // there (each piece as long as all bytes from `from` so far).
    if (out.capacity() < out.size() + length) out.reserve(std::max(out.capacity() * 2, out.size() + length));
    size_t from = out.size() - distance;
    size_t copied = 0;
    while (copied < length) {
      size_t piece = std::min(length - copied, out.size() - from);
      out.append(out.data() + from, piece);
      copied += piece;
    }
    i += 3;
  }
  return out;
}

Result<std::string> MarshalSemanticSPZ(SemanticProgram* program) {
  QM_TRY_ASSIGN(std::string sp, MarshalSemanticSP(program));
  return encodeSPZ(sp);
}

Result<std::shared_ptr<SemanticProgram>> ParseSemanticSPZ(std::string_view data) {
  QM_TRY_ASSIGN(std::string text, decodeSPZ(data));
  return ParseSemanticSP(text);
}

}  // namespace qm
