#include "eval/builtins.h"

#include <re2/re2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "eval/text.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm::eval {

enum class Builtin : int16_t {
  // construction and pass-through
  C, List, Expression, AsList, AsVector, Invisible, Identity, Force,
  // element-wise numeric
  Abs, Sqrt, Exp, Expm1, Log1p, Log, Log10, Log2, Sin, Cos, Tan, Asin, Acos, Atan, Sinh, Cosh, Tanh,
  Floor, Ceiling, Trunc, Round, Sign, Gamma, Lgamma, AsNumeric, AsDouble, AsReal, AsInteger,
  // element-wise tests and conversions
  IsNa, IsNan, IsFinite, IsInfinite, AsLogical, AsCharacter, Nchar, Toupper, Tolower, Lengths,
  FileExists, DirExists,
  // kind tests
  IsNull, IsList, IsVector, IsAtomic, IsNumeric, IsDouble, IsInteger, IsLogical, IsCharacter,
  Typeof, Class,
  // aggregates
  Sum, Prod, Mean, Min, Max, Range, All, Any, Length, Which, WhichMax, WhichMin,
  // sequences
  Seq, SeqInt, SeqLen, SeqAlong, Rep, Rev, Sort, Unique, Match, Sample,
  // text
  Paste, Paste0, Substr, Substring, Grep, Grepl, Sub, Gsub,
  // output
  Print, Show, Cat, Warning, Stop,
  // random numbers
  Runif, Rnorm, SetSeed,
  // process and system
  Getwd, Setwd, DirCreate, SysGetenv, SysTime, SysDate, Basename, Dirname,
  kCount
};

