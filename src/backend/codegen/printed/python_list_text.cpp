/*
 * Writes the code by which a translated program prints a list as Python does ([1, 2.5], ['a']) or
 * an array in Java's words ([1, 2], [a, b]). The element nodes are gathered from the literal
 * itself or from the assignments to the list's name, and from them one word, "integer", "float" or
 * empty, is settled for the whole list. That word is passed as text in the generated call, because
 * many targets hold both kinds of number as doubles. A per-target helper source is filled with
 * that target's float writer, registered with the generator, and then called by the returned
 * expression. Whatever can't be settled ends in an error instead of a guessed text, and native
 * forms mark theirs DIRECT_NATIVE_UNAVAILABLE.
 */
#include "backend/codegen/printed/python_list_text.h"

#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/assembly/emission_helpers.h"
#include "backend/codegen/native/c_vectors.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/printed/python_float_text.h"
#include "backend/codegen/printed/source_float_text.h"
#include "backend/codegen/printed/source_truth_text.h"
#include "backend/codegen/targets/targets.h"
#include "backend/uast/projection_sets.h"
#include "lang/language.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm {
namespace {

// Declared ahead because javaArrayNativeText uses it before its definition, which stands in a
// later unnamed namespace. Both blocks are the same namespace within one source file, so this
// names that same function.
Result<std::vector<int64_t>> listElements(const uastExecutionGraph& graph, int64_t id, std::string_view target);

using L = LanguageId;

// Gives a node's decoded fields by reference and never fails: a node without any gets one shared
// empty record. Its Kind and Name equal none of the words compared below, so callers can test
// fields without a null check first.
const universalDecodedCommon& common(const uastExecutionGraph& graph, int64_t id) {
  static const universalDecodedCommon kNone;
  const universalDecodedCommon* c = graph.decoded(id);
  return c ? *c : kNone;
}

// The elements a list value puts in: the items of a literal or of c(); a
// value of another form is an element itself. An item naming the list
// being bound (`xs = xs + [v]`) brings nothing new.
std::vector<int64_t> itemsOf(const uastExecutionGraph& graph, int64_t value, const std::string& self) {
  // A value that is no list comes back as the single item `value` itself. Callers rely on this and
  // recognise a non-list by one item whose id equals the id they passed in.
  const universalDecodedCommon& v = common(graph, value);
  std::vector<int64_t> items;
  bool list = inProjectionSet(genericProjectionStructures, emission::structuralKind(graph, value));
  if (v.Kind == "call") {
    Result<std::optional<int64_t>> callee = graph.one(value, "value", false);
    const universalDecodedCommon* f = callee.ok() && *callee ? graph.decoded(**callee) : nullptr;
    // For a call the callee's name alone decides, whatever the structural test above said: c(1, 2)
    // is a list of its arguments, while f(1, 2) is a single value whose result isn't known here.
    list = f != nullptr && f->Kind == "identifier" && f->Name == "c";
    if (list) {
      for (const universalChild& a : graph.many(value, "argument")) items.push_back(a.ID);
    }
  } else if (list) {
    for (const universalChild& child : graph.orderedChildren(value)) items.push_back(child.ID);
  }
  if (!list) return {value};
  std::vector<int64_t> kept;
  for (int64_t item : items) {
    const universalDecodedCommon& i = common(graph, item);
    // With self "xs", the value c(xs, 4) has the items xs and 4 and keeps just 4, since the
    // earlier items of xs are gathered from its other assignments. An empty self drops nothing.
    if (!(i.Kind == "identifier" && !self.empty() && i.Name == self)) kept.push_back(item);
  }
  return kept;
}

// Python's repr of a text in each helper: backslashes, line ends and tabs
// escaped; single quotes unless the text holds one and no double quote.
constexpr std::string_view kPyListGo = R"go(func py_repr_text(s string) string {
	s = strings.ReplaceAll(s, "\\", "\\\\")
	s = strings.ReplaceAll(s, "\n", "\\n")
	s = strings.ReplaceAll(s, "\r", "\\r")
	s = strings.ReplaceAll(s, "\t", "\\t")
	if strings.Contains(s, "'") && !strings.Contains(s, "\"") {
		return "\"" + s + "\""
	}
	return "'" + strings.ReplaceAll(s, "'", "\\'") + "'"
}

func py_item_text(x any, kind string) string {
	switch y := x.(type) {
	case bool:
		if y {
			return "True"
		}
		return "False"
	case string:
		return py_repr_text(y)
	case int:
		return strconv.Itoa(y)
	case int64:
		return strconv.FormatInt(y, 10)
	case float64:
		if kind == "integer" {
			return strconv.FormatFloat(y+0, 'f', 0, 64)
		}
		if kind == "float" {
			return @FLOAT@
		}
	}
	panic("a number of a Python list of unknown kind")
}

func py_list_text(v any, kind string) string {
	var items []any
	switch xs := v.(type) {
	case []float64:
		for _, x := range xs {
			items = append(items, x)
		}
	case []int64:
		for _, x := range xs {
			items = append(items, x)
		}
	case []int:
		for _, x := range xs {
			items = append(items, x)
		}
	case []string:
		for _, x := range xs {
			items = append(items, x)
		}
	case []bool:
		for _, x := range xs {
			items = append(items, x)
		}
	case []any:
		items = xs
	default:
		panic("a Python list of unknown element type")
	}
	texts := make([]string, len(items))
	for i, x := range items {
		texts[i] = py_item_text(x, kind)
	}
	return "[" + strings.Join(texts, ", ") + "]"
}
)go";

// The trait picks the writer by the element's type, so an element type without an impl here stops
// the generated program from compiling. Only f64 reads `kind`, as an f64 may stand for a Python
// int or float. Adding 0.0 turns -0.0 into 0.0, so an integer zero isn't written with a minus
// sign.
constexpr std::string_view kPyListRust = R"rs(fn py_repr_text(s: &str) -> String {
    let s = s.replace('\\', "\\\\").replace('\n', "\\n").replace('\r', "\\r").replace('\t', "\\t");
    if s.contains('\'') && !s.contains('"') {
        return format!("\"{}\"", s);
    }
    format!("'{}'", s.replace('\'', "\\'"))
}

