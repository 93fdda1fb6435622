// Built-ins that reduce a vector (sums, extremes, tests over all elements,
// lengths, positions) and that make or reorder sequences.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "eval/builtin_call.h"
#include "eval/text.h"

namespace qm::eval {

namespace {

// The elements of `v` read as numbers.
std::vector<double> numbersOf(const Value& v) {
  std::vector<double> out;
  if (!v.isList()) {
    out.push_back(runNumber(v));
    return out;
  }
  const ListObj& l = v.list();
  // Packed lists keep their numbers in one plain array, so they are copied in one go with no
  // per-element conversion.
  if (l.packed) return std::vector<double>(l.nums, l.nums + l.size());
  out.reserve(l.size());
  for (size_t i = 0; i < l.size(); ++i) out.push_back(runNumber(l.items[i]));
  return out;
}

// Copies the elements out so that callers can reorder them freely without touching the argument. A
// single value comes back as a vector too, in whatever number ElementCount gives.
std::vector<Value> elementsOf(const Value& v) {
  std::vector<Value> out;
  size_t n = ElementCount(v);
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(ElementAt(v, i));
  return out;
}

// The position of the extreme element: later elements replace only when
// strictly beyond (so NA never replaces, and an NA start stays).
template <class Better>
size_t extremePos(const std::vector<double>& xs, Better better) {
  // Starts at position 0 and never looks at xs[0], so an empty vector also returns 0. Callers must
  // test for an empty input before they use the result as an index.
  size_t pos = 0;
  for (size_t i = 1; i < xs.size(); ++i) {
    if (better(xs[i], xs[pos])) pos = i;
  }
  return pos;
}

// Stable merge sort using only `less`, safe for any comparison.
template <class T, class Less>
void mergeSort(std::vector<T>& v, Less less) {
  std::vector<T> tmp(v.size());
  // Bottom-up merge: each pass joins neighbouring sorted runs of length `width` into runs twice as
  // long, writes them to tmp, then swaps so that `v` holds the result.
  for (size_t width = 1; width < v.size(); width *= 2) {
    for (size_t lo = 0; lo < v.size(); lo += 2 * width) {
      // Both ends are clamped for a short tail. With 5 elements and width 4, lo is 0, mid 4 and hi
      // 5; where no right run is left, mid equals hi and the left run is just copied. The right
      // element wins only when strictly less, which keeps equal elements in their order.
      size_t mid = std::min(lo + width, v.size()), hi = std::min(lo + 2 * width, v.size());
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) tmp[k++] = less(v[j], v[i]) ? std::move(v[j++]) : std::move(v[i++]);
      while (i < mid) tmp[k++] = std::move(v[i++]);
      while (j < hi) tmp[k++] = std::move(v[j++]);
    }
    v.swap(tmp);
  }
}

}  // namespace

// ---- aggregates ----

// sum, prod and mean.
bool builtinSum(BuiltinCall& c, Value& out) {
  const Builtin b = c.id;
  const Value& first = c.first;
  // The start value is also the answer for an empty input: 0 for a sum, 1 for a product.
  double acc = b == Builtin::Prod ? 1 : 0;
  size_t count = ElementCount(first);
  if (first.isList() && first.list().packed) {
    const double* xs = first.list().nums;
    if (b == Builtin::Prod) {
      for (size_t i = 0; i < count; ++i) acc *= xs[i];
    } else {
      for (size_t i = 0; i < count; ++i) acc += xs[i];
    }
  } else {
    for (size_t i = 0; i < count; ++i) {
      double x = runNumber(ElementAt(first, i));
      if (b == Builtin::Prod) {
        acc *= x;
      } else {
        acc += x;
      }
    }
  }
  // The mean of nothing is NA, not a division by zero.
  if (b == Builtin::Mean) acc = count == 0 ? NA() : acc / static_cast<double>(count);
  out = Value::Number(acc);
  return true;
}

// min, max, range, which.max and which.min.
bool builtinExtreme(BuiltinCall& c, Value& out) {
  const Builtin b = c.id;
  std::vector<double> xs = numbersOf(c.first);
  auto less = [](double a, double z) { return a < z; };
  auto more = [](double a, double z) { return a > z; };
  if (b == Builtin::WhichMax || b == Builtin::WhichMin) {
    // An empty input gives 0, which no real position can be, because positions start at 1.
    if (xs.empty()) {
      out = Value::Number(0);
      return true;
    }
    // Of equal extremes the first wins: for 4, 9, 9 which.max finds index 1 and returns 2.
    size_t pos = b == Builtin::WhichMax ? extremePos(xs, more) : extremePos(xs, less);
    out = Value::Number(static_cast<double>(pos + 1));
    return true;
  }
  double lo = xs.empty() ? NA() : xs[extremePos(xs, less)];
  double hi = xs.empty() ? NA() : xs[extremePos(xs, more)];
  if (b == Builtin::Range) {
    double* d;
    out = NewNumberList(2, &d);
    d[0] = lo;
    d[1] = hi;
  } else {
    out = Value::Number(b == Builtin::Min ? lo : hi);
  }
  return true;
}

