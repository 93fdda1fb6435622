#include "backend/codegen/native_text.h"

#include <string_view>

#include "lang/language.h"
#include "support/format.h"

namespace qm {
namespace {

using L = LanguageId;

// Each helper writes a number the same way: a finite whole number below
// 1e15 in magnitude without a fraction, any other number with up to fifteen
// significant digits.
constexpr std::string_view kPython =
    "def uast_text(v):\n"
    "    if isinstance(v, bool):\n"
    "        return \"TRUE\" if v else \"FALSE\"\n"
    "    if isinstance(v, float):\n"
    "        if v == v and abs(v) < 1e15 and v == int(v):\n"
    "            return str(int(v))\n"
    "        return \"%.15g\" % v\n"
    "    return str(v)\n"
    "\n"
    "def uast_paste(sep, *values):\n"
    "    return sep.join(uast_text(v) for v in values)\n";

constexpr std::string_view kGo =
    "func uastPaste(sep string, values ...any) string {\n"
    "\tout := \"\"\n"
    "\tfor i, v := range values {\n"
    "\t\tif i > 0 {\n"
    "\t\t\tout += sep\n"
    "\t\t}\n"
    "\t\tswitch x := v.(type) {\n"
    "\t\tcase bool:\n"
    "\t\t\tif x {\n"
    "\t\t\t\tout += \"TRUE\"\n"
    "\t\t\t} else {\n"
    "\t\t\t\tout += \"FALSE\"\n"
    "\t\t\t}\n"
    "\t\tcase float64:\n"
    "\t\t\tout += fmt.Sprintf(\"%.15g\", x)\n"
    "\t\tdefault:\n"
    "\t\t\tout += fmt.Sprint(x)\n"
    "\t\t}\n"
    "\t}\n"
    "\treturn out\n"
    "}\n";

// C has no values that know their type: the call passes one letter per
// value ('s' a text, 'g' a number). The joined text lives in one of sixteen
// buffers of 1024 bytes used in turn (longer texts are cut), so sixteen
// texts can be alive at once, nested calls included.
constexpr std::string_view kC =
    "#include <stdarg.h>\n"
    "#include <string.h>\n"
    "static const char* uast_paste(const char* sep, const char* kinds, ...) {\n"
    "    static char ring[16][1024];\n"
    "    static int next = 0;\n"
    "    char* out = ring[next];\n"
    "    next = (next + 1) % 16;\n"
    "    size_t used = 0;\n"
    "    out[0] = '\\0';\n"
    "    va_list ap;\n"
    "    va_start(ap, kinds);\n"
    "    for (size_t i = 0; kinds[i] != '\\0'; ++i) {\n"
    "        char number[64];\n"
    "        const char* parts[2] = {i > 0 ? sep : \"\", number};\n"
    "        if (kinds[i] == 's') {\n"
    "            parts[1] = va_arg(ap, const char*);\n"
    "        } else {\n"
    "            snprintf(number, sizeof number, \"%.15g\", va_arg(ap, double));\n"
    "        }\n"
    "        for (int k = 0; k < 2; ++k) {\n"
    "            size_t n = strlen(parts[k]);\n"
    "            if (n > sizeof ring[0] - 1 - used) n = sizeof ring[0] - 1 - used;\n"
    "            memcpy(out + used, parts[k], n);\n"
    "            used += n;\n"
    "            out[used] = '\\0';\n"
    "        }\n"
    "    }\n"
    "    va_end(ap);\n"
    "    return out;\n"
    "}\n";

constexpr std::string_view kCpp =
    "#include <cstdio>\n"
    "static std::string uast_text(double v) {\n"
    "    char out[64];\n"
    "    std::snprintf(out, sizeof out, \"%.15g\", v);\n"
    "    return out;\n"
    "}\n"
    "static std::string uast_text(bool v) { return v ? \"TRUE\" : \"FALSE\"; }\n"
    "template <typename T>\n"
    "std::string uast_text(const T& v) {\n"
    "    std::ostringstream out;\n"
    "    out << v;\n"
    "    return out.str();\n"
    "}\n"
    "template <typename... Args>\n"
    "std::string uast_paste(const std::string& sep, const Args&... args) {\n"
    "    std::string out;\n"
    "    bool first = true;\n"
    "    ((out += first ? std::string() : sep, out += uast_text(args), first = false), ...);\n"
    "    return out;\n"
    "}\n";

constexpr std::string_view kJava =
    "final class UastText {\n"
    "    static String text(Object v) {\n"
    "        if (v instanceof Double) {\n"
    "            double d = (Double) v;\n"
    "            if (Double.isNaN(d)) return \"NaN\";\n"
    "            if (Double.isInfinite(d)) return d > 0 ? \"Inf\" : \"-Inf\";\n"
    "            if (d == 0) return \"0\";\n"
    "            return new java.math.BigDecimal(d).round(new java.math.MathContext(15)).stripTrailingZeros()"
    ".toPlainString();\n"
    "        }\n"
    "        if (v instanceof Boolean) return ((Boolean) v) ? \"TRUE\" : \"FALSE\";\n"
    "        return String.valueOf(v);\n"
    "    }\n"
    "    static String paste(String sep, Object... values) {\n"
    "        StringBuilder out = new StringBuilder();\n"
    "        for (int i = 0; i < values.length; ++i) {\n"
    "            if (i > 0) out.append(sep);\n"
    "            out.append(text(values[i]));\n"
    "        }\n"
    "        return out.toString();\n"
    "    }\n"
    "}\n";

constexpr std::string_view kKotlin =
    "fun uastText(v: Any?): String = when (v) {\n"
    "    is Double -> if (v.isNaN()) \"NaN\" else if (v.isInfinite()) (if (v > 0) \"Inf\" else \"-Inf\")\n"
    "        else if (v == 0.0) \"0\"\n"
    "        else java.math.BigDecimal(v).round(java.math.MathContext(15)).stripTrailingZeros().toPlainString()\n"
    "    is Boolean -> if (v) \"TRUE\" else \"FALSE\"\n"
    "    else -> v.toString()\n"
    "}\n"
    "\n"
    "fun uastPaste(sep: String, vararg values: Any?): String = values.joinToString(sep) { uastText(it) }\n";

constexpr std::string_view kCSharp =
    "static string UastText(object v) {\n"
    "    if (v is double) return ((double)v).ToString(\"G15\", System.Globalization.CultureInfo.InvariantCulture);\n"
    "    if (v is bool) return (bool)v ? \"TRUE\" : \"FALSE\";\n"
    "    return System.Convert.ToString(v, System.Globalization.CultureInfo.InvariantCulture);\n"
    "}\n"
    "static string UastPaste(string sep, params object[] values) {\n"
    "    return string.Join(sep, values.Select(UastText));\n"
    "}\n";

// Nim chooses the overload by the value's type.
constexpr std::string_view kNim =
    "proc uastText(v: float): string =\n"
    "  if abs(v) < 1e15 and v == float(int64(v)): $int64(v) else: $v\n"
    "proc uastText(v: int): string = $v\n"
    "proc uastText(v: string): string = v\n"
    "proc uastText(v: bool): string = (if v: \"TRUE\" else: \"FALSE\")\n";

constexpr std::string_view kSwift =
    "func uastText(_ v: Any) -> String {\n"
    "    if let d = v as? Double {\n"
    "        if d.isFinite && abs(d) < 1e15 && d == d.rounded() { return String(Int64(d)) }\n"
    "        return String(d)\n"
    "    }\n"
    "    if let b = v as? Bool { return b ? \"TRUE\" : \"FALSE\" }\n"
    "    return \"\\(v)\"\n"
    "}\n"
    "func uastPaste(_ sep: String, _ values: Any...) -> String { values.map { uastText($0) }.joined(separator: sep) }\n";

constexpr std::string_view kJulia =
    "uast_text(v::AbstractFloat) = isfinite(v) && abs(v) < 1e15 && v == round(v) ? string(Int64(v)) : string(v)\n"
    "uast_text(v::Bool) = v ? \"TRUE\" : \"FALSE\"\n"
    "uast_text(v) = string(v)\n"
    "uast_paste(sep, values...) = join(map(uast_text, values), sep)\n";

bool quotedText(std::string_view arg) { return !arg.empty() && arg.front() == '"'; }

}  // namespace

Result<std::string> nativePaste0(targetGen& g, const std::vector<std::string>& args) {
  std::optional<L> id = LanguageNamed(g.target);
  if (!id) return Errorf("unknown target %q", g.target);
  const std::string joined = Join(args, ", ");
  const std::string rest = args.empty() ? "" : ", " + joined;
  auto helper = [&](std::string_view text) { g.requireHelper("helper.native.paste", std::string(text)); };
  switch (*id) {
    case L::R: return "paste0(" + joined + ")";
    case L::Python: helper(kPython); return "uast_paste(\"\"" + rest + ")";
    case L::Go: helper(kGo); return "uastPaste(\"\"" + rest + ")";
    case L::C: {
      std::string kinds;
      std::string values;
      for (const std::string& arg : args) {
        const bool text = quotedText(arg) || arg.starts_with("uast_paste(");
        kinds += text ? 's' : 'g';
        values += ", " + (text ? arg : "(double)(" + arg + ")");
      }
      helper(kC);
      return "uast_paste(\"\", \"" + kinds + "\"" + values + ")";
    }
    case L::Cpp: helper(kCpp); return "uast_paste(std::string()" + rest + ")";
    case L::Java: helper(kJava); return "UastText.paste(\"\"" + rest + ")";
    case L::Kotlin: helper(kKotlin); return "uastPaste(\"\"" + rest + ")";
    case L::CSharp: helper(kCSharp); return "UastPaste(\"\"" + rest + ")";
    case L::Swift: helper(kSwift); return "uastPaste(\"\"" + rest + ")";
    case L::Julia: helper(kJulia); return "uast_paste(\"\"" + rest + ")";
    case L::Rust: {
      // Rust's own Display writes a whole f64 without a fraction.
      std::string format;
      for (std::size_t i = 0; i < args.size(); ++i) format += "{}";
      return "format!(\"" + format + "\"" + rest + ")";
    }
    case L::Nim: {
      if (args.empty()) return std::string("\"\"");
      helper(kNim);
      std::string out = "(";
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += " & ";
        out += "uastText(" + args[i] + ")";
      }
      return out + ")";
    }
    case L::Zig: break;
  }
  return Errorf("DIRECT_NATIVE_UNAVAILABLE: call %q has no native contract for target %q (arguments: %s)", "paste0",
                g.target, joined);
}

}  // namespace qm
