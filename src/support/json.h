// The system's one JSON module.
//
// * `json::Value`: a generic value that keeps the source text of numbers and
//   the order of object members (duplicates kept as read; lookups take the last).
// * `json::Parse`: reads the first value of a text (the rest is not examined),
//   or exactly one value with `exactly_one`. Depth is bounded, never recursion
//   the input can drive past the bound.
// * `json::Writer`: a streaming writer that applies the writing rules:
//   `<` `>` `&` as \u003c \u003e \u0026, U+2028/U+2029 escaped, invalid UTF-8
//   as \ufffd, \b \f \n \r \t, other control characters as \u00xx; floats in
//   shortest round-trip form, exponent form below 1e-6 and from 1e21 up
//   ("1e-7", "1e+21"); a NaN or infinity makes the write fail. Compact, or
//   indented with a fixed prefix per level ("key": value).
// * Records: a struct declares its members once with QM_JSON_RECORD; the same
//   table drives `Marshal` (declared order, omit rules) and `Unmarshal`
//   (lenient: keys matched without regard to case, unknown keys ignored;
//   strict: unknown members refused at every level).
// * `CanonicalJSONBytes`: the first value re-encoded compactly, object keys
//   sorted by byte order, numbers as their source text, duplicate keys keeping
//   the last value.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/result.h"

namespace qm::json {

enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object };

// The JSON name of a kind: "null", "bool", "number", "string", "array", "object".
std::string_view KindName(Kind kind);

class Value;
using Member = std::pair<std::string, Value>;

class Value {
 public:
  Value() = default;  // null
  // Copied, moved and destroyed in json.cpp: a value is a tree of strings
  // and vectors whose inlined copies would be compiled into every object.
  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();
  static Value Null() { return Value(); }
  static Value Bool(bool b);
  // A number kept as its source text (must be a valid JSON number; unchecked).
  static Value NumberText(std::string text);
  // A number from a double (shortest round-trip text; NaN/Inf fault).
  static Value Number(double d);
  static Value Int(int64_t i);
  static Value String(std::string s);
  static Value Array(std::vector<Value> items = {});
  static Value Object(std::vector<Member> members = {});

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_bool() const { return kind_ == Kind::Bool; }
  bool is_number() const { return kind_ == Kind::Number; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }

  bool bool_value() const { return bool_; }
  // Source text of a number, or the string's text.
  const std::string& text() const { return text_; }
  // The number as a double (parsed from its text).
  double number() const;
  // The number as an integer when its text is an integer literal in range.
  std::optional<int64_t> integer() const;

  const std::vector<Value>& items() const { return items_; }
  std::vector<Value>& items() { return items_; }
  const std::vector<Member>& members() const { return members_; }
  std::vector<Member>& members() { return members_; }

  // Last member with exactly this key, or null.
  const Value* Find(std::string_view key) const;
  Value* Find(std::string_view key);
  // Replaces the last member with this key, or appends one.
  void Set(std::string key, Value value);
  void Push(Value value) { items_.push_back(std::move(value)); }

  // Structural equality; numbers compare by source text.
  friend bool operator==(const Value& a, const Value& b);

 private:
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  std::string text_;
  std::vector<Value> items_;
  std::vector<Member> members_;
};

// ---------------------------------------------------------------- reading

struct ParseOptions {
  // Only white space may follow the value; otherwise the reader stops after
  // the first value and ignores the rest.
  bool exactly_one = false;
  // Deeper nesting is an error ("exceeded max depth").
  int max_depth = 1000;
};

// Parses a JSON text. Invalid UTF-8 inside strings reads as U+FFFD.
// Error texts name the problem and the byte offset, for example
// "invalid character 'x' looking for beginning of value" or
// "unexpected end of JSON input".
Result<Value> Parse(std::string_view text, const ParseOptions& options = {});

// ---------------------------------------------------------------- writing

// The shortest round-trip text of a finite double, exponent form below 1e-6
// and from 1e21 up. Faults on NaN or infinity (callers check first).
std::string FormatNumber(double d);

// Appends `s` as a JSON string literal with the system's escapes.
void AppendQuoted(std::string& out, std::string_view s);
std::string Quoted(std::string_view s);

