// The value model of the embedded evaluator.
//
// A Value is NULL, a logical, a number (64-bit float; NA is one quiet NaN), a
// string, a complex number, a list, a closure, a keyword map or an exact
// fixed-width integer. Lists are the only sequences. Values are immutable once
// built, so heap parts are shared by reference count (single-threaded).
// A list of plain numbers is stored packed as doubles; this is invisible to
// the language.
//
// Every heap object is charged to a per-thread byte counter, which the
// evaluator compares with its memory budget; releasing never recurses, so
// arbitrarily deep structures are freed safely.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/semantic/exact_integer.h"

namespace qm::eval {

enum class VKind : uint8_t { Null, Logical, Number, String, Complex, List, Closure, KeyMap, Exact };

// The one NA / NaN of the language (bit pattern 0x7FF8000000000001).
double NA();
inline bool IsNA(double v) { return std::isnan(v); }

// ---- Heap objects ----

enum class ObjType : uint8_t { String, Complex, List, Closure, KeyMap, Env };

struct Obj {
  uint32_t refs = 1;
  ObjType type;
  explicit Obj(ObjType t) : type(t) {}
};

// Bytes currently held by heap objects of this thread.
extern constinit thread_local int64_t tLiveBytes;
inline int64_t LiveBytes() { return tLiveBytes; }
inline void ChargeBytes(int64_t bytes) { tLiveBytes += bytes; }

void Release(Obj* obj);  // drops one reference; frees without recursion
inline void Retain(Obj* obj) { ++obj->refs; }

class Value {
 public:
  Value() : kind_(VKind::Null) { u_.raw = 0; }
  ~Value() {
    if (isHeap()) Release(u_.obj);
  }
  Value(const Value& o) : kind_(o.kind_), bits_(o.bits_), signed_(o.signed_), u_(o.u_) {
    if (isHeap()) Retain(u_.obj);
  }
  Value(Value&& o) noexcept : kind_(o.kind_), bits_(o.bits_), signed_(o.signed_), u_(o.u_) {
    o.kind_ = VKind::Null;
  }
  [[gnu::always_inline]] Value& operator=(const Value& o) {
    if (this != &o) {
      if (o.isHeap()) Retain(o.u_.obj);
      if (isHeap()) Release(u_.obj);
      kind_ = o.kind_;
      bits_ = o.bits_;
      signed_ = o.signed_;
      u_ = o.u_;
    }
    return *this;
  }
  [[gnu::always_inline]] Value& operator=(Value&& o) noexcept {
    if (this != &o) {
      if (isHeap()) Release(u_.obj);
      kind_ = o.kind_;
      bits_ = o.bits_;
      signed_ = o.signed_;
      u_ = o.u_;
      o.kind_ = VKind::Null;
    }
    return *this;
  }

  static Value Null() { return Value(); }
  static Value Logical(bool b) {
    Value v;
    v.kind_ = VKind::Logical;
    v.u_.b = b;
    return v;
  }
  static Value Number(double d) {
    Value v;
    v.kind_ = VKind::Number;
    v.u_.num = d;
    return v;
  }
  static Value Exact(const exactInteger& e) {
    Value v;
    v.kind_ = VKind::Exact;
    v.u_.raw = e.raw;
    v.bits_ = static_cast<uint8_t>(e.bits);
    v.signed_ = e.isSigned;
    return v;
  }
  static Value String(std::string s);
  static Value Complex(double re, double im);
  // Takes over one reference of `obj` (a heap object of kind `kind`).
  static Value Adopt(VKind kind, Obj* obj) {
    Value v;
    v.kind_ = kind;
    v.u_.obj = obj;
    return v;
  }

  VKind kind() const { return kind_; }
  bool isNull() const { return kind_ == VKind::Null; }
  bool isNumber() const { return kind_ == VKind::Number; }
  bool isList() const { return kind_ == VKind::List; }
  bool isLogical() const { return kind_ == VKind::Logical; }
  bool isString() const { return kind_ == VKind::String; }
  bool isClosure() const { return kind_ == VKind::Closure; }

  double num() const { return u_.num; }
  bool logical() const { return u_.b; }
  exactInteger exact() const { return exactInteger{u_.raw, bits_, signed_}; }
  Obj* obj() const { return u_.obj; }

  // Accessors of heap kinds (the caller checks the kind first).
  const std::string& str() const;
  double re() const;
  double im() const;
  const struct ListObj& list() const;

 private:
  bool isHeap() const { return kind_ >= VKind::String && kind_ <= VKind::KeyMap; }

  VKind kind_;
  uint8_t bits_ = 0;
  bool signed_ = false;
  union {
    double num;
    bool b;
    uint64_t raw;
    Obj* obj;
  } u_;
};

struct StrObj : Obj {
  explicit StrObj(std::string s) : Obj(ObjType::String), text(std::move(s)) {}
  std::string text;
};

struct ComplexObj : Obj {
  ComplexObj(double r, double i) : Obj(ObjType::Complex), re(r), im(i) {}
  double re, im;
};

// A list, stored either packed (every element a plain number) or as values.
struct ListObj : Obj {
  size_t n = 0;
  bool packed = false;
  union {
    double* nums;
    Value* items;
  };

  size_t size() const { return n; }
  Value at(size_t i) const { return packed ? Value::Number(nums[i]) : items[i]; }
  // The element as a number when it is one (packed or not), for fast paths.
  bool numberAt(size_t i, double* out) const {
    if (packed) {
      *out = nums[i];
      return true;
    }
    if (items[i].isNumber()) {
      *out = items[i].num();
      return true;
    }
    return false;
  }

  ListObj() : Obj(ObjType::List), nums(nullptr) {}
};

inline const std::string& Value::str() const { return static_cast<StrObj*>(u_.obj)->text; }
inline double Value::re() const { return static_cast<ComplexObj*>(u_.obj)->re; }
inline double Value::im() const { return static_cast<ComplexObj*>(u_.obj)->im; }
inline const ListObj& Value::list() const { return *static_cast<ListObj*>(u_.obj); }

// A packed list of `n` numbers; the caller fills `*data`.
Value NewNumberList(size_t n, double** data);
// A list of `n` values, all NULL; the caller fills `*data`.
Value NewValueList(size_t n, Value** data);
// A list of the given values (packed when they are all numbers).
Value MakeList(std::vector<Value> items);
Value EmptyList();

// The elements of a value: a list's elements, or the value itself.
inline size_t ElementCount(const Value& v) { return v.isList() ? v.list().size() : 1; }
inline Value ElementAt(const Value& v, size_t i) { return v.isList() ? v.list().at(i) : v; }

// Appends list elements while keeping numbers packed as long as possible.
class ListBuilder {
 public:
  void reserve(size_t n);
  void push(Value v);
  void pushNumber(double d);
  size_t size() const { return generic_ ? items_.size() : nums_.size(); }
  Value finish();

 private:
  void toGeneric();
  bool generic_ = false;
  std::vector<double> nums_;
  std::vector<Value> items_;
};

}  // namespace qm::eval