// Stops at the first element that settles the answer: a true one for any, a false one for all. If
// none does, the answer is the opposite, so with no elements any gives false and all gives true.
bool builtinAllAny(BuiltinCall& c, Value& out) {
  const bool wantAny = c.id == Builtin::Any;
  size_t count = ElementCount(c.first);
  for (size_t i = 0; i < count; ++i) {
    bool t = TruthOrFalse(ElementAt(c.first, i));
    if (wantAny == t) {
      out = Value::Logical(t);
      return true;
    }
  }
  out = Value::Logical(!wantAny);
  return true;
}

// A value that is not a list counts as length 1. Nested lists count as one element each;
// builtinLengths looks inside them.
bool builtinLength(BuiltinCall& c, Value& out) {
  out = Value::Number(c.first.isList() ? static_cast<double>(c.first.list().size()) : 1.0);
  return true;
}

// Collects the positions of the true elements, counted from 1: false, true, true gives 2, 3. With
// no true element the result is an empty list.
bool builtinWhich(BuiltinCall& c, Value& out) {
  ListBuilder b;
  size_t count = ElementCount(c.first);
  for (size_t i = 0; i < count; ++i) {
    if (TruthOrFalse(ElementAt(c.first, i))) b.pushNumber(static_cast<double>(i + 1));
  }
  out = b.finish();
  return true;
}

// ---- sequences ----

// seq and seq.int; with one argument, seq_len.
bool builtinSeq(BuiltinCall& c, Value& out) {
  runState& st = c.st;
  if (c.n == 0) return st.failText("seq requires at least one argument");
  if (c.n == 1) return builtinSeqLen(c, out);
  double from = runNumber(c.first), to = runNumber(c.second);
  double by = (c.n > 2 && !c.third.isNull()) ? runNumber(c.third) : 1;
  if (by == 0) return st.failText("invalid (zero) 'by'");
  const bool up = by > 0;
  // Refuses a far too long sequence before any element is made. NaN inputs skip this test because
  // the estimate would mean nothing for them.
  if (!std::isnan(by) && !std::isnan(from) && !std::isnan(to)) {
    double estimate = (to - from) / by;
    if (std::isinf(estimate) || estimate > static_cast<double>(st.limits().listLength)) {
      return st.failTooLong(estimate);
    }
  }
  ListBuilder b;
  double v = from;
  // The small slack lets the end point in despite rounding: 0 to 0.3 by 0.1 reaches
  // 0.30000000000000004, which still counts as within 0.3. A step that points away from `to` fails
  // the test at once and gives an empty list.
  while (up ? v <= to + 1e-12 : v >= to - 1e-12) {
    // Needed besides the estimate: with a start so large that adding `by` leaves it unchanged, v
    // would never reach the end, and only this bound ends the loop.
    if (static_cast<int64_t>(b.size()) >= st.limits().listLength) return st.failTooLong(HUGE_VAL);
    b.pushNumber(v);
    v = v + by;
  }
  out = b.finish();
  return true;
}

// Gives 1 to the truncated count, also for seq with one argument. Truncation comes before the sign
// test, so 2.9 gives 1, 2 and -0.5 gives an empty list, while -1 and NaN fail. The length is
// checked before the list is allocated.
bool builtinSeqLen(BuiltinCall& c, Value& out) {
  double x = runNumber(c.first);
  if (std::isnan(x) || std::trunc(x) < 0) {
    return c.st.failText("argument of seq_len must be a non-negative number");
  }
  double count = std::trunc(x);
  if (!c.st.checkLength(count)) return false;
  size_t k = static_cast<size_t>(count);
  double* d;
  out = NewNumberList(k, &d);
  for (size_t i = 0; i < k; ++i) d[i] = static_cast<double>(i + 1);
  return true;
}

// Gives the positions 1 to the element count, ignoring the values themselves. The result is no
// longer than the argument, which already exists.
bool builtinSeqAlong(BuiltinCall& c, Value& out) {
  size_t k = ElementCount(c.first);
  double* d;
  out = NewNumberList(k, &d);
  for (size_t i = 0; i < k; ++i) d[i] = static_cast<double>(i + 1);
  return true;
}