trait PyListItem {
    fn py_item_text(&self, kind: &str) -> String;
}

impl PyListItem for f64 {
    fn py_item_text(&self, kind: &str) -> String {
        let x = *self;
        match kind {
            "integer" => format!("{:.0}", x + 0.0),
            "float" => @FLOAT@,
            _ => panic!("a number of a Python list of unknown kind"),
        }
    }
}

impl PyListItem for i64 {
    fn py_item_text(&self, _kind: &str) -> String {
        format!("{}", self)
    }
}

impl PyListItem for bool {
    fn py_item_text(&self, _kind: &str) -> String {
        (if *self { "True" } else { "False" }).to_string()
    }
}

impl PyListItem for String {
    fn py_item_text(&self, _kind: &str) -> String {
        py_repr_text(self)
    }
}

impl PyListItem for &str {
    fn py_item_text(&self, _kind: &str) -> String {
        py_repr_text(self)
    }
}

fn py_list_text<T: PyListItem>(v: &[T], kind: &str) -> String {
    let texts: Vec<String> = v.iter().map(|x| x.py_item_text(kind)).collect();
    format!("[{}]", texts.join(", "))
}
)rs";

// Overloads pick the writer by element type, and only the double one reads `kind`. The cast to T
// matters for vector<bool>, whose elements may be read through a proxy object: it makes a plain
// bool, so that the bool overload is chosen. Comparing with 0 writes -0.0 as 0, and 400 characters
// hold the longest double in %.0f form, which has 309 digits and a sign.
constexpr std::string_view kPyListCpp = R"cpp(#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>
inline std::string py_repr_text(const std::string& s) {
    const char q = s.find('\'') != std::string::npos && s.find('"') == std::string::npos ? '"' : '\'';
    std::string out(1, q);
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c == q) { out += '\\'; out += c; }
        else out += c;
    }
    return out + q;
}
inline std::string py_item_text(double v, const std::string& kind) {
    if (kind == "integer") {
        char digits[400];
        std::snprintf(digits, sizeof digits, "%.0f", v == 0 ? 0.0 : v);
        return digits;
    }
    if (kind == "float") return @FLOAT@;
    throw std::logic_error("a number of a Python list of unknown kind");
}
inline std::string py_item_text(int v, const std::string&) { return std::to_string(v); }
inline std::string py_item_text(long long v, const std::string&) { return std::to_string(v); }
inline std::string py_item_text(bool v, const std::string&) { return v ? "True" : "False"; }
inline std::string py_item_text(const std::string& v, const std::string&) { return py_repr_text(v); }
template <class T>
std::string py_list_text(const std::vector<T>& v, const std::string& kind) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0) out += ", ";
        out += py_item_text(static_cast<T>(v[i]), kind);
    }
    return out + "]";
}
)cpp";

// The primitive arrays have overloads of their own that box each item, since Arrays.asList on a
// double[] would give a list with the whole array as its one item. For the integer kind BigDecimal
// writes every digit without an exponent: 3.0 gives 3 and 1e20 gives 100000000000000000000.
constexpr std::string_view kPyListJava = R"java(final class UastPyList {
    static String repr(String s) {
        final char q = s.indexOf('\'') >= 0 && s.indexOf('"') < 0 ? '"' : '\'';
        StringBuilder b = new StringBuilder().append(q);
        for (int i = 0; i < s.length(); ++i) {
            final char c = s.charAt(i);
            if (c == '\\') b.append("\\\\");
            else if (c == '\n') b.append("\\n");
            else if (c == '\r') b.append("\\r");
            else if (c == '\t') b.append("\\t");
            else if (c == q) b.append('\\').append(c);
            else b.append(c);
        }
        return b.append(q).toString();
    }
    static String item(Object x, String kind) {
        if (x instanceof Boolean) return ((Boolean) x) ? "True" : "False";
        if (x instanceof String) return repr((String) x);
        if (x instanceof Integer || x instanceof Long) return x.toString();
        if (x instanceof Double) {
            final double v = (Double) x;
            if (kind.equals("integer")) return new java.math.BigDecimal(v).toPlainString();
            if (kind.equals("float")) return @FLOAT@;
        }
        throw new IllegalStateException("a number of a Python list of unknown kind");
    }
    static String text(java.util.List<?> v, String kind) {
        StringBuilder b = new StringBuilder("[");
        for (int i = 0; i < v.size(); ++i) b.append(i > 0 ? ", " : "").append(item(v.get(i), kind));
        return b.append(']').toString();
    }
    static String text(Object[] v, String kind) { return text(java.util.Arrays.asList(v), kind); }
    static String text(double[] v, String kind) {
        java.util.List<Object> items = new java.util.ArrayList<>();
        for (double x : v) items.add(x);
        return text(items, kind);
    }
    static String text(long[] v, String kind) {
        java.util.List<Object> items = new java.util.ArrayList<>();
        for (long x : v) items.add(x);
        return text(items, kind);
    }
    static String text(boolean[] v, String kind) {
        java.util.List<Object> items = new java.util.ArrayList<>();
        for (boolean x : v) items.add(x);
        return text(items, kind);
    }
}
)java";

// Items are told apart by their runtime type, and a Double falls through to the exception when
// `kind` is neither word. DoubleArray needs its own overload because it is not an Array<*> in
// Kotlin. The value is renamed to v since the float writer put in at the marker reads that name.
constexpr std::string_view kPyListKotlin = R"kt(fun uastPyRepr(s: String): String {
    val q = if (s.indexOf('\'') >= 0 && s.indexOf('"') < 0) '"' else '\''
    val b = StringBuilder().append(q)
    for (c in s) {
        when (c) {
            '\\' -> b.append("\\\\")
            '\n' -> b.append("\\n")
            '\r' -> b.append("\\r")
            '\t' -> b.append("\\t")
            q -> b.append('\\').append(c)
            else -> b.append(c)
        }
    }
    return b.append(q).toString()
}

