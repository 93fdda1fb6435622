// Codec implementations for the types the JSON module reads and writes
// directly; included at the end of support/json.h (include that instead).
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/json.h"

namespace qm::json {

namespace detail {

// Decides in WriteMember whether Omit::NullIfEmpty can turn a field into null. Types without a
// specialisation here, such as strings, numbers and pointers, stay false, so for them that rule
// behaves like Omit::Never. The match is on the bare type, so const and references must be
// stripped first.
template <class T>
struct IsListOrMap : std::false_type {};
template <class T, class A>
struct IsListOrMap<std::vector<T, A>> : std::true_type {};
template <class T, class C, class A>
struct IsListOrMap<std::map<std::string, T, C, A>> : std::true_type {};

// "qm::Request" -> "Request".
constexpr std::string_view ShortName(std::string_view name) {
  // The last "::" counts, so "a::b::C" gives "C". The result is a view into `name` and is valid
  // only as long as that text.
  size_t colon = name.rfind("::");
  return colon == std::string_view::npos ? name : name.substr(colon + 2);
}

// True when the number's text has no fraction and no exponent.
inline bool IsIntegerLiteral(const std::string& text) {
  // Only a filter: "1e3" fails although it is a whole number, while "12x" passes and is left to
  // the end-of-text check in the integer codec.
  if (text.empty()) return false;
  for (char c : text) {
    if (c == '.' || c == 'e' || c == 'E') return false;
  }
  return true;
}

// The name depends on width and signedness alone and serves error texts; every 4-byte signed type
// is called "int".
template <class T>
constexpr std::string_view IntegerTypeName() {
  if constexpr (std::is_signed_v<T>) {
    if constexpr (sizeof(T) == 1) return "int8";
    else if constexpr (sizeof(T) == 2) return "int16";
    else if constexpr (sizeof(T) == 4) return "int";
    else return "int64";
  } else {
    if constexpr (sizeof(T) == 1) return "uint8";
    else if constexpr (sizeof(T) == 2) return "uint16";
    else if constexpr (sizeof(T) == 4) return "uint32";
    else return "uint64";
  }
}

// The path of member `key` below `path` (a record's short name at the top).
inline std::string MemberPath(std::string_view path, std::string_view record,
                              std::string_view key) {
  // With an empty path, record "Request" and key "id" this gives "Request.id"; below that, path
  // "Request.user" and key "name" give "Request.user.name".
  std::string out;
  std::string_view base = path.empty() ? record : path;
  out.reserve(base.size() + 1 + key.size());
  out.append(base);
  out.push_back('.');
  out.append(key);
  return out;
}

}  // namespace detail

// ---------------------------------------------------------------- scalars

template <>
struct Codec<bool> {
  static void Write(Writer& w, bool v) { w.Bool(v); }
  static Error Read(const Value& v, bool& out, DecodeMode, std::string_view path) {
    // Null is accepted and resets `out`, here and in the other codecs. That differs from a member
    // missing from its object, which leaves the field as it was.
    if (v.is_null()) {
      out = false;
      return {};
    }
    if (!v.is_bool()) return TypeMismatch(v, path, "bool");
    out = v.bool_value();
    return {};
  }
  static bool Empty(bool v) { return !v; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Write(Writer& w, T v) {
    if constexpr (std::is_signed_v<T>) {
      w.Int(static_cast<int64_t>(v));
    } else {
      w.Uint(static_cast<uint64_t>(v));
    }
  }
  static Error Read(const Value& v, T& out, DecodeMode, std::string_view path) {
    if (v.is_null()) {
      out = 0;
      return {};
    }
    constexpr std::string_view name = detail::IntegerTypeName<T>();
    // The kind has to be tested as well as the text, because strings keep their content in text()
    // too: a quoted "5" must not read as 5.
    if (!v.is_number() || !detail::IsIntegerLiteral(v.text())) return TypeMismatch(v, path, name);
    const std::string& text = v.text();
    using Wide = std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>;
    Wide wide = 0;
    // Parsing into the widest type of the same signedness lets the range be checked before
    // narrowing. For a uint8_t, "300" gives wide = 300, which is above 255 and is refused instead
    // of wrapping to 44. A minus sign is no valid start for an unsigned type, so "-1" fails in
    // from_chars itself.
    auto r = std::from_chars(text.data(), text.data() + text.size(), wide);
    // For a 64-bit T the two limit comparisons can't fire; overflow then shows in r.ec. The
    // pointer test refuses text left over after the digits. `out` is written only after all tests
    // pass.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() ||
        wide < static_cast<Wide>(std::numeric_limits<T>::min()) ||
        wide > static_cast<Wide>(std::numeric_limits<T>::max())) {
      return TypeMismatch(v, path, name);
    }
    out = static_cast<T>(wide);
    return {};
  }
  static bool Empty(T v) { return v == 0; }
};

template <>
struct Codec<double> {
  static void Write(Writer& w, double v) { w.Double(v); }
  static Error Read(const Value& v, double& out, DecodeMode, std::string_view path) {
    if (v.is_null()) {
      out = 0;
      return {};
    }
    if (!v.is_number()) return TypeMismatch(v, path, "double");
    const std::string& text = v.text();
    double d = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    // The same error code can stand for too large and too small, and from_chars leaves `d`
    // unchanged then, so the text is converted again and a zero result is what marks underflow.
    if (r.ec == std::errc::result_out_of_range) {
      // Underflow reads as zero; overflow is out of the type's range.
      d = v.number();
      if (d != 0) return TypeMismatch(v, path, "double");
    } else if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
      return TypeMismatch(v, path, "double");
    }
    out = d;
    return {};
  }
  // Negative zero compares equal to 0 and counts as empty. NaN does not, so it is not dropped by
  // Omit::Empty and reaches the writer, which records the failure.
  static bool Empty(double v) { return v == 0; }
};