// Repeats the whole element sequence `times` times, once if no count is given. A count of zero or
// less, or nothing to repeat, gives an empty list.
bool builtinRep(BuiltinCall& c, Value& out) {
  const Value& first = c.first;
  int64_t times = c.n > 1 ? Truncate(runNumber(c.second)) : 1;
  size_t count = ElementCount(first);
  if (times <= 0 || count == 0) {
    out = EmptyList();
    return true;
  }
  // The product is formed in floating point, so a huge count cannot wrap around and slip under the
  // limit. The integer product below is computed only after this check.
  if (!c.st.checkLength(static_cast<double>(times) * static_cast<double>(count))) return false;
  size_t total = static_cast<size_t>(times) * count;
  if (!first.isList() && first.isNumber()) {
    double* d;
    out = NewNumberList(total, &d);
    std::fill(d, d + total, first.num());
    return true;
  }
  if (first.isList() && first.list().packed) {
    double* d;
    out = NewNumberList(total, &d);
    // The index wraps at the end of the source: 1, 2 repeated 3 times reads indexes 0, 1, 0, 1, 0,
    // 1.
    for (size_t i = 0; i < total; ++i) d[i] = first.list().nums[i % count];
    return true;
  }
  Value* items;
  out = NewValueList(total, &items);
  for (size_t i = 0; i < total; ++i) items[i] = ElementAt(first, i % count);
  return true;
}

// Reverses a copy of the elements, so the argument keeps its order. The result is built as a list
// even for a single value.
bool builtinRev(BuiltinCall& c, Value& out) {
  std::vector<Value> els = elementsOf(c.first);
  std::reverse(els.begin(), els.end());
  out = MakeList(std::move(els));
  return true;
}

// Sorts in ascending order of the numeric reading but returns the original values, not the
// numbers. Each key is computed once and travels with its value. Elements with equal keys stay in
// input order.
bool builtinSort(BuiltinCall& c, Value& out) {
  struct Keyed {
    double key;
    Value v;
  };
  std::vector<Keyed> els;
  size_t count = ElementCount(c.first);
  els.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    Value e = ElementAt(c.first, i);
    double k = runNumber(e);
    els.push_back({k, std::move(e)});
  }
  mergeSort(els, [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  ListBuilder b;
  b.reserve(els.size());
  for (Keyed& k : els) b.push(std::move(k.v));
  out = b.finish();
  return true;
}

// Keeps the first element of each distinct text, in input order. Equality is that of the text
// form, so two values of different kinds that print alike count as duplicates.
bool builtinUnique(BuiltinCall& c, Value& out) {
  std::unordered_set<std::string> seen;
  ListBuilder b;
  size_t count = ElementCount(c.first), total = 0;
  for (size_t i = 0; i < count; ++i) {
    Value e = ElementAt(c.first, i);
    std::string t;
    if (!c.st.text(e, t)) return false;
    // Duplicates count towards the bound too, since their text is made before the set can reject
    // them.
    total += t.size();
    if (total > c.st.limits().textBytes) return c.st.failTooMuchText();
    if (seen.insert(std::move(t)).second) b.push(std::move(e));
  }
  out = b.finish();
  return true;
}

// For each element of the first argument, finds the position of the first element of the second
// with the same text, or NA if there is none. The table is hashed once, so the cost grows with the
// sum of the two lengths, not with their product.
bool builtinMatch(BuiltinCall& c, Value& out) {
  runState& st = c.st;
  if (c.n < 2) {
    out = EmptyList();
    return true;
  }
  std::unordered_map<std::string, size_t> positions;
  size_t nb = ElementCount(c.second), total = 0;
  for (size_t i = 0; i < nb; ++i) {
    std::string t;
    if (!st.text(ElementAt(c.second, i), t)) return false;
    total += t.size();
    if (total > st.limits().textBytes) return st.failTooMuchText();
    // emplace leaves an existing entry alone, so the first position wins: in a table of a, b, a
    // the text a maps to 1.
    positions.emplace(std::move(t), i + 1);
  }
  // The callback can only return a value, so a failure is remembered in `ok`. Later elements then
  // do no work, and the caller gets false along with the recorded error.
  bool ok = true;
  out = runMap(c.first, [&](const Value& e) {
    std::string t;
    if (!ok || !st.text(e, t)) {
      ok = false;
      return Value();
    }
    auto it = positions.find(t);
    return Value::Number(it == positions.end() ? NA() : static_cast<double>(it->second));
  });
  return ok;
}

// Draws without replacement: shuffles a copy of all elements and keeps the first `size` of them,
// or all when no size is given. The size is truncated, so 2.9 takes 2.
bool builtinSample(BuiltinCall& c, Value& out) {
  runState& st = c.st;
  std::vector<Value> els = elementsOf(c.first);
  size_t keep = els.size();
  if (c.n > 1) {
    double size = runNumber(c.second);
    if (std::isnan(size) || std::trunc(size) < 0) return st.failText("invalid 'size' argument");
    if (std::trunc(size) > static_cast<double>(els.size())) {
      return st.failText("cannot take a sample larger than the population");
    }
    keep = static_cast<size_t>(std::trunc(size));
  }
  // The shuffle runs over the whole population even when few elements are kept, so the number of
  // draws depends on the population alone: 4 elements take 3 draws, with bounds 4, 3 and 2.
  for (size_t i = els.size(); i > 1; --i) {
    size_t j = static_cast<size_t>(st.rng().Int63n(static_cast<int64_t>(i)));
    std::swap(els[i - 1], els[j]);
  }
  els.resize(keep);
  out = MakeList(std::move(els));
  return true;
}

}  // namespace qm::eval