fun uastPyItem(x: Any?, kind: String): String {
    when (x) {
        is Boolean -> return if (x) "True" else "False"
        is String -> return uastPyRepr(x)
        is Int, is Long -> return x.toString()
        is Double -> {
            val v: Double = x
            if (kind == "integer") return java.math.BigDecimal(v).toPlainString()
            if (kind == "float") return @FLOAT@
        }
    }
    throw IllegalStateException("a number of a Python list of unknown kind")
}

fun uastPyListText(v: Iterable<*>, kind: String): String = v.joinToString(", ", "[", "]") { uastPyItem(it, kind) }
fun uastPyListText(v: Array<*>, kind: String): String = uastPyListText(v.asIterable(), kind)
fun uastPyListText(v: DoubleArray, kind: String): String = uastPyListText(v.asIterable(), kind)
)kt";

// Taking the non-generic IEnumerable lets one function serve arrays and lists of any item type,
// with value types boxed and then told apart by the `is` tests. The invariant culture keeps the
// machine's regional settings out of the digits and signs.
constexpr std::string_view kPyListCSharp = R"cs(static string PyReprText(string s) {
    char q = s.IndexOf('\'') >= 0 && s.IndexOf('"') < 0 ? '"' : '\'';
    var b = new System.Text.StringBuilder().Append(q);
    foreach (char c in s) {
        if (c == '\\') b.Append("\\\\");
        else if (c == '\n') b.Append("\\n");
        else if (c == '\r') b.Append("\\r");
        else if (c == '\t') b.Append("\\t");
        else if (c == q) b.Append('\\').Append(c);
        else b.Append(c);
    }
    return b.Append(q).ToString();
}
static string PyItemText(object x, string kind) {
    var invariant = System.Globalization.CultureInfo.InvariantCulture;
    if (x is bool t) return t ? "True" : "False";
    if (x is string s) return PyReprText(s);
    if (x is int || x is long) return System.Convert.ToInt64(x).ToString(invariant);
    if (x is double v) {
        if (kind == "integer") return ((decimal)v).ToString("0", invariant);
        if (kind == "float") return @FLOAT@;
    }
    throw new System.InvalidOperationException("a number of a Python list of unknown kind");
}
static string PyListText(System.Collections.IEnumerable v, string kind) {
    var texts = new System.Collections.Generic.List<string>();
    foreach (object x in v) texts.Add(PyItemText(x, kind));
    return "[" + string.Join(", ", texts) + "]";
}
)cs";

// The overloads of uastPyItem choose by element type, and the generic list proc calls whichever
// fits T. Only the float one reads `kind`; it copies x to v because the float writer put in at the
// marker reads v. Escaping works byte by byte on ASCII characters, so the bytes of other UTF-8
// characters pass through unchanged.
constexpr std::string_view kPyListNim = R"nim(proc uastPyRepr(s: string): string =
  var hasSingle = false
  var hasDouble = false
  for c in s:
    if c == '\'': hasSingle = true
    if c == '"': hasDouble = true
  let q = (if hasSingle and not hasDouble: '"' else: '\'')
  result = $q
  for c in s:
    case c
    of '\\': result.add("\\\\")
    of '\n': result.add("\\n")
    of '\r': result.add("\\r")
    of '\t': result.add("\\t")
    else:
      if c == q: result.add('\\')
      result.add(c)
  result.add(q)

proc uastPyItem(x: float, kind: string): string =
  if kind == "integer": return $int64(x)
  if kind == "float":
    let v = x
    return @FLOAT@
  raise newException(ValueError, "a number of a Python list of unknown kind")
proc uastPyItem(x: int, kind: string): string = $x
proc uastPyItem(x: bool, kind: string): string = (if x: "True" else: "False")
proc uastPyItem(x: string, kind: string): string = uastPyRepr(x)

proc uastPyListText[T](v: openArray[T], kind: string): string =
  result = "["
  for i, x in v:
    if i > 0: result.add(", ")
    result.add(uastPyItem(x, kind))
  result.add("]")
)nim";

// C writes the list into a text block of the joined texts' kind (see
// native_text.h), which the print releases once written. An item is
// written into a buffer first: a whole number of any double fits in 400
// characters.
constexpr std::string_view kPyListC = R"c(#include <stdio.h>
#include <string.h>
static size_t py_list_repr(char* out, const char* s) {
    const char q = strchr(s, '\'') != NULL && strchr(s, '"') == NULL ? '"' : '\'';
    size_t at = 0;
    if (out) out[at] = q;
    ++at;
    for (; *s; ++s) {
        const char* escaped = *s == '\\' ? "\\\\" : *s == '\n' ? "\\n" : *s == '\r' ? "\\r" : *s == '\t' ? "\\t" : NULL;
        char pair[3] = {'\\', *s, 0};
        if (escaped == NULL && *s == q) escaped = pair;
        if (escaped != NULL) {
            if (out) memcpy(out + at, escaped, 2);
            at += 2;
        } else {
            if (out) out[at] = *s;
            ++at;
        }
    }
    if (out) out[at] = q;
    return at + 1;
}
static size_t py_list_number(char* out, double v, const char* kind) {
    char item[400];
    const char* text = item;
    if (strcmp(kind, "integer") == 0) {
        snprintf(item, sizeof item, "%.0f", v == 0 ? 0.0 : v);
    } else {
        text = @FLOAT@;
    }
    const size_t n = strlen(text);
    if (out) memcpy(out, text, n);
    return n;
}
static const char* py_list_text_numbers(const double* v, size_t n, const char* kind) {
    size_t size = 3;
    for (size_t i = 0; i < n; ++i) size += py_list_number(NULL, v[i], kind) + 2;
    char* out = uast_text_new(size)->text;
    size_t at = 0;
    out[at++] = '[';
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            out[at++] = ',';
            out[at++] = ' ';
        }
        at += py_list_number(out + at, v[i], kind);
    }
    out[at++] = ']';
    out[at] = 0;
    return out;
}
static const char* py_list_text_texts(const char* const* v, size_t n) {
    size_t size = 3;
    for (size_t i = 0; i < n; ++i) size += py_list_repr(NULL, v[i]) + 2;
    char* out = uast_text_new(size)->text;
    size_t at = 0;
    out[at++] = '[';
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            out[at++] = ',';
            out[at++] = ' ';
        }
        at += py_list_repr(out + at, v[i]);
    }
    out[at++] = ']';
    out[at] = 0;
    return out;
}
static const char* py_list_text_truths(const bool* v, size_t n, const char* yes, const char* no) {
    size_t size = 3;
    for (size_t i = 0; i < n; ++i) size += strlen(v[i] ? yes : no) + 2;
    char* out = uast_text_new(size)->text;
    size_t at = 0;
    out[at++] = '[';
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            out[at++] = ',';
            out[at++] = ' ';
        }
        const char* word = v[i] ? yes : no;
        memcpy(out + at, word, strlen(word));
        at += strlen(word);
    }
    out[at++] = ']';
    out[at] = 0;
    return out;
}
)c";