class Writer {
 public:
  // `indent` empty: compact output. Otherwise each level is indented by one
  // more copy of `indent`, and members are written as "key": value.
  explicit Writer(std::string indent = "");
  // A compact writer whose text is, byte for byte, `CanonicalJSONBytes` of
  // what the plain compact writer writes for the same calls: each object's
  // members come out sorted by key in byte order, of equal keys the last
  // written one alone, and a string's invalid UTF-8 reads as U+FFFD itself.
  // A value written this way is never parsed again, so no depth bound
  // applies.
  static Writer Canonical();
  // A writer of a fingerprint, not of JSON: every call leaves a
  // self-delimiting record (strings and keys raw with their length, numbers
  // as their bits), so two fingerprints are equal only where the plain
  // writer's texts are equal, and it costs less to make. For comparing
  // values, never for reading back. A NaN or infinity fails as in JSON.
  static Writer Fingerprint();
  // A writer of a generic value instead of a text: `FinishValue` gives what
  // `Parse` would give for the plain writer's text (strings and keys with
  // invalid UTF-8 as U+FFFD, numbers as the text the plain writer writes,
  // members in written order, duplicates kept), without the text. Deeper
  // nesting than the reader's default bound fails as reading would.
  static Writer Tree();

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view key);
  void String(std::string_view s);
  void Bool(bool b);
  void Null();
  void Int(int64_t i);
  void Uint(uint64_t u);
  // A NaN or infinity records an error; the write then fails in Finish.
  void Double(double d);
  // A number given as its source text, written unchanged.
  void NumberText(std::string_view text);
  // The same number text `count` times in a row (as many NumberText calls).
  void NumberTextRepeated(std::string_view text, size_t count);
  // A generic value; object members in stored order (`sort_keys`: byte order,
  // last duplicate wins).
  void WriteValue(const Value& v, bool sort_keys = false);
  // Records a failure (the first one is kept).
  void Fail(Error e);

  bool failed() const { return static_cast<bool>(error_); }
  // The text written so far, or the first failure.
  Result<std::string> Finish() &&;
  // Writes into `buffer`'s memory (its contents are dropped, its capacity
  // kept), so that a caller writing many values one after another does not
  // touch fresh memory for each.
  void Reuse(std::string buffer);
  // Hands the text written so far to `out` and returns the first failure;
  // after a failure `out` holds the partial text.
  Error FinishInto(std::string& out) &&;
  // Fingerprint writer: whenever `chunk` bytes or more are written, hands
  // them to `sink` and forgets them, so that a large value's fingerprint
  // is never held whole (a hash of it takes it piece by piece); what
  // FinishInto hands on is the rest after the last piece.
  void DrainTo(std::function<void(std::string_view)> sink, size_t chunk);
  std::string& buffer() { return out_; }
  // The value a tree writer built, or the first failure.
  Result<Value> FinishValue() &&;

 private:
  void BeforeValue();
  void NewLine();
  std::string indent_;
  std::string out_;
  struct Level {
    bool is_object;
    bool empty;
    // Canonical writer: the keys so far are strictly ascending; where this
    // level's member marks and key bytes begin.
    bool ordered = true;
    size_t marks = 0;
    size_t keys = 0;
  };
  void sortMembers(const Level& level);
  std::vector<Level> stack_;
  bool after_key_ = false;
  Error error_;
  // Canonical writer: per member of the open objects, where its key begins
  // in the text and where its key's bytes are in `keys_` (a stack, like the
  // levels).
  struct Mark {
    size_t at;
    size_t key;
    size_t key_size;
  };
  bool canonical_ = false;
  bool fingerprint_ = false;
  void fingerprintBytes(char tag, std::string_view bytes);
  std::function<void(std::string_view)> drain_;
  size_t drain_chunk_ = 0;
  std::vector<Mark> marks_;
  std::string keys_;
  std::string scratch_;
  std::vector<size_t> order_;
  // Tree writer: the value built, its open containers (innermost last) and
  // the key of the member the next value goes into.
  bool tree_ = false;
  Value* TreeSlot();
  void TreeScalar(Value v);
  Value tree_root_;
  std::vector<Value*> tree_open_;
  std::string tree_key_;
};

// Writes a generic value, members in stored order.
Result<std::string> Write(const Value& v, std::string_view indent = "");

// The canonical form of the first JSON value of `text`: compact, keys sorted
// by byte order, numbers as source text, duplicate keys keep the last value.
// Empty or broken input is an error.
Result<std::string> CanonicalJSONBytes(std::string_view text);

// ---------------------------------------------------------------- records

// When an optional member is written.
enum class Omit : uint8_t {
  Never,        // always written; an empty list is written as []
  Empty,        // left out when empty (false, 0, "", empty list or map, null)
  NullIfEmpty,  // always written; an empty list or map is written as null
};

template <class Class, class Field>
struct MemberSpec {
  std::string_view key;
  Field Class::*ptr;
  Omit omit;
};

template <class Class, class Field>
constexpr MemberSpec<Class, Field> Field_(std::string_view key, Field Class::*ptr,
                                          Omit omit = Omit::Never) {
  return {key, ptr, omit};
}

// Specialised by QM_JSON_RECORD: `members<>()` returns a tuple of MemberSpec,
// in declared (written) order.
template <class T>
struct RecordTraits;

template <class T, class = void>
struct IsRecord : std::false_type {};
template <class T>
struct IsRecord<T, std::void_t<decltype(RecordTraits<T>::name())>> : std::true_type {};

// The member table of a record, built only where a codec asks for it: the
// first template argument keeps the tuple out of every file that merely
// declares the record.
template <class Deferred, class... Specs>
constexpr auto MemberTable(Specs... specs) {
  return std::make_tuple(specs...);
}

enum class DecodeMode : uint8_t {
  Lenient,  // keys matched without regard to case (exact match first), unknown keys ignored
  Strict,   // as lenient, but a member unknown to its record is an error
};