template <>
struct Codec<std::string> {
  static void Write(Writer& w, const std::string& v) { w.String(v); }
  static Error Read(const Value& v, std::string& out, DecodeMode, std::string_view path) {
    if (v.is_null()) {
      out.clear();
      return {};
    }
    if (!v.is_string()) return TypeMismatch(v, path, "string");
    out = v.text();
    return {};
  }
  static bool Empty(const std::string& v) { return v.empty(); }
};

// A free-form value: numbers keep their source text.
template <>
struct Codec<Value> {
  static void Write(Writer& w, const Value& v) { w.WriteValue(v); }
  static Error Read(const Value& v, Value& out, DecodeMode, std::string_view) {
    // Every kind is accepted, null included, so this read has no mismatch to report and needs no
    // path.
    out = v;
    return {};
  }
  // Only null is empty here: a Value holding 0, "", [] or {} is still written under Omit::Empty.
  static bool Empty(const Value& v) { return v.is_null(); }
};

// ---------------------------------------------------------------- containers

template <class T, class A>
struct Codec<std::vector<T, A>> {
  static void Write(Writer& w, const std::vector<T, A>& v) {
    w.BeginArray();
    // Omit rules belong to record members, not to elements: an empty element is still written, so
    // positions are kept.
    for (size_t i = 0; i < v.size(); ++i) Codec<T>::Write(w, v[i]);
    w.EndArray();
  }
  static Error Read(const Value& v, std::vector<T, A>& out, DecodeMode mode, std::string_view path) {
    if (v.is_null()) {
      out.clear();
      return {};
    }
    if (!v.is_array()) return TypeMismatch(v, path, "list");
    const auto& items = v.items();
    // Clearing before resizing makes every element a fresh one. With resize alone, old elements
    // would survive, and a record element would keep old values for members its new object does
    // not mention.
    out.clear();
    out.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      // Indexing a std::vector<bool> yields a proxy object that can't bind to bool&, so the value
      // goes through a local.
      if constexpr (std::is_same_v<T, bool>) {
        bool b = false;
        QM_TRY(Codec<bool>::Read(items[i], b, mode, path));
        out[i] = b;
      } else {
        // Elements get the list's own path, so an error names the list but not the index. After a
        // failure `out` has its full new size, with the elements from the failing one on not
        // completely read.
        QM_TRY(Codec<T>::Read(items[i], out[i], mode, path));
      }
    }
    return {};
  }
  static bool Empty(const std::vector<T, A>& v) { return v.empty(); }
};

// Keys are written in byte order (std::map over std::string orders keys by
// unsigned byte comparison).
template <class T, class C, class A>
struct Codec<std::map<std::string, T, C, A>> {
  using Map = std::map<std::string, T, C, A>;
  static void Write(Writer& w, const Map& v) {
    w.BeginObject();
    for (const auto& [key, value] : v) {
      w.Key(key);
      Codec<T>::Write(w, value);
    }
    w.EndObject();
  }
  static Error Read(const Value& v, Map& out, DecodeMode mode, std::string_view path) {
    if (v.is_null()) {
      out.clear();
      return {};
    }
    if (!v.is_object()) return TypeMismatch(v, path, "map");
    out.clear();
    for (const auto& [key, value] : v.members()) {
      // A new item per member keeps repeated keys apart: {"a":{"x":1},"a":{"y":2}} leaves "a" with
      // y = 2 and x at its default, not a merge of both.
      T item{};
      QM_TRY(Codec<T>::Read(value, item, mode, path));
      out.insert_or_assign(key, std::move(item));  // a repeated key keeps the last value
    }
    return {};
  }
  static bool Empty(const Map& v) { return v.empty(); }
};