// Python's own list text is not Java's: Java's array written by Python.
constexpr std::string_view kJavaArrayPython = R"py(def java_list_item(x, kind):
    if isinstance(x, bool):
        return "true" if x else "false"
    if isinstance(x, str):
        return x
    if kind == "integer":
        return "%d" % x
    if kind == "float":
        return @FLOAT@
    raise ValueError("a number of a Java array of unknown kind")


def java_list_text(v, kind):
    return "[" + ", ".join(java_list_item(x, kind) for x in v) + "]"
)py";

// The helper text with its float writer put in.
std::string withFloat(std::string_view helper, const std::string& floatText) {
  std::string out(helper);
  // Each helper text has one marker, so the first match is enough; 7 is the marker's length. The
  // inserted expression must read the variable that is in scope at that place, which is what
  // floatName in the table below records.
  const std::size_t at = out.find("@FLOAT@");
  if (at != std::string::npos) out.replace(at, 7, floatText);
  return out;
}

// C: a call of the helper giving a held text, for an array of numbers, of
// texts or of truth values whose count C can tell; truth values in the
// source's words.
Result<std::string> cListText(targetGen& g, const uastExecutionGraph& graph, int64_t id, const std::string& value) {
  // The C helper has a separate function for each of these three item kinds, since C can't choose
  // by element type at run time. Any other kind is refused before a helper is registered.
  const nativeKind element = nativeElementKind(g, graph, id);
  if (element != nativeKind::number && element != nativeKind::text && element != nativeKind::truth) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c has no Python text of a list of these items");
  }
  const bool texts = element == nativeKind::text;
  const bool truths = element == nativeKind::truth;
  // The operand is asked for as an array of the C type that the chosen function takes: const char*
  // for texts, bool for truth values and double for numbers. On success it yields the array
  // expression and the expression for its count.
  std::optional<cVector> v = cVectorOperand(g, value, texts ? "const char*" : truths ? "bool" : "double");
  if (!v || v->owned) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c has no Python text of a list made at run time");
  // The list helper takes its output block from uast_text_new, so the helper that gives text
  // blocks is required before it.
  requireCTextHelper(g);
  std::string helper(kPyListC);
  if (truths) {
    const std::optional<truthWords> words = sourceTruthWords(graph);
    if (!words) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c has no words for the list's truth values");
    // The float writer is needed even for a list of truth values or texts: the C helper is
    // registered as one whole text, and its number function holds the marker, which would not
    // compile if left in.
    std::optional<std::string> floatText = pythonFloatText(g, "v");
    if (!floatText) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c has no Python text of a float");
    g.requireHelper("helper.python.list.text", withFloat(helper, *floatText));
    return "py_list_text_truths(" + v->text + ", " + v->count + ", \"" + std::string(words->yes) + "\", \"" +
           std::string(words->no) + "\")";
  }
  if (!texts) {
    QM_TRY_ASSIGN(std::string kind, pythonListNumbers(g, graph, id, g.target));
    std::optional<std::string> floatText = pythonFloatText(g, "v");
    if (!floatText) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c has no Python text of a float");
    g.requireHelper("helper.python.list.text", withFloat(helper, *floatText));
    // An empty kind means that no number was seen among the items. It is passed as "integer"
    // because the C number writer takes every word other than "integer" as the float form.
    return "py_list_text_numbers(" + v->text + ", " + v->count + ", \"" + (kind.empty() ? "integer" : kind) + "\")";
  }
  std::optional<std::string> floatText = pythonFloatText(g, "v");
  if (!floatText) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c has no Python text of a float");
  g.requireHelper("helper.python.list.text", withFloat(helper, *floatText));
  return "py_list_text_texts(" + v->text + ", " + v->count + ")";
}

// The search goes on after the inserted text, not inside it. That is needed where the replacement
// contains the searched words, as in the C rule that puts a function before "static size_t
// py_list_number(" and repeats those words at its end; searching from the same place would never
// finish.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// `cause` as a native form's refusal, which lets the runtime form be tried.
Error nativeUnavailable(const Error& cause) {
  return Errorf("DIRECT_NATIVE_UNAVAILABLE: %w", cause);
}

// A list helper above with Java's words: each text as it is (no quotes),
// true and false, and its names and messages its own.
std::string javaWords(std::string_view helper, L target) {
  // Order matters in this function. The rules of kPlain are written with the py_ and Py names, so
  // they must be applied before those names are changed, and the float marker must still be
  // unfilled for the C rule that matches "text = @FLOAT@;".
  std::string out(helper);
  replaceAll(out, "\"True\"", "\"true\"");
  replaceAll(out, "\"False\"", "\"false\"");
  struct plain {
    L target;
    std::string_view quoted;
    std::string_view bare;
  };
  static constexpr plain kPlain[] = {
      {L::Go, "return py_repr_text(y)", "return y"},
      {L::Rust, "py_repr_text(self)", "self.to_string()"},
      {L::Cpp, "{ return py_repr_text(v); }", "{ return v; }"},
      {L::Java, "return repr((String) x);", "return (String) x;"},
      {L::Kotlin, "return uastPyRepr(x)", "return x"},
      {L::CSharp, "return PyReprText(s);", "return s;"},
      {L::Nim, "= uastPyRepr(x)", "= x"},
      {L::C, "py_list_repr(NULL", "py_list_plain(NULL"},
      {L::C, "py_list_repr(out + at", "py_list_plain(out + at"},
      // The item buffer outlives the float's text (C's compound literal
      // lasts to the end of its block).
      {L::C, "text = @FLOAT@;", "snprintf(item, sizeof item, \"%s\", @FLOAT@);"},
      {L::C, "static size_t py_list_number(",
       "static size_t py_list_plain(char* out, const char* s) {\n"
       "    const size_t n = strlen(s);\n"
       "    if (out) memcpy(out, s, n);\n"
       "    return n;\n"
       "}\n"
       "static size_t py_list_number("},
  };
  for (const plain& p : kPlain) {
    if (p.target == target) replaceAll(out, p.quoted, p.bare);
  }
  // This must come before the renaming of "Py": otherwise "Python list" in the messages would turn
  // into "Javathon list". Afterwards the renaming gives the functions and types names such as
  // java_list_text and UastJavaList, which don't clash with the Python helper's in the same
  // output.
  replaceAll(out, "Python list", "Java array");
  replaceAll(out, "py_", "java_");
  replaceAll(out, "Py", "Java");
  return out;
}