namespace {

const std::unordered_map<std::string_view, Builtin>& builtinNames() {
  static const std::unordered_map<std::string_view, Builtin> names = {
      {"c", Builtin::C}, {"list", Builtin::List}, {"expression", Builtin::Expression},
      {"as.list", Builtin::AsList}, {"as.vector", Builtin::AsVector}, {"invisible", Builtin::Invisible},
      {"identity", Builtin::Identity}, {"force", Builtin::Force},
      {"abs", Builtin::Abs}, {"sqrt", Builtin::Sqrt}, {"exp", Builtin::Exp}, {"expm1", Builtin::Expm1},
      {"log1p", Builtin::Log1p}, {"log", Builtin::Log}, {"log10", Builtin::Log10}, {"log2", Builtin::Log2},
      {"sin", Builtin::Sin}, {"cos", Builtin::Cos}, {"tan", Builtin::Tan}, {"asin", Builtin::Asin},
      {"acos", Builtin::Acos}, {"atan", Builtin::Atan}, {"sinh", Builtin::Sinh}, {"cosh", Builtin::Cosh},
      {"tanh", Builtin::Tanh}, {"floor", Builtin::Floor}, {"ceiling", Builtin::Ceiling},
      {"trunc", Builtin::Trunc}, {"round", Builtin::Round}, {"sign", Builtin::Sign},
      {"gamma", Builtin::Gamma}, {"lgamma", Builtin::Lgamma}, {"as.numeric", Builtin::AsNumeric},
      {"as.double", Builtin::AsDouble}, {"as.real", Builtin::AsReal}, {"as.integer", Builtin::AsInteger},
      {"is.na", Builtin::IsNa}, {"is.nan", Builtin::IsNan}, {"is.finite", Builtin::IsFinite},
      {"is.infinite", Builtin::IsInfinite}, {"as.logical", Builtin::AsLogical},
      {"as.character", Builtin::AsCharacter}, {"nchar", Builtin::Nchar}, {"toupper", Builtin::Toupper},
      {"tolower", Builtin::Tolower}, {"lengths", Builtin::Lengths}, {"file.exists", Builtin::FileExists},
      {"dir.exists", Builtin::DirExists},
      {"is.null", Builtin::IsNull}, {"is.list", Builtin::IsList}, {"is.vector", Builtin::IsVector},
      {"is.atomic", Builtin::IsAtomic}, {"is.numeric", Builtin::IsNumeric}, {"is.double", Builtin::IsDouble},
      {"is.integer", Builtin::IsInteger}, {"is.logical", Builtin::IsLogical},
      {"is.character", Builtin::IsCharacter}, {"typeof", Builtin::Typeof}, {"class", Builtin::Class},
      {"sum", Builtin::Sum}, {"prod", Builtin::Prod}, {"mean", Builtin::Mean}, {"min", Builtin::Min},
      {"max", Builtin::Max}, {"range", Builtin::Range}, {"all", Builtin::All}, {"any", Builtin::Any},
      {"length", Builtin::Length}, {"which", Builtin::Which}, {"which.max", Builtin::WhichMax},
      {"which.min", Builtin::WhichMin},
      {"seq", Builtin::Seq}, {"seq.int", Builtin::SeqInt}, {"seq_len", Builtin::SeqLen},
      {"seq_along", Builtin::SeqAlong}, {"rep", Builtin::Rep}, {"rev", Builtin::Rev}, {"sort", Builtin::Sort},
      {"unique", Builtin::Unique}, {"match", Builtin::Match}, {"sample", Builtin::Sample},
      {"paste", Builtin::Paste}, {"paste0", Builtin::Paste0}, {"substr", Builtin::Substr},
      {"substring", Builtin::Substring}, {"grep", Builtin::Grep}, {"grepl", Builtin::Grepl},
      {"sub", Builtin::Sub}, {"gsub", Builtin::Gsub},
      {"print", Builtin::Print}, {"show", Builtin::Show}, {"cat", Builtin::Cat},
      {"warning", Builtin::Warning}, {"stop", Builtin::Stop},
      {"runif", Builtin::Runif}, {"rnorm", Builtin::Rnorm}, {"set.seed", Builtin::SetSeed},
      {"getwd", Builtin::Getwd}, {"setwd", Builtin::Setwd}, {"dir.create", Builtin::DirCreate},
      {"Sys.getenv", Builtin::SysGetenv}, {"Sys.time", Builtin::SysTime}, {"Sys.Date", Builtin::SysDate},
      {"basename", Builtin::Basename}, {"dirname", Builtin::Dirname}};
  return names;
}

// ---- helpers ----

template <class F>
Value numericMap(const Value& v, F f) {
  if (v.isNumber()) return Value::Number(f(v.num()));
  if (v.isList() && v.list().packed) {
    const ListObj& l = v.list();
    double* d;
    Value out = NewNumberList(l.size(), &d);
    for (size_t i = 0; i < l.size(); ++i) d[i] = f(l.nums[i]);
    return out;
  }
  return runMap(v, [&](const Value& e) { return Value::Number(f(runNumber(e))); });
}

// The elements of `v` read as numbers.
std::vector<double> numbersOf(const Value& v) {
  std::vector<double> out;
  if (!v.isList()) {
    out.push_back(runNumber(v));
    return out;
  }
  const ListObj& l = v.list();
  if (l.packed) return std::vector<double>(l.nums, l.nums + l.size());
  out.reserve(l.size());
  for (size_t i = 0; i < l.size(); ++i) out.push_back(runNumber(l.items[i]));
  return out;
}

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
  size_t pos = 0;
  for (size_t i = 1; i < xs.size(); ++i) {
    if (better(xs[i], xs[pos])) pos = i;
  }
  return pos;
}

// A text holding a NUL byte names no path (the system would see only the part
// before it).
bool hasNul(const std::string& text) { return text.find('\0') != std::string::npos; }

bool pathExists(const std::string& path, bool wantDir) {
  if (hasNul(path)) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return !wantDir || S_ISDIR(st.st_mode);
}