template <class T>
struct Codec<std::optional<T>> {
  static void Write(Writer& w, const std::optional<T>& v) {
    if (v) {
      Codec<T>::Write(w, *v);
    } else {
      w.Null();
    }
  }
  static Error Read(const Value& v, std::optional<T>& out, DecodeMode mode, std::string_view path) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    // Reading into a local first means a failed read leaves `out` with its former value.
    T item{};
    QM_TRY(Codec<T>::Read(v, item, mode, path));
    out = std::move(item);
    return {};
  }
  // Presence alone decides: an optional<int> holding 0 is written under Omit::Empty, where a plain
  // int of 0 would be left out.
  static bool Empty(const std::optional<T>& v) { return !v.has_value(); }
};

// Plain drops const so that a shared_ptr<const T> can be read: the object is filled while still
// mutable, then handed over as a pointer to const.
template <class T>
struct Codec<std::shared_ptr<T>> {
  using Plain = std::remove_const_t<T>;
  static void Write(Writer& w, const std::shared_ptr<T>& v) {
    if (v) {
      Codec<Plain>::Write(w, *v);
    } else {
      w.Null();
    }
  }
  static Error Read(const Value& v, std::shared_ptr<T>& out, DecodeMode mode, std::string_view path) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    // A new object is made instead of changing the one `out` points to, so other owners of the old
    // object see no change, and members missing from the input get defaults.
    auto item = std::make_shared<Plain>();
    QM_TRY(Codec<Plain>::Read(v, *item, mode, path));
    out = std::move(item);
    return {};
  }
  static bool Empty(const std::shared_ptr<T>& v) { return v == nullptr; }
};

template <class T, class D>
struct Codec<std::unique_ptr<T, D>> {
  static void Write(Writer& w, const std::unique_ptr<T, D>& v) {
    if (v) {
      Codec<T>::Write(w, *v);
    } else {
      w.Null();
    }
  }
  static Error Read(const Value& v, std::unique_ptr<T, D>& out, DecodeMode mode,
                    std::string_view path) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    auto item = std::make_unique<T>();
    QM_TRY(Codec<T>::Read(v, *item, mode, path));
    // make_unique uses the default deleter, so reading compiles only for a D that can be assigned
    // from std::default_delete<T>.
    out = std::move(item);
    return {};
  }
  static bool Empty(const std::unique_ptr<T, D>& v) { return v == nullptr; }
};

// ---------------------------------------------------------------- records

// A record is written as an object, members in declared order under their
// omit rules; it is never empty itself (a record held by value is always
// written, as {} at least).
namespace detail {

// The reader and writer of record T. Records reach them through WriteRecord
// and ReadRecord, which QM_JSON_EXTERN and QM_JSON_INSTANTIATE name: this
// class and its member table are only instantiated where those are compiled.
template <class T>
struct RecordCodec {
  static constexpr auto kMembers = RecordTraits<T>::template members<>();
  // Also serves as the "not found" result of Lookup, being one past the last valid index.
  static constexpr size_t kCount = std::tuple_size_v<std::remove_cv_t<decltype(kMembers)>>;
  static constexpr std::string_view kName = detail::ShortName(RecordTraits<T>::name());

  static void Write(Writer& w, const T& v);
  static Error Read(const Value& v, T& out, DecodeMode mode, std::string_view path);

 private:
  template <class Spec>
  static void WriteMember(Writer& w, const T& v, const Spec& spec) {
    const auto& field = v.*(spec.ptr);
    using F = std::remove_cv_t<std::remove_reference_t<decltype(field)>>;
    // This test must come before the key is written, since a key needs a value after it.
    if (spec.omit == Omit::Empty && Codec<F>::Empty(field)) return;
    w.Key(spec.key);
    if constexpr (detail::IsListOrMap<F>::value) {
      if (spec.omit == Omit::NullIfEmpty && Codec<F>::Empty(field)) {
        w.Null();
        return;
      }
    }
    Codec<F>::Write(w, field);
  }

  static constexpr std::array<std::string_view, kCount> Keys() {
    std::array<std::string_view, kCount> keys{};
    size_t i = 0;
    // The comma fold runs left to right, so keys[i] belongs to the tuple's element i. Lookup and
    // ReadMember rely on that shared numbering.
    std::apply([&](const auto&... spec) { ((keys[i++] = spec.key), ...); }, kMembers);
    return keys;
  }
  static constexpr std::array<std::string_view, kCount> kKeys = Keys();