// The list helper of each target: its text, the name of the float its
// float form reads, and the function writing a Python list and a Java array
// (called as call(value, "kind"); null where the target has no such native
// text; c's are called by cListText and below).
struct listHelper {
  // The target this row serves; listHelperOf takes the first row that matches.
  L target;
  std::string_view text;
  // The variable that holds the number where the marker stands in `text`, for instance y in Go's
  // type switch and x in Rust's match. A wrong name here gives a helper that doesn't compile.
  const char* floatName;
  // The start of the call, with its opening brackets left for listHelperCall to close. Null makes
  // pythonListNativeText refuse the target.
  const char* pythonCall;
  // As pythonCall, for a Java array. An empty text differs from null: C's row has one so that it
  // passes the null tests, and its calls are then written out in javaArrayNativeText.
  const char* javaCall;
};

// The start of each call must have as many open brackets as listHelperCall closes: one in Go, two
// in the others, where Rust's second one belongs to the borrow. The Python row's text is in Java's
// words already, and none of the replacements in javaWords match it.
constexpr listHelper kListHelpers[] = {
    {L::Go, kPyListGo, "y", "py_list_text(", "java_list_text("},
    {L::Rust, kPyListRust, "x", "py_list_text(&(", "java_list_text(&("},
    {L::Cpp, kPyListCpp, "v", "py_list_text((", "java_list_text(("},
    {L::Java, kPyListJava, "v", "UastPyList.text((", "UastJavaList.text(("},
    {L::Kotlin, kPyListKotlin, "v", "uastPyListText((", "uastJavaListText(("},
    {L::CSharp, kPyListCSharp, "v", "PyListText((", "JavaListText(("},
    {L::Nim, kPyListNim, "v", "uastPyListText((", "uastJavaListText(("},
    {L::C, kPyListC, "v", nullptr, ""},
    {L::Python, kJavaArrayPython, "x", nullptr, "java_list_text(("},
};

// Gives null both for a target name that was not recognised and for a target without a row, so
// callers need a single test.
const listHelper* listHelperOf(std::optional<L> target) {
  if (!target) return nullptr;
  for (const listHelper& h : kListHelpers) {
    if (h.target == *target) return &h;
  }
  return nullptr;
}

// The call of a list helper's function on `value` with the kind of its
// numbers: Go's call takes the value as it is, the others in brackets, and
// Rust's gives a text through format!.
std::string listHelperCall(const char* call, L target, const std::string& value, const std::string& kind) {
  // For the value xs and the kind "float", Go gives py_list_text(xs, "float"), C++ gives
  // py_list_text((xs), "float") and Rust gives format!("{}", py_list_text(&(xs), "float")). The
  // inner brackets keep a value that is a longer expression together, above all after Rust's &
  // sign.
  const std::string written = std::string(call) + value + (target == L::Go ? "" : ")");
  if (target == L::Rust) return "format!(\"{}\", " + written + ", \"" + kind + "\"))";
  return written + ", \"" + kind + "\")";
}

}  // namespace

// A graph without a document has no known source language and answers false.
bool javaProgram(const uastExecutionGraph& graph) {
  return graph.document != nullptr && IsLanguage(graph.document->Origin.SourceLanguage, L::Java);
}

Result<std::string> javaArrayNumbers(const targetGen& kinds, const uastExecutionGraph& graph, int64_t id,
                                     std::string_view target) {
  // The array's declared kind (int[] or double[]), else its items'.
  if (sourceIntegerValue(graph, id)) return std::string("integer");
  // The declared kind is asked before the items because a double array may be written with whole
  // numbers among them, as {1, 2.5}. Judged by its items, such an array would be refused by
  // pythonListNumbers as a mix of integers and floats.
  if (sourceFloatValue(graph, id)) return std::string("float");
  Result<std::string> items = pythonListNumbers(kinds, graph, id, target);
  // No number seen: an array of texts or truth values, an empty literal, or
  // an array the program did not write out here (a parameter), whose
  // numbers' kind is not known.
  const bool known = items.ok() && (!items->empty() || pythonListName(graph, id) ||
                                    nativeElementKind(kinds, graph, id) == nativeKind::text ||
                                    nativeElementKind(kinds, graph, id) == nativeKind::truth);
  // An empty kind has two causes that must be kept apart: an array that holds no numbers, which
  // can be printed, and one whose items are simply not seen. The second is refused, since its
  // numbers could be written as 3 or as 3.0.
  if (!known) {
    return Errorf("target %s has no Java text of the array at node %d: the kind of its numbers is not known", target,
                  id);
  }
  // May be empty, for an array of texts or truth values or one with no items written out; callers
  // must not take that for a failure.
  return *items;
}

