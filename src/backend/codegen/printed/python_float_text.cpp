#include "backend/codegen/printed/python_float_text.h"

#include <string_view>

#include "backend/codegen/printed/go_float_text.h"
#include "backend/codegen/printed/shown_number_text.h"
#include "lang/language.h"

namespace qm {
namespace {

using L = LanguageId;

// A float as Python's str and repr write it: the shortest digits that read
// back as the value, in exponent form (the exponent signed, of at least two
// digits) when the decimal exponent of the first digit is below -4 or at
// least 16, else in fixed form with at least one digit after the point (3.0,
// 0.1, 1e+16, 1e-05); nan, inf, -inf, and -0.0 for a negative zero. The
// targets' shared helpers write it (c, cpp, csharp); Go's own is below.
constexpr targets::FloatTextStyle kPythonStyle = {"py_float_text", "PyFloatText", "nan", "inf", "-inf", "-0.0", "0.0",
                                                  16, true};

constexpr std::string_view kPyFloatGo = R"py(func py_float_text(v float64) string {
	if math.IsNaN(v) {
		return "nan"
	}
	if math.IsInf(v, 0) {
		if v > 0 {
			return "inf"
		}
		return "-inf"
	}
	if v == 0 {
		if math.Signbit(v) {
			return "-0.0"
		}
		return "0.0"
	}
	if a := math.Abs(v); a < 1e-4 || a >= 1e16 {
		return strconv.FormatFloat(v, 'e', -1, 64)
	}
	s := strconv.FormatFloat(v, 'f', -1, 64)
	if !strings.Contains(s, ".") {
		s += ".0"
	}
	return s
}
)py";

// The text lives as long as the program: the runtime's text values point
// at their characters.
constexpr std::string_view kCRuntime = R"py(static RValue py_float_printed(RValue v) {
    if (v.t == R_VEC && v.len == 1 && v.v[0].t == R_NUM) v = v.v[0];
    if (v.t != R_NUM) return v;
    return r_str(py_float_text((char*)r_alloc(40, 1), v.n));
}
)py";

}  // namespace

bool pythonFloatValue(const uastExecutionGraph& graph, int64_t id) {
  if (graph.document == nullptr || !IsLanguage(graph.document->Origin.SourceLanguage, L::Python)) return false;
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return false;
  auto kind = c->Attributes.find("value.kind");
  return kind != c->Attributes.end() && kind->second.is_string() && kind->second.text() == "float";
}

std::optional<std::string> pythonFloatText(targetGen& g, const std::string& value) {
  if (auto shared = styledFloatText(g, "helper.python.float.text", kPythonStyle, value)) return shared;
  if (IsLanguage(g.target, L::Go)) {
    g.requireHelper("helper.python.float.text", std::string(kPyFloatGo));
    return "py_float_text(float64(" + value + "))";
  }
  return pythonFloatForm(g, value);
}

std::optional<std::string> pythonFloatRuntimeText(targetGen& g, const std::string& value) {
  if (!IsLanguage(g.target, L::C)) return std::nullopt;
  g.requireHelper("helper.python.float.text", targets::floatTextHelperText(targets::targetDescriptor(L::C).floatText, kPythonStyle));
  g.requireHelper("helper.python.float.printed", std::string(kCRuntime));
  return "py_float_printed(" + value + ")";
}

std::string pythonFloatTextR(const std::string& name) {
  return name + R"py( <- function(v) {
if (!is.numeric(v) || length(v) != 1) return(v)
v <- as.double(v)
if (is.nan(v)) return("nan")
if (is.infinite(v)) return(if (v > 0) "inf" else "-inf")
if (v == 0) return(if (1 / v < 0) "-0.0" else "0.0")
)py" + shortestDigitsR() + R"py(sign <- if (v < 0) "-" else ""
if (exp < -4 || exp >= 16) {
head <- if (n > 1) paste0(substr(digits, 1, 1), ".", substr(digits, 2, n)) else digits
return(paste0(sign, head, "e", if (exp < 0) "-" else "+", sprintf("%02d", abs(exp))))
}
if (exp < 0) return(paste0(sign, "0.", strrep("0", -exp - 1), digits))
if (n <= exp + 1) return(paste0(sign, digits, strrep("0", exp + 1 - n), ".0"))
paste0(sign, substr(digits, 1, exp + 1), ".", substr(digits, exp + 2, n))
}
)py";
}

}  // namespace qm
