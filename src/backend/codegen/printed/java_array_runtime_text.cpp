#include "backend/codegen/printed/java_array_runtime_text.h"

#include <optional>
#include <string_view>

#include "backend/codegen/native/native_text.h"
#include "backend/codegen/printed/python_list_text.h"
#include "lang/language.h"
#include "support/format.h"

namespace qm {
namespace {

using L = LanguageId;

// Each runtime's helper: the runtime's vector, one value alone or its null
// (an empty array) as a list of items, each written by the native helper
// (a number by the kind given, a text as it is, a truth value true or
// false), given back as the runtime's text.
constexpr std::string_view kPython = R"py(def java_runtime_array_text(v, kind):
    if v is None:
        v = []
    elif not isinstance(v, list):
        v = [v]
    return java_list_text(v, kind)
)py";

constexpr std::string_view kGo = R"go(func java_runtime_array_text(v any, kind string) any {
	items, ok := v.([]any)
	if !ok {
		items = []any{}
		if v != nil {
			items = []any{v}
		}
	}
	return java_list_text(items, kind)
}
)go";

constexpr std::string_view kRust = R"rs(impl JavaListItem for RValue {
    fn java_item_text(&self, kind: &str) -> String {
        match *self {
            RValue::Num(x) => x.java_item_text(kind),
            RValue::Bool(b) => b.java_item_text(kind),
            RValue::Str(ref s) => s.to_string(),
            _ => panic!("an item of a Java array of unknown kind"),
        }
    }
}

fn java_runtime_array_text(v: &RValue, kind: &str) -> RValue {
    RValue::Str(match *v {
        RValue::Null => "[]".to_string(),
        RValue::Vec(ref items) => java_list_text(items, kind),
        ref one => java_list_text(&[one.clone()], kind),
    })
}
)rs";

constexpr std::string_view kCpp = R"cpp(inline std::string java_item_text(const RValue& x, const std::string& kind) {
    if (auto d = std::get_if<double>(&x.v)) return java_item_text(*d, kind);
    if (auto b = std::get_if<bool>(&x.v)) return java_item_text(*b, kind);
    if (auto s = std::get_if<std::string>(&x.v)) return *s;
    throw std::logic_error("an item of a Java array of unknown kind");
}
inline RValue java_runtime_array_text(const RValue& x, const std::string& kind) {
    std::vector<RValue> items;
    if (auto all = std::get_if<std::vector<RValue>>(&x.v)) items = *all;
    else if (!std::holds_alternative<std::monostate>(x.v)) items.push_back(x);
    return RValue(java_list_text(items, kind));
}
)cpp";

constexpr std::string_view kJava = R"java(final class UastJavaRuntimeArray {
    static Object text(Object v, String kind) {
        java.util.List<Object> items = new java.util.ArrayList<>();
        for (Object x : v == null ? new Object[0] : v instanceof Object[] ? (Object[]) v : new Object[] {v}) {
            items.add(x instanceof Zdr.RValue ? (Object) Zdr.num(x) : x);
        }
        return UastJavaList.text(items, kind);
    }
}
)java";

constexpr std::string_view kKotlin = R"kt(fun uastJavaRuntimeArrayText(v: Any?, kind: String): Any? {
    val items = if (v == null || v == RValue.Null) listOf<Any?>() else rIter(v)
    return uastJavaListText(items.map { if (it is RValue.Num) it.v else it }, kind)
}
)kt";

constexpr std::string_view kCSharp = R"cs(static object JavaRuntimeArrayText(object v, string kind) {
    var items = new System.Collections.Generic.List<object>();
    if (v != null) {
        foreach (object x in (v is object[] ? (object[])v : new object[] {v})) items.Add(x is Zdr.Value ? (object)Zdr.Num(x) : x);
    }
    return JavaListText(items, kind);
}
)cs";

constexpr std::string_view kNim = R"nim(proc uastJavaItem(x: RValue, kind: string): string =
  case x.kind
  of rkNum: uastJavaItem(x.number, kind)
  of rkBool: uastJavaItem(x.boolean, kind)
  of rkStr: x.text
  else: raise newException(ValueError, "an item of a Java array of unknown kind")

proc uastJavaRuntimeArrayText(v: RValue, kind: string): RValue =
  case v.kind
  of rkNull: rStr("[]")
  of rkVec: rStr(uastJavaListText(v.values, kind))
  else: rStr(uastJavaListText([v], kind))
)nim";

// C measures the text first and writes it after into a block the runtime's
// text keeps.
constexpr std::string_view kC = R"c(static size_t java_runtime_item(char* out, RValue item, const char* kind) {
    if (item.t == R_BOOL) return java_list_plain(out, item.n != 0 ? "true" : "false");
    if (item.t == R_STR) return java_list_plain(out, item.s);
    if (item.t == R_NUM) return java_list_number(out, item.n, kind);
    fflush(stdout);
    fputs("an item of a Java array of unknown kind\n", stderr);
    exit(1);
}
static RValue java_runtime_array_text(RValue x, const char* kind) {
    const RValue* items = x.t == R_VEC ? x.v : &x;
    const size_t n = x.t == R_VEC ? x.len : x.t == R_NULL ? 0 : 1;
    size_t size = 3;
    for (size_t i = 0; i < n; ++i) size += java_runtime_item(NULL, items[i], kind) + 2;
    char* out = (char*)r_alloc(size, 1);
    size_t at = 0;
    out[at++] = '[';
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            out[at++] = ',';
            out[at++] = ' ';
        }
        at += java_runtime_item(out + at, items[i], kind);
    }
    out[at++] = ']';
    out[at] = 0;
    return r_str(out);
}
)c";

struct runtimeArrayText {
  L target;
  std::string_view text;
  const char* call;  // the call, before the value and the kind
};

constexpr runtimeArrayText kRuntimeArrayTexts[] = {
    {L::Python, kPython, "java_runtime_array_text("},
    {L::Go, kGo, "java_runtime_array_text("},
    {L::Rust, kRust, "java_runtime_array_text(&"},
    {L::Cpp, kCpp, "java_runtime_array_text("},
    {L::Java, kJava, "UastJavaRuntimeArray.text("},
    {L::Kotlin, kKotlin, "uastJavaRuntimeArrayText("},
    {L::CSharp, kCSharp, "JavaRuntimeArrayText("},
    {L::Nim, kNim, "uastJavaRuntimeArrayText("},
    {L::C, kC, "java_runtime_array_text("},
};

}  // namespace

Result<std::string> javaArrayRuntimeText(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                         const std::string& value) {
  const std::optional<L> target = LanguageNamed(g.target);
  const runtimeArrayText* form = nullptr;
  for (const runtimeArrayText& t : kRuntimeArrayTexts) {
    if (target && t.target == *target) form = &t;
  }
  if (form == nullptr) return Errorf("target %s runtime has no Java text of an array (Arrays.toString)", g.target);
  Result<std::string> kind = javaArrayNumbers(g, graph, id, g.target);
  if (!kind.ok()) {
    return Errorf("target %s runtime has no Java text of an array (Arrays.toString): %w", g.target, kind.error());
  }
  if (*target == L::C) {
    requireCTextHelper(g);
    g.requireHelper("helper.c.truth.type", "#include <stdbool.h>\n");
  }
  if (Error e = requireJavaArrayHelper(g, graph)) {
    return Errorf("target %s runtime has no Java text of an array (Arrays.toString): %w", g.target, e);
  }
  g.requireHelper("helper.java.array.runtime", std::string(form->text));
  return std::string(form->call) + value + ", \"" + (kind->empty() ? "integer" : *kind) + "\")";
}

}  // namespace qm
