#include "backend/codegen/printed/python_list_text.h"

#include <string_view>
#include <vector>

#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/assembly/emission_helpers.h"
#include "backend/codegen/printed/python_float_text.h"
#include "backend/uast/projection_sets.h"
#include "lang/language.h"
#include "support/format.h"

namespace qm {
namespace {

using L = LanguageId;

const universalDecodedCommon& common(const uastExecutionGraph& graph, int64_t id) {
  static const universalDecodedCommon kNone;
  const universalDecodedCommon* c = graph.decoded(id);
  return c ? *c : kNone;
}

// The elements a list value puts in: the items of a literal or of c(); a
// value of another form is an element itself. An item naming the list
// being bound (`xs = xs + [v]`) brings nothing new.
std::vector<int64_t> itemsOf(const uastExecutionGraph& graph, int64_t value, const std::string& self) {
  const universalDecodedCommon& v = common(graph, value);
  std::vector<int64_t> items;
  bool list = inProjectionSet(genericProjectionStructures, emission::structuralKind(graph, value));
  if (v.Kind == "call") {
    Result<std::optional<int64_t>> callee = graph.one(value, "value", false);
    const universalDecodedCommon* f = callee.ok() && *callee ? graph.decoded(**callee) : nullptr;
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
			return strconv.FormatFloat(y, 'f', 0, 64)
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
            "integer" => format!("{:.0}", x),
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

// The helper text with its float writer put in.
std::string withFloat(std::string_view helper, const std::string& floatText) {
  std::string out(helper);
  const std::size_t at = out.find("@FLOAT@");
  if (at != std::string::npos) out.replace(at, 7, floatText);
  return out;
}

}  // namespace

bool pythonProgram(const uastExecutionGraph& graph) {
  return graph.document != nullptr && IsLanguage(graph.document->Origin.SourceLanguage, L::Python);
}

Result<std::string> pythonListNumbers(const targetGen& kinds, const uastExecutionGraph& graph, int64_t id,
                                      std::string_view target) {
  std::vector<int64_t> elements;
  const universalDecodedCommon& given = common(graph, id);
  if (given.Kind == "identifier" && !given.Name.empty()) {
    for (int64_t node : graph.order) {
      const universalDecodedCommon& a = common(graph, node);
      if (a.Kind != "assign") continue;
      Result<std::optional<int64_t>> value = graph.firstChild(node, {"expression", "value"});
      if (!value.ok() || !*value) continue;
      if (a.Name == given.Name) {
        for (int64_t item : itemsOf(graph, **value, a.Name)) elements.push_back(item);
        continue;
      }
      // An element store: xs[i] = v.
      Result<std::optional<int64_t>> store = graph.one(node, "target", false);
      if (!a.Name.empty() || !store.ok() || !*store || **store == **value) continue;
      if (common(graph, **store).Kind != "index") continue;
      Result<std::optional<int64_t>> base = graph.one(**store, "value", false);
      if (base.ok() && *base && common(graph, **base).Kind == "identifier" &&
          common(graph, **base).Name == given.Name) {
        elements.push_back(**value);
      }
    }
  } else {
    elements = itemsOf(graph, id, "");
    // A vector made otherwise (a joined text of several values printed
    // together, a call's result) has no items the program wrote out.
    if (elements.size() == 1 && elements[0] == id) {
      return Errorf("target %s has no Python text of the list at node %d: its items are not known", target, id);
    }
  }
  bool integer = false;
  bool floating = false;
  for (int64_t e : elements) {
    const universalDecodedCommon& item = common(graph, e);
    if (item.Kind == "literal" && item.Operation.LiteralKind != "number") continue;
    if (sourceIntegerValue(graph, e)) {
      integer = true;
    } else if (sourceFloatValue(graph, e)) {
      floating = true;
    } else {
      const nativeKind kind = nativeValueKind(kinds, graph, e);
      if (kind == nativeKind::text || kind == nativeKind::truth) continue;
      return Errorf(
          "target %s has no Python text of the list at node %d: the kind of its element at node %d is not known",
          target, id, e);
    }
  }
  if (integer && floating) {
    return Errorf("target %s has no Python text of the list at node %d: it holds integers and floats", target, id);
  }
  return std::string(integer ? "integer" : floating ? "float" : "");
}

Result<std::string> pythonListNativeText(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                         const std::string& value) {
  std::optional<L> target = LanguageNamed(g.target);
  if (!target || (*target != L::Go && *target != L::Rust)) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s has no Python text of a list", g.target);
  }
  QM_TRY_ASSIGN(std::string kind, pythonListNumbers(g, graph, id, g.target));
  // The Go helper's float is `y` (its `x` is of any type).
  std::optional<std::string> floatText = pythonFloatText(g, *target == L::Go ? "y" : "x");
  if (!floatText) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s has no Python text of a float", g.target);
  if (*target == L::Go) {
    g.requireHelper("helper.python.list.text", withFloat(kPyListGo, *floatText));
    return "py_list_text(" + value + ", \"" + kind + "\")";
  }
  g.requireHelper("helper.python.list.text", withFloat(kPyListRust, *floatText));
  return "format!(\"{}\", py_list_text(&(" + value + "), \"" + kind + "\"))";
}

}  // namespace qm
