#include "backend/modules/spz.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "backend/modules/sp_forms.h"
#include "support/format.h"

namespace qm {

namespace {

constexpr size_t kMaxMatch = 127;
constexpr size_t kMaxLiteral = 127;
constexpr size_t kWindow = 65535;

inline uint32_t KeyAt(const unsigned char* s, size_t i) {
  return (uint32_t{s[i]} << 16) | (uint32_t{s[i + 1]} << 8) | uint32_t{s[i + 2]};
}

// The most recent position of each three-byte key. An open-addressed table
// that starts sized from the input (at most 4096 slots) and doubles when half
// full, so its memory follows the keys the input holds. Past its limit of
// slots (2^23 by default, 2^22 keys) it moves the keys into one slot per key
// of the whole key space (2^24 slots), then no larger than the hashed table.
// Zeroing such a flat table (64 MiB) on every call made mid-sized inputs slow.
template <class Pos>
class KeyTable {
 public:
  KeyTable(size_t n, size_t hashed_max) : hashed_max_(hashed_max) {
    size_t cap = 16;
    while (cap < 2 * n && cap < kInitialMax && cap < hashed_max_) cap <<= 1;
    Resize(cap);
  }

  int64_t Get(uint32_t key) const {
    if (flat_) return static_cast<int64_t>(flat_[key]) - 1;
    const Slot& s = slots_[Find(key)];
    return s.key_plus_one == 0 ? -1 : static_cast<int64_t>(s.pos);
  }

  void Set(uint32_t key, int64_t pos) {
    if (flat_) {
      flat_[key] = static_cast<Pos>(pos + 1);
      return;
    }
    size_t i = Find(key);
    if (slots_[i].key_plus_one == 0) {
      if (2 * (count_ + 1) > slots_.size()) {
        Grow();
        if (flat_) {
          flat_[key] = static_cast<Pos>(pos + 1);
          return;
        }
        i = Find(key);
      }
      ++count_;
      slots_[i].key_plus_one = key + 1;
    }
    slots_[i].pos = static_cast<Pos>(pos);
  }

 private:
  static constexpr size_t kInitialMax = 4096;
  static constexpr size_t kKeySpace = size_t{1} << 24;

  struct Slot {
    uint32_t key_plus_one = 0;
    Pos pos = 0;
  };

  size_t Find(uint32_t key) const {
    size_t i = (key * 2654435761u) >> shift_;
    while (slots_[i].key_plus_one != 0 && slots_[i].key_plus_one != key + 1) i = (i + 1) & (slots_.size() - 1);
    return i;
  }

  void Resize(size_t cap) {
    slots_.assign(cap, Slot{});
    shift_ = 32;
    while ((size_t{1} << (32 - shift_)) < cap) --shift_;
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    if (old.size() >= hashed_max_) {
      // Fresh zeroed pages from the system, faulted in as keys reach them.
      flat_.reset(static_cast<Pos*>(std::calloc(kKeySpace, sizeof(Pos))));
      if (!flat_) throw std::bad_alloc();
      for (const Slot& s : old) {
        if (s.key_plus_one != 0) flat_[s.key_plus_one - 1] = static_cast<Pos>(s.pos + 1);
      }
      slots_.clear();
      return;
    }
    Resize(old.size() * 2);
    for (const Slot& s : old) {
      if (s.key_plus_one != 0) slots_[Find(s.key_plus_one - 1)] = s;
    }
  }

  size_t hashed_max_;
  std::vector<Slot> slots_;
  int shift_ = 32;
  size_t count_ = 0;
  struct Free {
    void operator()(Pos* p) const { std::free(p); }
  };
  std::unique_ptr<Pos[], Free> flat_;  // position plus one per key (0: none), once moved
};

template <class Table>
std::string Encode(std::string_view data, size_t hashed_max) {
  const auto* s = reinterpret_cast<const unsigned char*>(data.data());
  const size_t n = data.size();
  Table table(n, hashed_max);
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

std::string encodeSPZ(std::string_view data, size_t hashed_max_slots) {
  if (data.size() < UINT32_MAX) return Encode<KeyTable<uint32_t>>(data, hashed_max_slots);
  return Encode<KeyTable<uint64_t>>(data, hashed_max_slots);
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
