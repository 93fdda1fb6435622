#include "backend/codegen/printed/python_float_text.h"

#include <string_view>

#include "backend/codegen/printed/go_float_text.h"
#include "backend/codegen/printed/shown_number_text.h"
#include "lang/language.h"

namespace qm {
namespace {

using L = LanguageId;

// Each helper writes a float as Python's str and repr do: the shortest
// digits that read back as the value (found as the Go helpers find them),
// in exponent form (the exponent signed, of at least two digits) when the
// decimal exponent of the first digit is below -4 or at least 16, else in
// fixed form with at least one digit after the point (3.0, 0.1, 1e+16,
// 1e-05); nan, inf, -inf, and -0.0 for a negative zero.

constexpr std::string_view kPyFloatC = R"py(#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>
static const char* py_float_text(char* out, double v) {
    if (v != v) return "nan";
    if (isinf(v)) return v > 0 ? "inf" : "-inf";
    if (v == 0) return signbit(v) ? "-0.0" : "0.0";
    const double a = fabs(v);
    char digits[24] = "0";
    int exp = 0;
    for (int p = 1; p <= 17; ++p) {
        char buf[48];
        snprintf(buf, sizeof buf, "%.*e", p - 1, a);
        unsigned long long m = 0;
        const char* q = buf;
        for (; *q != 'e'; ++q) {
            if (*q != '.') m = m * 10 + (unsigned long long)(*q - '0');
        }
        const int e = atoi(q + 1) - (p - 1);
        const unsigned long long tries[3] = {m, m - 1, m + 1};
        int found = 0;
        for (int k = 0; k < 3 && !found; ++k) {
            if (tries[k] == 0) continue;
            snprintf(buf, sizeof buf, "%llue%d", tries[k], e);
            if (strtod(buf, NULL) == a) {
                int n = snprintf(digits, sizeof digits, "%llu", tries[k]);
                exp = e + n - 1;
                while (n > 1 && digits[n - 1] == '0') digits[--n] = '\0';
                found = 1;
            }
        }
        if (found) break;
    }
    const int n = (int)strlen(digits);
    char* w = out;
    if (v < 0) *w++ = '-';
    if (exp < -4 || exp >= 16) {
        *w++ = digits[0];
        if (n > 1) {
            *w++ = '.';
            memcpy(w, digits + 1, (size_t)(n - 1));
            w += n - 1;
        }
        sprintf(w, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
        return out;
    }
    if (exp < 0) {
        *w++ = '0';
        *w++ = '.';
        for (int i = 0; i < -exp - 1; ++i) *w++ = '0';
        memcpy(w, digits, (size_t)n + 1);
        return out;
    }
    for (int i = 0; i <= exp; ++i) *w++ = i < n ? digits[i] : '0';
    *w++ = '.';
    if (n > exp + 1) {
        memcpy(w, digits + exp + 1, (size_t)(n - exp - 1));
        w += n - exp - 1;
    } else {
        *w++ = '0';
    }
    *w = '\0';
    return out;
}
)py";

constexpr std::string_view kPyFloatCpp = R"py(#include <charconv>
#include <cmath>
#include <string>
inline std::string py_float_text(double v) {
    if (v != v) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
    char buf[48];
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const std::string s(buf, written.ptr);
    const std::size_t e = s.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (s[i] != '.') digits += s[i];
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exp = std::stoi(s.substr(e + 1));
    const int n = static_cast<int>(digits.size());
    std::string out = v < 0 ? "-" : "";
    if (exp < -4 || exp >= 16) {
        out += digits[0];
        if (n > 1) out += "." + digits.substr(1);
        const int magnitude = exp < 0 ? -exp : exp;
        return out + "e" + (exp < 0 ? "-" : "+") + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
    }
    if (exp < 0) return out + "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    if (n <= exp + 1) return out + digits + std::string(static_cast<std::size_t>(exp + 1 - n), '0') + ".0";
    return out + digits.substr(0, static_cast<std::size_t>(exp + 1)) + "." + digits.substr(static_cast<std::size_t>(exp + 1));
}
)py";

constexpr std::string_view kPyFloatCSharp = R"py(static string PyFloatText(double v) {
    if (double.IsNaN(v)) return "nan";
    if (double.IsInfinity(v)) return v > 0 ? "inf" : "-inf";
    if (v == 0) return 1 / v < 0 ? "-0.0" : "0.0";
    var invariant = System.Globalization.CultureInfo.InvariantCulture;
    double a = Math.Abs(v);
    string digits = null;
    int exp = 0;
    for (int p = 1; p <= 17 && digits == null; ++p) {
        string s = a.ToString("E" + (p - 1), invariant);
        int at = s.IndexOf('E');
        ulong m = ulong.Parse(s.Substring(0, at).Replace(".", ""), invariant);
        int e = int.Parse(s.Substring(at + 1), invariant) - (p - 1);
        foreach (ulong c in new ulong[] {m, m - 1, m + 1}) {
            double back;
            if (c == 0 || !double.TryParse(c.ToString(invariant) + "E" + e.ToString(invariant),
                                           System.Globalization.NumberStyles.Float, invariant, out back) || back != a) continue;
            digits = c.ToString(invariant).TrimEnd('0');
            exp = e + c.ToString(invariant).Length - 1;
            break;
        }
    }
    if (digits == null) return v.ToString("R", invariant);
    string sign = v < 0 ? "-" : "";
    int n = digits.Length;
    if (exp < -4 || exp >= 16) {
        string head = n > 1 ? digits.Substring(0, 1) + "." + digits.Substring(1) : digits;
        return sign + head + "e" + (exp < 0 ? "-" : "+") + Math.Abs(exp).ToString("00", invariant);
    }
    if (exp < 0) return sign + "0." + new string('0', -exp - 1) + digits;
    if (n <= exp + 1) return sign + digits + new string('0', exp + 1 - n) + ".0";
    return sign + digits.Substring(0, exp + 1) + "." + digits.Substring(exp + 1);
}
)py";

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
  std::optional<L> id = LanguageNamed(g.target);
  if (!id) return std::nullopt;
  auto helper = [&](std::string_view text) { g.requireHelper("helper.python.float.text", std::string(text)); };
  switch (*id) {
    case L::C: helper(kPyFloatC); return "py_float_text((char[40]){0}, (double)(" + value + "))";
    case L::Cpp: helper(kPyFloatCpp); return "py_float_text(" + value + ")";
    case L::CSharp: helper(kPyFloatCSharp); return "PyFloatText(" + value + ")";
    case L::Go: helper(kPyFloatGo); return "py_float_text(float64(" + value + "))";
    default: return pythonFloatForm(g, value);
  }
}

std::optional<std::string> pythonFloatRuntimeText(targetGen& g, const std::string& value) {
  if (!IsLanguage(g.target, L::C)) return std::nullopt;
  g.requireHelper("helper.python.float.text", std::string(kPyFloatC));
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