std::string osError(int err) {
  std::string text = std::strerror(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

bool makeDirs(const std::string& path) {
  if (path.empty() || hasNul(path)) return false;
  if (pathExists(path, true)) return true;
  std::string current;
  size_t i = 0;
  if (path[0] == '/') {
    current = "/";
    i = 1;
  }
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(i, slash - i);
    i = slash + 1;
    if (part.empty()) continue;
    if (!current.empty() && current.back() != '/') current.push_back('/');
    current += part;
    if (::mkdir(current.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return pathExists(path, true);
}

// Lexical clean-up of a slash-separated path.
std::string cleanPath(const std::string& path) {
  if (path.empty()) return ".";
  bool rooted = path[0] == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(i, slash - i);
    i = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back("..");
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out.push_back('/');
    out += parts[k];
  }
  if (out.empty()) return ".";
  return out;
}

std::string baseName(std::string path) {
  if (path.empty()) return ".";
  while (path.size() > 0 && path.back() == '/') path.pop_back();
  if (path.empty()) return "/";
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dirName(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return cleanPath(dir);
}

// Stable merge sort using only `less`, safe for any comparison.
template <class T, class Less>
void mergeSort(std::vector<T>& v, Less less) {
  std::vector<T> tmp(v.size());
  for (size_t width = 1; width < v.size(); width *= 2) {
    for (size_t lo = 0; lo < v.size(); lo += 2 * width) {
      size_t mid = std::min(lo + width, v.size()), hi = std::min(lo + 2 * width, v.size());
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) tmp[k++] = less(v[j], v[i]) ? std::move(v[j++]) : std::move(v[i++]);
      while (i < mid) tmp[k++] = std::move(v[i++]);
      while (j < hi) tmp[k++] = std::move(v[j++]);
    }
    v.swap(tmp);
  }
}

// Replacement with "$" group references: "$name", "${name}", "$1", "$$".
void expandReplacement(const RE2& re, std::string_view repl, const re2::StringPiece* groups, int ngroups,
                       std::string& out) {
  const auto& named = re.NamedCapturingGroups();
  auto groupText = [&](std::string_view name) -> std::string_view {
    bool numeric = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    int index = -1;
    if (numeric) {
      if (name.size() > 9) return {};
      index = std::atoi(std::string(name).c_str());
    } else {
      auto it = named.find(std::string(name));
      if (it != named.end()) index = it->second;
    }
    if (index < 0 || index >= ngroups || groups[index].data() == nullptr) return {};
    return std::string_view(groups[index].data(), groups[index].size());
  };
  auto isNameChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  for (size_t i = 0; i < repl.size();) {
    char c = repl[i];
    if (c != '$' || i + 1 >= repl.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    char d = repl[i + 1];
    if (d == '$') {
      out.push_back('$');
      i += 2;
      continue;
    }
    if (d == '{') {
      size_t close = repl.find('}', i + 2);
      std::string_view name = close == std::string_view::npos ? std::string_view() : repl.substr(i + 2, close - i - 2);
      if (close != std::string_view::npos && !name.empty() && std::all_of(name.begin(), name.end(), isNameChar)) {
        out += groupText(name);
        i = close + 1;
        continue;
      }
      out.push_back('$');
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < repl.size() && isNameChar(repl[j])) ++j;
    if (j == i + 1) {
      out.push_back('$');
      ++i;
      continue;
    }
    out += groupText(repl.substr(i + 1, j - i - 1));
    i = j;
  }
}

// Length in bytes of the UTF-8 sequence starting at text[pos] (at least 1).
size_t runeLength(std::string_view text, size_t pos) {
  unicode::Decoded d = unicode::DecodeRune(text, pos);
  return d.size > 0 ? static_cast<size_t>(d.size) : 1;
}

}  // namespace

int16_t BuiltinId(std::string_view name) {
  const auto& names = builtinNames();
  auto it = names.find(name);
  return it == names.end() ? kNoBuiltin : static_cast<int16_t>(it->second);
}

size_t BuiltinCount() { return builtinNames().size(); }

void ResolveCallee(CalleeInfo& info) {
  const std::string& name = info.name;
  static constexpr std::string_view kPrefix = "native_symbol_";
  if (name.size() > 13 && std::string_view(name).substr(0, kPrefix.size()) == kPrefix) {
    std::optional<SemanticType> type = nativeIntegerConversionType(std::string_view(name).substr(kPrefix.size()));
    if (type) {
      info.conversion = true;
      info.conversionType = *type;
    }
  }
  info.builtin = BuiltinId(name);
  info.fallback = primitiveByName(name);
}

bool runState::primitive(const CalleeInfo& callee, const Value* args, size_t n, Value& out) {
  if (callee.conversion) {
    if (n != 1) return fail(Errorf("%s requires exactly one argument", callee.name));
    SemanticOperation op;
    op.Name = "integer.convert";
    op.Type = callee.conversionType;
    Result<Value> r = EvaluateIntegerValues(op, std::vector<Value>{args[0]});
    if (!r.ok()) return fail(r.error());
    out = std::move(r).value();
    return true;
  }
  if (callee.builtin != kNoBuiltin) return runBuiltin(callee.builtin, args, n, out);
  if (callee.fallback != nullptr) {
    out = kernelFallback(callee.fallback->Kernel, callee.name, args, n);
    // The fallback itself never fails; only the evaluator's own bounds can
    // stop it (a flattened list beyond the list-length bound).
    return !err_;
  }
  return fail(Errorf("could not find function %q", callee.name));
}

bool runState::runBuiltin(int16_t id, const Value* args, size_t n, Value& out) {
  const Value null;
  const Value& first = n > 0 ? args[0] : null;
  const Value& second = n > 1 ? args[1] : null;
  const Value& third = n > 2 ? args[2] : null;
  switch (static_cast<Builtin>(id)) {
    // ---- construction ----
    case Builtin::C:
    case Builtin::List:
    case Builtin::Expression:
      out = MakeList(std::vector<Value>(args, args + n));
      return true;
    case Builtin::AsList:
    case Builtin::AsVector:
      if (first.isList()) {
        out = first;
      } else {
        out = MakeList(std::vector<Value>{first});
      }
      return true;
    case Builtin::Invisible:
    case Builtin::Identity:
    case Builtin::Force:
      out = first;
      return true;

    // ---- element-wise numeric ----
    case Builtin::Abs: out = numericMap(first, [](double x) { return std::fabs(x); }); return true;
    case Builtin::Sqrt: out = numericMap(first, [](double x) { return std::sqrt(x); }); return true;
    case Builtin::Exp: out = numericMap(first, [](double x) { return std::exp(x); }); return true;
    case Builtin::Expm1: out = numericMap(first, [](double x) { return std::expm1(x); }); return true;
    case Builtin::Log1p: out = numericMap(first, [](double x) { return std::log1p(x); }); return true;
    case Builtin::Log: out = numericMap(first, [](double x) { return std::log(x); }); return true;
    case Builtin::Log10: out = numericMap(first, [](double x) { return std::log10(x); }); return true;
    case Builtin::Log2: out = numericMap(first, [](double x) { return std::log2(x); }); return true;
    case Builtin::Sin: out = numericMap(first, [](double x) { return std::sin(x); }); return true;
    case Builtin::Cos: out = numericMap(first, [](double x) { return std::cos(x); }); return true;
    case Builtin::Tan: out = numericMap(first, [](double x) { return std::tan(x); }); return true;
    case Builtin::Asin: out = numericMap(first, [](double x) { return std::asin(x); }); return true;
    case Builtin::Acos:
      out = numericMap(first, [](double x) { return 3.141592653589793 / 2 - std::asin(x); });
      return true;
    case Builtin::Atan: out = numericMap(first, [](double x) { return std::atan(x); }); return true;
    case Builtin::Sinh: out = numericMap(first, [](double x) { return std::sinh(x); }); return true;
    case Builtin::Cosh: out = numericMap(first, [](double x) { return std::cosh(x); }); return true;
    case Builtin::Tanh: out = numericMap(first, [](double x) { return std::tanh(x); }); return true;
    case Builtin::Floor: out = numericMap(first, [](double x) { return std::floor(x); }); return true;
    case Builtin::Ceiling: out = numericMap(first, [](double x) { return std::ceil(x); }); return true;
    case Builtin::Trunc:
    case Builtin::AsInteger:
      out = numericMap(first, [](double x) { return std::trunc(x); });
      return true;
    case Builtin::Round: out = numericMap(first, [](double x) { return std::round(x); }); return true;
    case Builtin::Sign:
      out = numericMap(first, [](double x) { return x < 0 ? -1.0 : x > 0 ? 1.0 : 0.0; });
      return true;
    case Builtin::Gamma: out = numericMap(first, [](double x) { return std::tgamma(x); }); return true;
    case Builtin::Lgamma: out = numericMap(first, [](double x) { return std::lgamma(x); }); return true;
    case Builtin::AsNumeric:
    case Builtin::AsDouble:
    case Builtin::AsReal:
      out = numericMap(first, [](double x) { return x; });
      return true;

    // ---- element-wise tests and conversions ----
    case Builtin::IsNa:
    case Builtin::IsNan:
      out = runMap(first, [](const Value& e) { return Value::Logical(e.isNumber() && std::isnan(e.num())); });
      return true;
    case Builtin::IsFinite:
      out = runMap(first, [](const Value& e) {
        double x = runNumber(e);
        return Value::Logical(!std::isnan(x) && !std::isinf(x));
      });
      return true;
    case Builtin::IsInfinite:
      out = runMap(first, [](const Value& e) { return Value::Logical(std::isinf(runNumber(e))); });
      return true;
    case Builtin::AsLogical:
      out = runMap(first, [](const Value& e) { return Value::Logical(TruthOrFalse(e)); });
      return true;
    case Builtin::AsCharacter:
    case Builtin::Nchar:
    case Builtin::Toupper:
    case Builtin::Tolower: {
      Builtin b = static_cast<Builtin>(id);
      bool ok = true;
      size_t total = 0;
      out = runMap(first, [&](const Value& e) {
        std::string t;
        if (!ok || !text(e, t)) {
          ok = false;
          return Value();
        }
        total += t.size();
        if (b == Builtin::Nchar) return Value::Number(static_cast<double>(unicode::RuneCount(t)));
        if (total > kMaxTextBytes) {
          ok = false;
          failTooMuchText();
          return Value();
        }
        if (b == Builtin::Toupper) return Value::String(unicode::ToUpper(t));
        if (b == Builtin::Tolower) return Value::String(unicode::ToLower(t));
        return Value::String(std::move(t));
      });
      return ok;
    }
    case Builtin::Lengths:
      out = runMap(first, [](const Value& e) {
        return Value::Number(e.isList() ? static_cast<double>(e.list().size()) : 1.0);
      });
      return true;
    case Builtin::FileExists:
    case Builtin::DirExists: {
      bool wantDir = static_cast<Builtin>(id) == Builtin::DirExists;
      bool ok = true;
      out = runMap(first, [&](const Value& e) {
        std::string t;
        if (!ok || !text(e, t)) {
          ok = false;
          return Value::Logical(false);
        }
        return Value::Logical(pathExists(t, wantDir));
      });
      return ok;
    }

    // ---- kind tests ----
    case Builtin::IsNull: out = Value::Logical(first.isNull()); return true;
    case Builtin::IsList:
    case Builtin::IsVector:
    case Builtin::IsAtomic:
      out = Value::Logical(first.isList());
      return true;
    case Builtin::IsNumeric:
    case Builtin::IsDouble:
    case Builtin::IsInteger:
      out = Value::Logical(first.isNumber());
      return true;
    case Builtin::IsLogical: out = Value::Logical(first.isLogical()); return true;
    case Builtin::IsCharacter: out = Value::Logical(first.isString()); return true;
    case Builtin::Typeof:
    case Builtin::Class:
      out = Value::String(TypeWord(first));
      return true;

    // ---- aggregates ----
    case Builtin::Sum:
    case Builtin::Prod:
    case Builtin::Mean: {
      Builtin b = static_cast<Builtin>(id);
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
      if (b == Builtin::Mean) acc = count == 0 ? NA() : acc / static_cast<double>(count);
      out = Value::Number(acc);
      return true;
    }
    case Builtin::Min:
    case Builtin::Max:
    case Builtin::Range:
    case Builtin::WhichMax:
    case Builtin::WhichMin: {
      Builtin b = static_cast<Builtin>(id);
      std::vector<double> xs = numbersOf(first);
      auto less = [](double a, double c) { return a < c; };
      auto more = [](double a, double c) { return a > c; };
      if (b == Builtin::WhichMax || b == Builtin::WhichMin) {
        if (xs.empty()) {
          out = Value::Number(0);
          return true;
        }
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
    case Builtin::All:
    case Builtin::Any: {
      bool wantAny = static_cast<Builtin>(id) == Builtin::Any;
      size_t count = ElementCount(first);
      for (size_t i = 0; i < count; ++i) {
        bool t = TruthOrFalse(ElementAt(first, i));
        if (wantAny && t) {
          out = Value::Logical(true);
          return true;
        }
        if (!wantAny && !t) {
          out = Value::Logical(false);
          return true;
        }
      }
      out = Value::Logical(!wantAny);
      return true;
    }
    case Builtin::Length:
      out = Value::Number(first.isList() ? static_cast<double>(first.list().size()) : 1.0);
      return true;
    case Builtin::Which: {
      ListBuilder b;
      size_t count = ElementCount(first);
      for (size_t i = 0; i < count; ++i) {
        if (TruthOrFalse(ElementAt(first, i))) b.pushNumber(static_cast<double>(i + 1));
      }
      out = b.finish();
      return true;
    }

    // ---- sequences ----
    case Builtin::Seq:
    case Builtin::SeqInt: {
      if (n == 0) return failText("seq requires at least one argument");
      if (n == 1) return runBuiltin(static_cast<int16_t>(Builtin::SeqLen), args, n, out);
      double from = runNumber(first), to = runNumber(second);
      double by = (n > 2 && !third.isNull()) ? runNumber(third) : 1;
      if (by == 0) return failText("invalid (zero) 'by'");
      const bool up = by > 0;
      if (!std::isnan(by) && !std::isnan(from) && !std::isnan(to)) {
        double estimate = (to - from) / by;
        if (std::isinf(estimate) || estimate > static_cast<double>(kMaxListLength)) return failTooLong(estimate);
      }
      ListBuilder b;
      double v = from;
      while (up ? v <= to + 1e-12 : v >= to - 1e-12) {
        if (static_cast<int64_t>(b.size()) >= kMaxListLength) return failTooLong(HUGE_VAL);
        b.pushNumber(v);
        v = v + by;
      }
      out = b.finish();
      return true;
    }
    case Builtin::SeqLen: {
      double x = runNumber(first);
      if (std::isnan(x) || std::trunc(x) < 0) {
        return failText("argument of seq_len must be a non-negative number");
      }
      double count = std::trunc(x);
      if (!checkLength(count)) return false;
      size_t k = static_cast<size_t>(count);
      double* d;
      out = NewNumberList(k, &d);
      for (size_t i = 0; i < k; ++i) d[i] = static_cast<double>(i + 1);
      return true;
    }
    case Builtin::SeqAlong: {
      size_t k = ElementCount(first);
      double* d;
      out = NewNumberList(k, &d);
      for (size_t i = 0; i < k; ++i) d[i] = static_cast<double>(i + 1);
      return true;
    }
    case Builtin::Rep: {
      int64_t times = n > 1 ? Truncate(runNumber(second)) : 1;
      size_t count = ElementCount(first);
      if (times <= 0 || count == 0) {
        out = EmptyList();
        return true;
      }
      if (!checkLength(static_cast<double>(times) * static_cast<double>(count))) return false;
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
        for (size_t i = 0; i < total; ++i) d[i] = first.list().nums[i % count];
        return true;
      }
      Value* items;
      out = NewValueList(total, &items);
      for (size_t i = 0; i < total; ++i) items[i] = ElementAt(first, i % count);
      return true;
    }
    case Builtin::Rev: {
      std::vector<Value> els = elementsOf(first);
      std::reverse(els.begin(), els.end());
      out = MakeList(std::move(els));
      return true;
    }
    case Builtin::Sort: {
      struct Keyed {
        double key;
        Value v;
      };
      std::vector<Keyed> els;
      size_t count = ElementCount(first);
      els.reserve(count);
      for (size_t i = 0; i < count; ++i) {
        Value e = ElementAt(first, i);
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
    case Builtin::Unique: {
      std::unordered_set<std::string> seen;
      ListBuilder b;
      size_t count = ElementCount(first), total = 0;
      for (size_t i = 0; i < count; ++i) {
        Value e = ElementAt(first, i);
        std::string t;
        if (!text(e, t)) return false;
        total += t.size();
        if (total > kMaxTextBytes) return failTooMuchText();
        if (seen.insert(std::move(t)).second) b.push(std::move(e));
      }
      out = b.finish();
      return true;
    }
    case Builtin::Match: {
      if (n < 2) {
        out = EmptyList();
        return true;
      }
      std::unordered_map<std::string, size_t> positions;
      size_t nb = ElementCount(second), total = 0;
      for (size_t i = 0; i < nb; ++i) {
        std::string t;
        if (!text(ElementAt(second, i), t)) return false;
        total += t.size();
        if (total > kMaxTextBytes) return failTooMuchText();
        positions.emplace(std::move(t), i + 1);
      }
      bool ok = true;
      out = runMap(first, [&](const Value& e) {
        std::string t;
        if (!ok || !text(e, t)) {
          ok = false;
          return Value();
        }
        auto it = positions.find(t);
        return Value::Number(it == positions.end() ? NA() : static_cast<double>(it->second));
      });
      return ok;
    }
    case Builtin::Sample: {
      std::vector<Value> els = elementsOf(first);
      size_t keep = els.size();
      if (n > 1) {
        double size = runNumber(second);
        if (std::isnan(size) || std::trunc(size) < 0) return failText("invalid 'size' argument");
        if (std::trunc(size) > static_cast<double>(els.size())) {
          return failText("cannot take a sample larger than the population");
        }
        keep = static_cast<size_t>(std::trunc(size));
      }
      for (size_t i = els.size(); i > 1; --i) {
        size_t j = static_cast<size_t>(rng().Int63n(static_cast<int64_t>(i)));
        std::swap(els[i - 1], els[j]);
      }
      els.resize(keep);
      out = MakeList(std::move(els));
      return true;
    }

    // ---- text ----
    case Builtin::Paste:
    case Builtin::Paste0: {
      const bool spaced = static_cast<Builtin>(id) == Builtin::Paste;
      std::string joined;
      bool firstPiece = true;
      for (size_t a = 0; a < n; ++a) {
        size_t count = ElementCount(args[a]);
        for (size_t i = 0; i < count; ++i) {
          if (spaced && !firstPiece) joined.push_back(' ');
          firstPiece = false;
          if (!AppendText(ElementAt(args[a], i), joined)) return failTooLongText();
        }
      }
      out = Value::String(std::move(joined));
      return true;
    }
    case Builtin::Substr:
    case Builtin::Substring: {
      if (n < 3) {
        out = first;
        return true;
      }
      std::string t;
      if (!text(first, t)) return false;
      std::u32string runes = unicode::ToRunes(t);
      int64_t start = std::max<int64_t>(Truncate(runNumber(second)), 1);
      int64_t stop = std::min<int64_t>(Truncate(runNumber(third)), static_cast<int64_t>(runes.size()));
      if (stop < start) {
        out = Value::String("");
      } else {
        out = Value::String(unicode::FromRunes(
            std::u32string_view(runes).substr(static_cast<size_t>(start - 1), static_cast<size_t>(stop - start + 1))));
      }
      return true;
    }
    case Builtin::Grep:
    case Builtin::Grepl:
    case Builtin::Sub:
    case Builtin::Gsub: {
      Builtin b = static_cast<Builtin>(id);
      if (b == Builtin::Grep && n < 2) {
        out = EmptyList();
        return true;
      }
      if (b == Builtin::Grepl && n < 2) {
        out = Value::Logical(false);
        return true;
      }
      if ((b == Builtin::Sub || b == Builtin::Gsub) && n < 3) {
        out = first;
        return true;
      }
      std::string pattern;
      if (!text(first, pattern)) return false;
      RE2::Options options;
      options.set_log_errors(false);
      RE2 re(pattern, options);
      if (!re.ok()) return failText(re.error());
      if (b == Builtin::Grep || b == Builtin::Grepl) {
        ListBuilder positions;
        bool ok = true;
        size_t count = ElementCount(second);
        std::vector<Value> flags;
        for (size_t i = 0; i < count; ++i) {
          std::string t;
          if (!text(ElementAt(second, i), t)) return false;
          bool hit = RE2::PartialMatch(t, re);
          if (b == Builtin::Grep) {
            if (hit) positions.pushNumber(static_cast<double>(i + 1));
          } else {
            flags.push_back(Value::Logical(hit));
          }
        }
        if (b == Builtin::Grep) {
          out = positions.finish();
        } else {
          out = second.isList() ? MakeList(std::move(flags)) : flags.front();
        }
        return ok;
      }
      std::string repl;
      if (!text(second, repl)) return false;
      const bool global = b == Builtin::Gsub;
      const int ngroups = re.NumberOfCapturingGroups() + 1;
      std::vector<re2::StringPiece> groups(static_cast<size_t>(ngroups));
      bool ok = true;
      out = runMap(third, [&](const Value& e) {
        std::string t;
        if (!ok || !text(e, t)) {
          ok = false;
          return Value();
        }
        std::string result;
        size_t searchPos = 0;
        size_t lastMatchEnd = 0;
        while (searchPos <= t.size()) {
          if (!re.Match(t, searchPos, t.size(), RE2::UNANCHORED, groups.data(), ngroups)) break;
          size_t start = static_cast<size_t>(groups[0].data() - t.data());
          size_t end = start + groups[0].size();
          result.append(t, lastMatchEnd, start - lastMatchEnd);
          // No replacement for an empty match right after the previous match.
          if (end > lastMatchEnd || start == 0) {
            if (global) {
              expandReplacement(re, repl, groups.data(), ngroups, result);
            } else {
              result += repl;
            }
          }
          lastMatchEnd = end;
          if (result.size() > kMaxTextBytes) {
            ok = false;
            failTooLongText();
            return Value();
          }
          if (!global) break;
          size_t width = searchPos < t.size() ? runeLength(t, searchPos) : 0;
          if (searchPos + width > end) {
            searchPos += width;
          } else if (searchPos + 1 > end) {
            ++searchPos;
          } else {
            searchPos = end;
          }
        }
        result.append(t, lastMatchEnd, std::string::npos);
        Value replaced = Value::String(std::move(result));
        // Each element is a new text: keep the budget within one call.
        if (!checkMemory()) ok = false;
        return replaced;
      });
      return ok;
    }

    // ---- output ----
    case Builtin::Print:
    case Builtin::Show: {
      std::string t;
      if (!AppendText(first, t)) return failTooLongText();
      t.push_back('\n');
      if (!appendOut(t)) return false;
      out = first;
      return true;
    }
    case Builtin::Cat: {
      std::string t;
      for (size_t i = 0; i < n; ++i) {
        if (!AppendText(args[i], t)) return failTooLongText();
      }
      if (!appendOut(t)) return false;
      out = Value();
      return true;
    }
    case Builtin::Warning: {
      std::string t = "Warning: ";
      if (!AppendText(first, t)) return failTooLongText();
      t.push_back('\n');
      if (!appendOut(t)) return false;
      out = Value();
      return true;
    }
    case Builtin::Stop: {
      std::string t;
      if (!text(first, t)) return false;
      return failText(std::move(t));
    }

    // ---- random numbers ----
    case Builtin::Runif:
    case Builtin::Rnorm: {
      double count = std::trunc(runNumber(first));
      if (std::isnan(count) || count < 0) return failText("invalid arguments");
      if (!checkLength(count)) return false;
      size_t k = static_cast<size_t>(count);
      double* d;
      out = NewNumberList(k, &d);
      const bool uniform = static_cast<Builtin>(id) == Builtin::Runif;
      for (size_t i = 0; i < k; ++i) d[i] = uniform ? rng().Float64() : rng().NormFloat64();
      return true;
    }
    case Builtin::SetSeed:
      rng().Seed(Truncate(runNumber(first)));
      out = Value();
      return true;

    // ---- process and system ----
    case Builtin::Getwd: {
      std::vector<char> buf(4096);
      while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE || buf.size() > (size_t{1} << 20)) return failText("getwd: " + osError(errno));
        buf.resize(buf.size() * 2);
      }
      out = Value::String(buf.data());
      return true;
    }
    case Builtin::Setwd: {
      std::string path;
      if (!text(first, path)) return false;
      if (hasNul(path)) return fail(Errorf("chdir %s: %s", path, osError(EINVAL)));
      if (::chdir(path.c_str()) != 0) return fail(Errorf("chdir %s: %s", path, osError(errno)));
      out = Value();
      return true;
    }
    case Builtin::DirCreate: {
      std::string path;
      if (!text(first, path)) return false;
      out = Value::Logical(makeDirs(path));
      return true;
    }
    case Builtin::SysGetenv: {
      std::string name;
      if (!text(first, name)) return false;
      const char* v = hasNul(name) ? nullptr : std::getenv(name.c_str());
      out = Value::String(v ? v : "");
      return true;
    }
    case Builtin::SysTime:
    case Builtin::SysDate: {
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
      double seconds = static_cast<double>(ns) / 1e9;
      if (static_cast<Builtin>(id) == Builtin::SysTime) {
        out = Value::Number(seconds);
      } else {
        out = Value::Number(std::floor(seconds / 86400));
      }
      return true;
    }
    case Builtin::Basename:
    case Builtin::Dirname: {
      std::string path;
      if (!text(first, path)) return false;
      out = Value::String(static_cast<Builtin>(id) == Builtin::Basename ? baseName(path) : dirName(path));
      return true;
    }
    case Builtin::kCount:
      break;
  }
  return fail(Error::New("embedded runtime: unknown built-in"));
}

}  // namespace qm::eval
