/*
 * Creates and frees the heap parts behind values and keeps the thread's byte count in step with
 * them. The constructors charge the counter and hand the object's first reference to a Value; when
 * the last reference goes, Release queues the object and destroy takes the charge off again. Lists
 * are built packed when their elements are all numbers, and as Value slots otherwise.
 */
#include "eval/value.h"

#include <new>

#include "eval/interp.h"

namespace qm::eval {

constinit thread_local int64_t tLiveBytes = 0;

namespace {

thread_local std::vector<Obj*> tPending;
thread_local bool tDraining = false;

// Used for both the charge and the refund, so a list's `n` and `packed` must stay as allocated.
// Three packed numbers cost sizeof(ListObj) + 24 bytes.
int64_t listBytes(size_t n, bool packed) {
  return static_cast<int64_t>(sizeof(ListObj) + n * (packed ? sizeof(double) : sizeof(Value)));
}

// Header and elements share one block, with the elements right behind the header, so the element
// pointer must not be freed by itself. Packed numbers are left uninitialised for the caller to
// fill.
ListObj* allocList(size_t n, bool packed) {
  size_t bytes = static_cast<size_t>(listBytes(n, packed));
  void* mem = ::operator new(bytes);
  auto* list = new (mem) ListObj();
  list->n = n;
  list->packed = packed;
  char* data = static_cast<char*>(mem) + sizeof(ListObj);
  if (packed) {
    list->nums = reinterpret_cast<double*>(data);
  } else {
    list->items = reinterpret_cast<Value*>(data);
    // Each slot has to be a live Value before it is assigned, because assignment first releases
    // what the slot held.
    for (size_t i = 0; i < n; ++i) new (&list->items[i]) Value();
  }
  tLiveBytes += static_cast<int64_t>(bytes);
  return list;
}

void destroy(Obj* obj) {
  switch (obj->type) {
    case ObjType::String: {
      auto* s = static_cast<StrObj*>(obj);
      // Matches the charge made in Value::String only while the text keeps the capacity it had
      // there.
      tLiveBytes -= static_cast<int64_t>(sizeof(StrObj) + s->text.capacity());
      delete s;
      break;
    }
    case ObjType::Complex:
      tLiveBytes -= static_cast<int64_t>(sizeof(ComplexObj));
      delete static_cast<ComplexObj*>(obj);
      break;
    case ObjType::List: {
      auto* list = static_cast<ListObj*>(obj);
      tLiveBytes -= listBytes(list->n, list->packed);
      if (!list->packed) {
        // Dropping an element can call Release again, which merely queues the child while the
        // drain loop is running.
        for (size_t i = 0; i < list->n; ++i) list->items[i].~Value();
      }
      // The object was placed into raw memory, so its destructor and the deallocation are separate
      // steps instead of a `delete`.
      list->~ListObj();
      ::operator delete(static_cast<void*>(list));
      break;
    }
    case ObjType::Closure:
    case ObjType::KeyMap:
    case ObjType::Env:
      DestroyRuntimeObject(obj);
      break;
  }
}

}  // namespace

double NA() {
  static const double na = [] {
    uint64_t bits = 0x7FF8000000000001ULL;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }();
  return na;
}


// The outermost call runs the loop and nested calls just push. For a list inside a list inside a
// list, destroying the outer one queues the middle one, which later queues the inner one, so stack
// depth does not grow with nesting.
void Release(Obj* obj) {
  if (--obj->refs != 0) return;
  tPending.push_back(obj);
  if (tDraining) return;
  tDraining = true;
  while (!tPending.empty()) {
    Obj* next = tPending.back();
    // Popped before destroy runs, since destroy may push children onto this same vector.
    tPending.pop_back();
    destroy(next);
  }
  tDraining = false;
}

Value Value::String(std::string s) {
  auto* obj = new StrObj(std::move(s));
  tLiveBytes += static_cast<int64_t>(sizeof(StrObj) + obj->text.capacity());
  return Adopt(VKind::String, obj);
}

Value Value::Complex(double re, double im) {
  tLiveBytes += static_cast<int64_t>(sizeof(ComplexObj));
  return Adopt(VKind::Complex, new ComplexObj(re, im));
}

Value NewNumberList(size_t n, double** data) {
  ListObj* list = allocList(n, true);
  *data = list->nums;
  return Value::Adopt(VKind::List, list);
}

Value NewValueList(size_t n, Value** data) {
  ListObj* list = allocList(n, false);
  *data = list->items;
  return Value::Adopt(VKind::List, list);
}

Value EmptyList() {
  double* unused;
  return NewNumberList(0, &unused);
}

Value MakeList(std::vector<Value> items) {
  bool allNumbers = true;
  for (const Value& v : items) {
    if (!v.isNumber()) {
      allNumbers = false;
      break;
    }
  }
  // An empty vector also lands here and gives a packed list of length 0.
  if (allNumbers) {
    double* data;
    Value out = NewNumberList(items.size(), &data);
    for (size_t i = 0; i < items.size(); ++i) data[i] = items[i].num();
    return out;
  }
  Value* data;
  Value out = NewValueList(items.size(), &data);
  for (size_t i = 0; i < items.size(); ++i) data[i] = std::move(items[i]);
  return out;
}

void ListBuilder::reserve(size_t n) {
  if (generic_) {
    items_.reserve(n);
  } else {
    nums_.reserve(n);
  }
}

void ListBuilder::toGeneric() {
  generic_ = true;
  // Keeps room reserved earlier and leaves space for the element that forced the switch: four
  // numbers at capacity 4 reserve 5.
  items_.reserve(std::max(nums_.capacity(), nums_.size() + 1));
  for (double d : nums_) items_.push_back(Value::Number(d));
  nums_.clear();
  nums_.shrink_to_fit();
}

void ListBuilder::push(Value v) {
  if (!generic_) {
    if (v.isNumber()) {
      nums_.push_back(v.num());
      return;
    }
    toGeneric();
  }
  items_.push_back(std::move(v));
}

void ListBuilder::pushNumber(double d) {
  if (!generic_) {
    nums_.push_back(d);
  } else {
    items_.push_back(Value::Number(d));
  }
}

// Leaves the builder empty and back in packed mode, so it can be used for another list.
Value ListBuilder::finish() {
  if (!generic_) {
    double* data;
    Value out = NewNumberList(nums_.size(), &data);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!nums_.empty()) std::memcpy(data, nums_.data(), nums_.size() * sizeof(double));
    nums_.clear();
    return out;
  }
  Value* data;
  Value out = NewValueList(items_.size(), &data);
  for (size_t i = 0; i < items_.size(); ++i) data[i] = std::move(items_[i]);
  items_.clear();
  generic_ = false;
  return out;
}

}  // namespace qm::eval
