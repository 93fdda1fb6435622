// Built-ins that make, pass on, test and convert values element by element:
// construction, the element-wise numeric functions, the element-wise tests
// and conversions, and the kind tests.
#include <cmath>
#include <string>
#include <vector>

#include "eval/builtin_call.h"
#include "eval/text.h"
#include "support/unicode.h"

namespace qm::eval {

namespace {

// Applies `f` to every number and keeps the shape: a single number stays a single number and a
// list gives a list. `f` is a template parameter, so each function gets its own loop in which the
// call can be inlined.
template <class F>
Value numericMap(const Value& v, F f) {
  if (v.isNumber()) return Value::Number(f(v.num()));
  // The fast path for packed lists reads and writes plain arrays, with no Value per element. `d`
  // points into the storage of `out`, and all its slots are filled before it is returned.
  if (v.isList() && v.list().packed) {
    const ListObj& l = v.list();
    double* d;
    Value out = NewNumberList(l.size(), &d);
    for (size_t i = 0; i < l.size(); ++i) d[i] = f(l.nums[i]);
    return out;
  }
  // For mixed lists and values of other kinds each element is first read as a number.
  return runMap(v, [&](const Value& e) { return Value::Number(f(runNumber(e))); });
}

}  // namespace

// ---- construction and pass-through ----

bool builtinList(BuiltinCall& c, Value& out) {
  // Copies the arguments into a new list, each as one element, so a list argument becomes nested
  // and is not flattened. No arguments give an empty list.
  out = MakeList(std::vector<Value>(c.args, c.args + c.n));
  return true;
}

// A list is passed on as it is; any other value is wrapped as the only element of a new list.
bool builtinAsList(BuiltinCall& c, Value& out) {
  out = c.first.isList() ? c.first : MakeList(std::vector<Value>{c.first});
  return true;
}

// Hands back the first argument unchanged; any further arguments have no effect.
bool builtinIdentity(BuiltinCall& c, Value& out) {
  out = c.first;
  return true;
}

// ---- element-wise numeric ----

#define QM_NUMERIC_MAP(handler, expr)                                     \
  bool handler(BuiltinCall& c, Value& out) {                              \
    out = numericMap(c.first, [](double x) -> double { return (expr); }); \
    return true;                                                          \
  }

// clang-format off
QM_NUMERIC_MAP(builtinAbs, std::fabs(x))
QM_NUMERIC_MAP(builtinSqrt, std::sqrt(x))
QM_NUMERIC_MAP(builtinExp, std::exp(x))
QM_NUMERIC_MAP(builtinExpm1, std::expm1(x))
QM_NUMERIC_MAP(builtinLog1p, std::log1p(x))
QM_NUMERIC_MAP(builtinLog, std::log(x))
QM_NUMERIC_MAP(builtinLog10, std::log10(x))
QM_NUMERIC_MAP(builtinLog2, std::log2(x))
QM_NUMERIC_MAP(builtinSin, std::sin(x))
QM_NUMERIC_MAP(builtinCos, std::cos(x))
QM_NUMERIC_MAP(builtinTan, std::tan(x))
QM_NUMERIC_MAP(builtinAsin, std::asin(x))
QM_NUMERIC_MAP(builtinAcos, 3.141592653589793 / 2 - std::asin(x))
QM_NUMERIC_MAP(builtinAtan, std::atan(x))
QM_NUMERIC_MAP(builtinSinh, std::sinh(x))
QM_NUMERIC_MAP(builtinCosh, std::cosh(x))
QM_NUMERIC_MAP(builtinTanh, std::tanh(x))
QM_NUMERIC_MAP(builtinFloor, std::floor(x))
QM_NUMERIC_MAP(builtinCeiling, std::ceil(x))
QM_NUMERIC_MAP(builtinTrunc, std::trunc(x))
QM_NUMERIC_MAP(builtinRound, std::round(x))
QM_NUMERIC_MAP(builtinSign, x < 0 ? -1.0 : x > 0 ? 1.0 : 0.0)
QM_NUMERIC_MAP(builtinGamma, std::tgamma(x))
QM_NUMERIC_MAP(builtinLgamma, std::lgamma(x))
QM_NUMERIC_MAP(builtinAsNumeric, x)
// clang-format on

#undef QM_NUMERIC_MAP

// ---- element-wise tests and conversions ----

bool builtinIsNa(BuiltinCall& c, Value& out) {
  // Only a number can be NA here. Elements of other kinds answer false without being converted, so
  // a text that does not read as a number is not NA.
  out = runMap(c.first, [](const Value& e) { return Value::Logical(e.isNumber() && std::isnan(e.num())); });
  return true;
}

// Unlike builtinIsNa, reads each element as a number first, so the answer depends on that reading
// and not on the kind. NaN is neither finite nor infinite, and both tests answer false for it.
bool builtinIsFinite(BuiltinCall& c, Value& out) {
  out = runMap(c.first, [](const Value& e) {
    double x = runNumber(e);
    return Value::Logical(!std::isnan(x) && !std::isinf(x));
  });
  return true;
}

// True for both positive and negative infinity, again after reading the element as a number.
bool builtinIsInfinite(BuiltinCall& c, Value& out) {
  out = runMap(c.first, [](const Value& e) { return Value::Logical(std::isinf(runNumber(e))); });
  return true;
}

// Uses the same truth rule as all, any and which, so converting first does not change which
// elements those select.
bool builtinAsLogical(BuiltinCall& c, Value& out) {
  out = runMap(c.first, [](const Value& e) { return Value::Logical(TruthOrFalse(e)); });
  return true;
}

// as.character, nchar, toupper and tolower: each element's text, its length
// or its case-mapped text. The texts made by one call share the text bound.
bool builtinTextMap(BuiltinCall& c, Value& out) {
  const Builtin b = c.id;
  // Set to false by the first failure. The callback has no way to stop the mapping, so later
  // elements see the flag and return at once.
  bool ok = true;
  size_t total = 0;
  out = runMap(c.first, [&](const Value& e) {
    std::string t;
    if (!ok || !c.st.text(e, t)) {
      ok = false;
      return Value();
    }
    total += t.size();
    // Leaves before the bound is tested, because the result is a number and the text is dropped
    // right away. The length counts characters, so "é" is 1 although it takes two bytes.
    if (b == Builtin::Nchar) return Value::Number(static_cast<double>(unicode::RuneCount(t)));
    // The bound covers the running total of the call, so many short texts are refused just like
    // one long one. Case mapping happens after the test and is not counted.
    if (total > c.st.limits().textBytes) {
      ok = false;
      c.st.failTooMuchText();
      return Value();
    }
    if (b == Builtin::Toupper) return Value::String(unicode::ToUpper(t));
    if (b == Builtin::Tolower) return Value::String(unicode::ToLower(t));
    return Value::String(std::move(t));
  });
  return ok;
}

// Measures each element, not the whole: a list that holds a list of two numbers and a single
// number gives 2, 1. Elements that are not lists count as 1.
bool builtinLengths(BuiltinCall& c, Value& out) {
  out = runMap(c.first,
               [](const Value& e) { return Value::Number(e.isList() ? static_cast<double>(e.list().size()) : 1.0); });
  return true;
}

// ---- kind tests ----

bool builtinIsNull(BuiltinCall& c, Value& out) {
  // The kind tests look at the value as a whole and give one answer; they do not map over
  // elements.
  out = Value::Logical(c.first.isNull());
  return true;
}

bool builtinIsList(BuiltinCall& c, Value& out) {
  out = Value::Logical(c.first.isList());
  return true;
}

// Tests the kind of the value itself, so a list of numbers is not numeric here even when it is
// packed.
bool builtinIsNumeric(BuiltinCall& c, Value& out) {
  out = Value::Logical(c.first.isNumber());
  return true;
}

bool builtinIsLogical(BuiltinCall& c, Value& out) {
  out = Value::Logical(c.first.isLogical());
  return true;
}

bool builtinIsCharacter(BuiltinCall& c, Value& out) {
  out = Value::Logical(c.first.isString());
  return true;
}

// Gives the same kind word that operandOf uses to name operands it cannot compute with.
bool builtinTypeof(BuiltinCall& c, Value& out) {
  out = Value::String(TypeWord(c.first));
  return true;
}

}  // namespace qm::eval