// Registers the Java form under a helper name of its own, apart from the Python one, so a program
// that needs both gets both. It returns an empty Error on success.
Error requireJavaArrayHelper(targetGen& g, const uastExecutionGraph& graph) {
  const std::optional<L> target = LanguageNamed(g.target);
  const listHelper* form = listHelperOf(target);
  if (form == nullptr || form->javaCall == nullptr) {
    return Errorf("target %s has no Java text of an array", g.target);
  }
  // Java's own text of a double is Double.toString's.
  std::optional<std::string> floatText = *target == L::Java     ? std::optional<std::string>("Double.toString(v)")
                                         : *target == L::Kotlin ? std::optional<std::string>("v.toString()")
                                                                : styledFloatText(g, graph, form->floatName);
  if (!floatText) return Errorf("target %s has no Java text of a double", g.target);
  // The words are changed first and the float writer put in after. The other way round, the
  // renaming of py_ and Py would also reach into the inserted expression and could break its calls
  // to helpers registered under their own names.
  g.requireHelper("helper.java.array.text", withFloat(javaWords(form->text, *target), *floatText));
  return Error();
}

Result<std::string> javaArrayNativeText(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                        const std::string& value) {
  std::optional<L> target = LanguageNamed(g.target);
  const listHelper* form = listHelperOf(target);
  // A row without a Java call is treated like a missing row, so both end in the same refusal.
  if (form != nullptr && form->javaCall == nullptr) form = nullptr;
  if (form == nullptr) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s has no Java text of an array", g.target);
  // The kind is settled before the array helper is registered, so an array refused here doesn't
  // leave that helper in the output without a call.
  Result<std::string> numbers = javaArrayNumbers(g, graph, id, g.target);
  if (!numbers.ok()) return nativeUnavailable(numbers.error());
  const std::string kind = *numbers;
  // C needs the item kind to choose a function. When listElements fails, the one-item list given
  // to value_or keeps the emptiness test false, so the kind is taken from nativeElementKind; only
  // a list known to have no items is treated as numbers.
  if (*target == L::C) {
    // An empty literal holds no item of any kind: it is written as an
    // array of numbers.
    const nativeKind element = listElements(graph, id, g.target).value_or(std::vector<int64_t>{1}).empty()
                                   ? nativeKind::number
                                   : nativeElementKind(g, graph, id);
    if (element != nativeKind::number && element != nativeKind::text && element != nativeKind::truth) {
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c has no Java text of an array of these items");
    }
    const bool texts = element == nativeKind::text;
    const bool truths = element == nativeKind::truth;
    std::optional<cVector> v = cVectorOperand(g, value, texts ? "const char*" : truths ? "bool" : "double");
    if (!v || v->owned) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c has no Java text of an array made at run time");
    requireCTextHelper(g);
    if (Error e = requireJavaArrayHelper(g, graph)) return nativeUnavailable(e);
    // The names called from here on are those that javaWords gives the C functions, with py_
    // changed to java_. They must be kept in step with the names in kPyListC.
    if (texts) return "java_list_text_texts(" + v->text + ", " + v->count + ")";
    if (truths) {
      const std::optional<truthWords> words = sourceTruthWords(graph);
      if (!words) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c has no words for the array's truth values");
      return "java_list_text_truths(" + v->text + ", " + v->count + ", \"" + std::string(words->yes) + "\", \"" +
             std::string(words->no) + "\")";
    }
    // As with Python lists, an empty kind must not reach the C writer, which would take it for the
    // float form.
    return "java_list_text_numbers(" + v->text + ", " + v->count + ", \"" + (kind.empty() ? "integer" : kind) + "\")";
  }
  if (Error e = requireJavaArrayHelper(g, graph)) return nativeUnavailable(e);
  return listHelperCall(form->javaCall, *target, value, kind);
}

bool pythonProgram(const uastExecutionGraph& graph) {
  return graph.document != nullptr && IsLanguage(graph.document->Origin.SourceLanguage, L::Python);
}

namespace {

// The nodes of the elements the program puts in the list that node `id`
// gives: by a list literal, an append or an element store of the name it
// is bound to; an error where they are not known.
Result<std::vector<int64_t>> listElements(const uastExecutionGraph& graph, int64_t id, std::string_view target) {
  // Reads the whole program without regard to order, scope or branches: each assignment to the
  // name adds its items, including those made after the print. A name that is never assigned gives
  // an empty result and no error, so a caller that needs proof must test for emptiness too.
  std::vector<int64_t> elements;
  const universalDecodedCommon& given = common(graph, id);
  if (given.Kind == "identifier" && !given.Name.empty()) {
    for (int64_t node : graph.order) {
      const universalDecodedCommon& a = common(graph, node);
      if (a.Kind != "assign") continue;
      Result<std::optional<int64_t>> value = graph.firstChild(node, {"expression", "value"});
      if (!value.ok() || !*value) continue;
      // A binding adds the items of its value. With xs = [1] and later xs = c(xs, 2), the result
      // holds the nodes of 1 and 2, as the xs inside the second value is dropped.
      if (a.Name == given.Name) {
        for (int64_t item : itemsOf(graph, **value, a.Name)) elements.push_back(item);
        continue;
      }
      // An element store: xs[i] = v.
      Result<std::optional<int64_t>> store = graph.one(node, "target", false);
      // An element store carries no name of its own and keeps its destination in a target child.
      // Assignments with a name, without a target, or whose target is the value node itself are
      // passed over.
      if (!a.Name.empty() || !store.ok() || !*store || **store == **value) continue;
      if (common(graph, **store).Kind != "index") continue;
      Result<std::optional<int64_t>> base = graph.one(**store, "value", false);
      if (base.ok() && *base && common(graph, **base).Kind == "identifier" &&
          common(graph, **base).Name == given.Name) {
        // Adds the stored value and not the index, so xs[0] = 2.5 puts the node of 2.5 among the
        // elements. The replaced element stays in the result as well, since it may have been
        // printed before the store.
        elements.push_back(**value);
      }
    }
  } else {
    // A value that isn't a name has no binding to refer back to, so the empty self keeps all its
    // items.
    elements = itemsOf(graph, id, "");
    // A vector made otherwise (a joined text of several values printed
    // together, a call's result) has no items the program wrote out.
    if (elements.size() == 1 && elements[0] == id) {
      return Errorf("target %s has no Python text of the list at node %d: its items are not known", target, id);
    }
  }
  return elements;
}

}  // namespace