  // The declared member for `key`: an exact match first, then one that
  // differs only in letter case; kCount when there is none.
  static size_t Lookup(std::string_view key) {
    // Two full passes are needed for the exact match to win. With "ID" declared before "id", the
    // key "id" must give index 1; a single pass ignoring case would stop at 0.
    for (size_t i = 0; i < kCount; ++i) {
      if (kKeys[i] == key) return i;
    }
    for (size_t i = 0; i < kCount; ++i) {
      if (KeyMatches(kKeys[i], key)) return i;
    }
    return kCount;
  }

  template <size_t I>
  static Error ReadOne(const Value& value, T& out, DecodeMode mode, std::string_view path) {
    const auto& spec = std::get<I>(kMembers);
    // The field is read in place, so whatever its codec does not overwrite remains.
    auto& field = out.*(spec.ptr);
    using F = std::remove_cv_t<std::remove_reference_t<decltype(field)>>;
    // The path only names the member in an error, so a short one is built
    // on the stack: most members are read without an allocation.
    const std::string_view base = path.empty() ? kName : path;
    const size_t size = base.size() + 1 + spec.key.size();
    // Exactly 96 bytes still fit, as the view carries its length and no terminator is stored.
    // "Request" and "id" need 7 + 1 + 2 = 10.
    if (size <= kInlinePath) {
      char buffer[kInlinePath];
      base.copy(buffer, base.size());
      buffer[base.size()] = '.';
      spec.key.copy(buffer + base.size() + 1, spec.key.size());
      // The path points into this stack frame and is valid only until Read returns; nested records
      // extend it into buffers of their own.
      return Codec<F>::Read(value, field, mode, std::string_view(buffer, size));
    }
    // The temporary string lives until the end of this full expression, so the view stays valid
    // during the whole Read call.
    return Codec<F>::Read(value, field, mode, detail::MemberPath(path, kName, spec.key));
  }
  static constexpr size_t kInlinePath = 96;

  template <size_t... I>
  static Error ReadMember(size_t index, const Value& value, T& out, DecodeMode mode,
                          std::string_view path, std::index_sequence<I...>) {
    // Turns the runtime index into a template argument. With index 1 of three members, I = 0 gives
    // false, I = 1 calls ReadOne<1> and yields true, and || then skips I = 2. The trailing `true`
    // ends the search whether or not the read failed.
    Error err;
    (void)((index == I ? (err = ReadOne<I>(value, out, mode, path), true) : false) || ...);
    return err;
  }
};

template <class T>
void RecordCodec<T>::Write(Writer& w, const T& v) {
  w.BeginObject();
  // The fold visits the specs left to right, which is what keeps members in declared order.
  std::apply([&](const auto&... spec) { (WriteMember(w, v, spec), ...); }, kMembers);
  w.EndObject();
}

template <class T>
Error RecordCodec<T>::Read(const Value& v, T& out, DecodeMode mode, std::string_view path) {
  if (v.is_null()) {
    // Null resets the whole record, whereas {} changes nothing in `out`. A caller who wants
    // defaults for missing members must pass a fresh T.
    out = T{};
    return {};
  }
  if (!v.is_object()) return TypeMismatch(v, path, kName);
  // Members are applied in source order, so for a repeated scalar the last one wins, and "ID" and
  // "id" may both land in the same field. Repeated nested records merge, since the second is read
  // over the first. An error leaves the earlier members already stored.
  for (const auto& [key, value] : v.members()) {
    size_t index = Lookup(key);
    if (index == kCount) {
      // The mode is handed down with every read, so unknown members are refused in nested records
      // too. `path` is that of the enclosing record and is empty at the top level.
      if (mode == DecodeMode::Strict) return UnknownField(key, path);
      continue;
    }
    QM_TRY(ReadMember(index, value, out, mode, path, std::make_index_sequence<kCount>{}));
  }
  return {};
}

// Not inline: QM_JSON_EXTERN(T) keeps them from being compiled in every
// object that reads or writes a T.
template <class T>
void WriteRecord(Writer& w, const T& v) {
  RecordCodec<T>::Write(w, v);
}

template <class T>
Error ReadRecord(const Value& v, T& out, DecodeMode mode, std::string_view path) {
  return RecordCodec<T>::Read(v, out, mode, path);
}

}  // namespace detail

// IsRecord<T> is settled at its first use, so QM_JSON_RECORD for T has to come before any code
// that uses Codec<T>.
template <class T>
struct Codec<T, std::enable_if_t<IsRecord<T>::value>> {
  static void Write(Writer& w, const T& v) { detail::WriteRecord(w, v); }
  static Error Read(const Value& v, T& out, DecodeMode mode, std::string_view path) {
    return detail::ReadRecord(v, out, mode, path);
  }
  // Omit::Empty therefore has no effect on a record held by value; an optional or a pointer can be
  // left out.
  static bool Empty(const T&) { return false; }
};

}  // namespace qm::json