// Codec<T> knows how to write, read and test emptiness of one C++ type.
// Provided for: bool, integers, double, std::string, json::Value (free-form,
// numbers keep their text), std::vector<T>, std::optional<T>,
// std::shared_ptr<T> / std::unique_ptr<T> (absent = null),
// std::map<std::string, T> (keys written in byte order), and records.
// A program may specialise Codec for its own types.
template <class T, class = void>
struct Codec;

// Writes one value of a codec-supported type.
template <class T>
void Encode(Writer& w, const T& v) {
  Codec<T>::Write(w, v);
}

// Reads one value; `path` names the place for error texts.
template <class T>
Error Decode(const Value& v, T& out, DecodeMode mode, std::string_view path = "") {
  return Codec<T>::Read(v, out, mode, path);
}

template <class T>
bool IsEmpty(const T& v) {
  return Codec<T>::Empty(v);
}

// The generic value of a codec-supported value: `Parse(*Marshal(v))`
// without the text (see `Writer::Tree`).
template <class T>
Result<Value> ToValue(const T& v) {
  Writer w = Writer::Tree();
  Encode(w, v);
  return std::move(w).FinishValue();
}

// Writes a value compactly (or indented) to a string.
template <class T>
Result<std::string> Marshal(const T& v, std::string_view indent = "") {
  Writer w{std::string(indent)};
  Encode(w, v);
  return std::move(w).Finish();
}

// Writes a value as `CanonicalJSONBytes(*Marshal(v))` would give it, without
// reading the text back.
template <class T>
Result<std::string> MarshalCanonical(const T& v) {
  Writer w = Writer::Canonical();
  Encode(w, v);
  return std::move(w).Finish();
}

// The fingerprint of a value (see `Writer::Fingerprint`).
template <class T>
Result<std::string> MarshalFingerprint(const T& v) {
  Writer w = Writer::Fingerprint();
  Encode(w, v);
  return std::move(w).Finish();
}

// Writes a value compactly in place of the contents of `out`, reusing its
// memory. On failure `out` holds a partial text and the error is returned.
template <class T>
Error MarshalInto(std::string& out, const T& v) {
  Writer w;
  w.Reuse(std::move(out));
  Encode(w, v);
  return std::move(w).FinishInto(out);
}

// Parses a text and reads it into `out`. Strict mode also requires exactly
// one JSON value in the text.
template <class T>
Error Unmarshal(std::string_view text, T& out, DecodeMode mode = DecodeMode::Lenient) {
  ParseOptions po;
  po.exactly_one = (mode == DecodeMode::Strict);
  auto parsed = Parse(text, po);
  if (!parsed.ok()) return parsed.error();
  return Decode(*parsed, out, mode);
}

// "json: cannot unmarshal <kind> into <path> of type <type>"
Error TypeMismatch(const Value& v, std::string_view path, std::string_view type_name);
// "json: unknown field \"<key>\"" (strict mode)
Error UnknownField(std::string_view key, std::string_view path);
// Case-insensitive key comparison used by the readers.
bool KeyMatches(std::string_view declared, std::string_view given);

}  // namespace qm::json

// Declares the member table of a record type. Use at namespace scope, outside
// any namespace:
//   QM_JSON_RECORD(qm::Request,
//       QM_JSON_FIELD(qm::Request, id, "id"),
//       QM_JSON_FIELD_OMIT(qm::Request, code, "code"));
#define QM_JSON_FIELD(Type, member, key) ::qm::json::Field_<Type>(key, &Type::member, ::qm::json::Omit::Never)
#define QM_JSON_FIELD_OMIT(Type, member, key) ::qm::json::Field_<Type>(key, &Type::member, ::qm::json::Omit::Empty)
#define QM_JSON_FIELD_NULL(Type, member, key) \
  ::qm::json::Field_<Type>(key, &Type::member, ::qm::json::Omit::NullIfEmpty)
#define QM_JSON_RECORD(Type, ...)                                                 \
  template <>                                                                     \
  struct qm::json::RecordTraits<Type> {                                           \
    static constexpr std::string_view name() { return #Type; }                    \
    template <class Deferred = void>                                              \
    static constexpr auto members() {                                             \
      return ::qm::json::MemberTable<Deferred>(__VA_ARGS__);                      \
    }                                                                             \
  }

// QM_JSON_EXTERN(Type), after the record's QM_JSON_RECORD in its header: the
// record's reader and writer are compiled in one object only, the one that
// holds QM_JSON_INSTANTIATE(Type) (a .cpp of the record's area), instead of
// in every object that reads or writes it. Both are written at global scope.
#define QM_JSON_EXTERN(Type)                                                                    \
  extern template void qm::json::detail::WriteRecord<Type>(qm::json::Writer&, const Type&); \
  extern template qm::Error qm::json::detail::ReadRecord<Type>(const qm::json::Value&, Type&,   \
                                                                qm::json::DecodeMode, std::string_view)
#define QM_JSON_INSTANTIATE(Type)                                                        \
  template void qm::json::detail::WriteRecord<Type>(qm::json::Writer&, const Type&); \
  template qm::Error qm::json::detail::ReadRecord<Type>(const qm::json::Value&, Type&,   \
                                                         qm::json::DecodeMode, std::string_view)

#include "support/json_codec.h"