// Settles the one word for all numbers of the list: "integer", "float", or empty when it holds
// none. The helpers take a single word for a whole list, and this is where the list is shown to
// fit one.
Result<std::string> pythonListNumbers(const targetGen& kinds, const uastExecutionGraph& graph, int64_t id,
                                      std::string_view target) {
  QM_TRY_ASSIGN(std::vector<int64_t> elements, listElements(graph, id, target));
  bool integer = false;
  bool floating = false;
  for (int64_t e : elements) {
    const universalDecodedCommon& item = common(graph, e);
    // Texts and other literals that are no numbers have no say in the kind. Whether they may stand
    // beside numbers is a separate question, which pythonListOfOneKind answers.
    if (item.Kind == "literal" && item.Operation.LiteralKind != "number") continue;
    if (sourceIntegerValue(graph, e)) {
      integer = true;
    } else if (sourceFloatValue(graph, e)) {
      floating = true;
    } else {
      // The source doesn't tell whether this element is an integer or a float. It may pass if the
      // target knows it as a text or a truth value; a number of unknown kind is refused, because 3
      // and 3.0 would be equally likely.
      const nativeKind kind = nativeValueKind(kinds, graph, e);
      if (kind == nativeKind::text || kind == nativeKind::truth) continue;
      return Errorf(
          "target %s has no Python text of the list at node %d: the kind of its element at node %d is not known",
          target, id, e);
    }
  }
  // No single word suits [1, 2.5]: "integer" would write the second item without its fraction, and
  // "float" would write the first as 1.0.
  if (integer && floating) {
    return Errorf("target %s has no Python text of the list at node %d: it holds integers and floats", target, id);
  }
  return std::string(integer ? "integer" : floating ? "float" : "");
}

Result<std::string> pythonListNativeText(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                         const std::string& value) {
  std::optional<L> target = LanguageNamed(g.target);
  // C goes its own way since its helpers need a count beside the array and differ by item kind,
  // which the common call form can't express.
  if (target && *target == L::C) return cListText(g, graph, id, value);
  const listHelper* form = listHelperOf(target);
  if (form != nullptr && form->pythonCall == nullptr) form = nullptr;
  if (form == nullptr) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s has no Python text of a list", g.target);
  QM_TRY_ASSIGN(std::string kind, pythonListNumbers(g, graph, id, g.target));
  std::optional<std::string> floatText = pythonFloatText(g, form->floatName);
  if (!floatText) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s has no Python text of a float", g.target);
  // The float writer is built for the row's own variable name, so that the expression put in at
  // the marker reads the value the helper has at hand there. The same filled text serves each
  // later list of this target.
  g.requireHelper("helper.python.list.text", withFloat(form->text, *floatText));
  return listHelperCall(form->pythonCall, *target, value, kind);
}

// Checks that the items are all numbers, all texts or all of another single known kind. Integers
// and floats count as one kind here, so [1, 2.5] passes and is left to pythonListNumbers to
// refuse, while [1, "a"] fails. An empty list passes.
Error pythonListOfOneKind(const targetGen& kinds, const uastExecutionGraph& graph, int64_t id,
                          std::string_view target) {
  QM_TRY_ASSIGN(std::vector<int64_t> elements, listElements(graph, id, target));
  std::optional<nativeKind> only;
  for (int64_t e : elements) {
    const universalDecodedCommon& item = common(graph, e);
    nativeKind k = nativeValueKind(kinds, graph, e);
    // What the source says of a number overrides the target's own view, so a number whose native
    // kind is unknown is not refused below.
    if (sourceIntegerValue(graph, e) || sourceFloatValue(graph, e) ||
        (item.Kind == "literal" && item.Operation.LiteralKind == "number")) {
      k = nativeKind::number;
    }
    // `only` holds the kind of the items before this one and is unset at the first, which is
    // therefore tested for being unknown and nothing else.
    if (k == nativeKind::unknown || (only && *only != k)) {
      return Errorf("target %s has no Python text of the list at node %d: its items are not of one kind", target, id);
    }
    only = k;
  }
  return Error();
}

// Does nothing for a target whose descriptor doesn't ask for native text helpers. For the others
// it brings in what the C list helper leans on without including it: the text blocks and the bool
// type used by its function for truth values.
void requireRuntimeTextHelpers(targetGen& g) {
  const targets::TargetDescriptor* target = targets::targetDescriptor(g.target);
  if (target == nullptr || !target->runtimePrints.nativeTextHelpers) return;
  requireCTextHelper(g);
  g.requireHelper("helper.c.truth.type", "#include <stdbool.h>\n");
}

Result<std::string> pythonListRuntimePrint(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                           const std::string& value) {
  // The member pointer selects the list print among the target's runtime print helpers; null means
  // that this runtime has none.
  const targets::RuntimeHelperCall* print =
      targets::runtimePrintHelper(g.target, &targets::RuntimePrintHelpers::pythonListPrint);
  if (print == nullptr) return Errorf("target %s runtime has no Python text of a list", g.target);
  QM_TRY_ASSIGN(std::string kind, pythonListNumbers(g, graph, id, g.target));
  // Both checks are needed: the one above settles integer or float among the numbers, this one
  // refuses a list that mixes numbers with texts or truth values.
  QM_TRY(pythonListOfOneKind(g, graph, id, g.target));
  const targets::RuntimePrintHelpers& helpers = targets::targetDescriptor(g.target)->runtimePrints;
  std::string words;
  // Where the runtime's print writes the items on its own, neither the list helper nor the truth
  // words are needed, and the call gets just the value and the kind.
  if (!helpers.pythonListItemsOwn) {
    const listHelper* form = listHelperOf(LanguageNamed(g.target));
    std::optional<std::string> floatText = pythonFloatText(g, form->floatName);
    if (!floatText) return Errorf("target %s runtime has no Python text of a float", g.target);
    if (helpers.pythonListTruthWords) {
      const std::optional<truthWords> truth = sourceTruthWords(graph);
      if (!truth) return Errorf("target %s runtime has no words for the list's truth values", g.target);
      // Begins with a comma because it is appended to the argument text at the end of this
      // function; left empty, it adds no argument.
      words = ", \"" + std::string(truth->yes) + "\", \"" + std::string(truth->no) + "\"";
    }
    requireRuntimeTextHelpers(g);
    g.requireHelper("helper.python.list.text", withFloat(form->text, *floatText));
  }
  // Registered after the native list helper, and under another name, since the runtime print is a
  // separate piece of text that comes on top of it.
  g.requireHelper("helper.python.list.runtime", std::string(print->text));
  // The arguments go into the form as one piece: for the value xs, the kind "float" and no truth
  // words, the form's slot receives xs, "float".
  return targets::fillForm(print->call, {value + ", \"" + kind + "\"" + words});
}

namespace {

// Whether the list bound to `name` (node `base` reads it) holds floats
// alone, as pythonFloatListElement reads it.
bool floatListName(const uastExecutionGraph& graph, int64_t base, const std::string& name) {
  // Another name bound to the list, or a function of the program given it,
  // may store into it where the elements read here do not show.
  static const std::set<std::string, std::less<>> kReaders = {"print", "len", "str", "sum", "min", "max", "sorted",
                                                               "abs", "round", "float", "int", "repr", "range"};
  for (int64_t node : graph.order) {
    const universalDecodedCommon& n = common(graph, node);
    // After ys = xs, a store through ys changes xs without naming it, so the list is given up. An
    // element store has an empty name and is caught too, as in ys[0] = xs.
    if (n.Kind == "assign" && n.Name != name) {
      Result<std::optional<int64_t>> value = graph.firstChild(node, {"expression", "value"});
      if (value.ok() && *value && common(graph, **value).Kind == "identifier" && common(graph, **value).Name == name) {
        return false;
      }
    }
    if (n.Kind != "call") continue;
    Result<std::optional<int64_t>> callee = graph.one(node, "value", false);
    const universalDecodedCommon* f = callee.ok() && *callee ? graph.decoded(**callee) : nullptr;
    // These are Python built-ins that read a list passed to them without changing it. A call of
    // any other callee with the list as a direct argument might store into it, so it makes the
    // answer false.
    const bool reader = f != nullptr && f->Kind == "identifier" && kReaders.contains(f->Name);
    if (reader) continue;
    for (const universalChild& a : graph.many(node, "argument")) {
      const universalDecodedCommon& given = common(graph, a.ID);
      if (given.Kind == "identifier" && given.Name == name) return false;
    }
  }
  Result<std::vector<int64_t>> elements = listElements(graph, base, "");
  // With no element seen there is nothing to show that the items are floats, so an empty list
  // counts as not proven.
  if (!elements.ok() || elements->empty()) return false;
  for (int64_t e : *elements) {
    // One element that isn't known to be a float is enough to fail: [1.0, 2] gives false, since
    // reading its second item gives an int.
    if (!sourceFloatValue(graph, e)) return false;
  }
  return true;
}

}  // namespace

// Answers for an indexed read such as xs[i], where the index is unknown: the element is a float if
// every element of xs is. The list must be a plain name; an index into a call's result or into
// another index gives false.
bool pythonFloatListElement(const uastExecutionGraph& graph, int64_t id) {
  if (!pythonProgram(graph) || common(graph, id).Kind != "index") return false;
  Result<std::optional<int64_t>> base = graph.one(id, "value", false);
  if (!base.ok() || !*base || common(graph, **base).Kind != "identifier") return false;
  const std::string& name = common(graph, **base).Name;
  if (name.empty()) return false;
  // Every print of an element asks; the answer is kept once a graph for each
  // list name.
  constexpr std::string_view kSlot = "codegen.python_list.float_names";
  // The cache lives on the graph and so lasts as long as the graph does. An answer isn't worked
  // out again once stored, so the graph's assignments and calls must not change after the first
  // question.
  auto slot = graph.derived.find(kSlot);
  if (slot == graph.derived.end()) {
    slot = graph.derived.emplace(std::string(kSlot), std::make_shared<std::map<std::string, bool>>()).first;
  }
  // The slot stores its content without its type, so this cast is right only while everything that
  // uses this key puts the same map type there.
  auto& known = *static_cast<std::map<std::string, bool>*>(slot->second.get());
  if (auto found = known.find(name); found != known.end()) return found->second;
  // pythonListName runs first, as the elements are complete only if each binding of the name is a
  // list written out in the program. Both answers depend on the name and the graph alone, not on
  // the node that reads the list, which is why the name is a sufficient key.
  const bool floats = pythonListName(graph, **base) && floatListName(graph, **base, name);
  known.emplace(name, floats);
  return floats;
}

// True when the name is bound at least once and each binding is a plain assignment of a list
// written out in the program. One other use of the name, even in another scope, makes it false.
bool pythonListName(const uastExecutionGraph& graph, int64_t id) {
  const universalDecodedCommon& given = common(graph, id);
  if (given.Kind != "identifier" || given.Name.empty()) return false;
  bool any = false;
  for (int64_t node : graph.order) {
    const universalDecodedCommon& a = common(graph, node);
    // Identifier nodes are mere readings of the name and say nothing about its value. Any other
    // node with this name counts as something that gives it a meaning.
    if (a.Name != given.Name || a.Kind == "identifier") continue;
    // A loop's name, a parameter or a function of that name holds no list
    // the program wrote out.
    const std::string_view op = unicode::TrimSpace(a.Operation.AssignOp);
    // A compound assignment such as xs += [3] is refused along with the nodes that aren't
    // assignments; an empty operator counts as a plain one.
    if (a.Kind != "assign" || (!op.empty() && op != "=" && op != "<-")) return false;
    Result<std::optional<int64_t>> value = graph.firstChild(node, {"expression", "value"});
    if (!value.ok() || !*value) return false;
    const universalDecodedCommon& v = common(graph, **value);
    const std::vector<int64_t> items = itemsOf(graph, **value, a.Name);
    // itemsOf hands a non-list back as itself, so one item equal to the value means no list. [5]
    // gives one item, but that is the node of 5 and not of the literal, and [] gives none; both
    // pass. For xs = f() the single item is the call itself, and the name is refused.
    const bool list = v.Kind == "aggregate" || items.size() != 1 || items[0] != **value;
    if (!list) return false;
    any = true;
  }
  // Still false here when nothing in the graph binds the name, so a name that is only read isn't
  // taken for a list.
  return any;
}

}  // namespace qm
