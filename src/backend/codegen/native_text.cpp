/*
 * Writes the target-language expression that joins values into one text without a separator, and
 * supplies the helper source that expression calls. nativePaste0 resolves g.target to a language,
 * registers that language's helper constant through g.requireHelper and returns the expression
 * that uses it; R and Rust rely on what the language offers and register nothing. C takes an extra
 * step: each argument is classified first, because the C helper reads its variadic values by
 * letter and frees the ones marked as owned. The two predicates at the end keep no state and just
 * inspect a node or a target name.
 */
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

// The type switch sends bool and float64 to their own forms and leaves the rest, such as ints and
// strings, to fmt.Sprint. With %.15g the float 3.0 gives "3" and 0.1 + 0.2 gives "0.3". The text
// calls fmt without importing it, so the program that holds it needs that import.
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
// value ('s' a text, 'o' a text an inner uast_paste made and nobody else
// holds, 'g' a number). Each joined text gets its own heap block sized to
// it, kept on a list freed at exit: a text may be held in a variable for the
// rest of the run, so only an inner text, copied into its outer one, is
// freed at once. The live texts are bounded by 256 MiB; past it the program
// stops with a message and status 1 rather than grow without end.
constexpr std::string_view kC =
    "#include <stdarg.h>\n"
    "#include <stddef.h>\n"
    "#include <stdlib.h>\n"
    "#include <string.h>\n"
    "#define UAST_TEXT_LIMIT ((size_t)1 << 28)\n"
    "struct uast_text_block {\n"
    "    struct uast_text_block* prev;\n"
    "    struct uast_text_block* next;\n"
    "    size_t size;\n"
    "    char text[];\n"
    "};\n"
    "static struct uast_text_block* uast_texts = NULL;\n"
    "static size_t uast_text_bytes = 0;\n"
    "static void uast_texts_free(void) {\n"
    "    while (uast_texts != NULL) {\n"
    "        struct uast_text_block* b = uast_texts;\n"
    "        uast_texts = b->next;\n"
    "        free(b);\n"
    "    }\n"
    "    uast_text_bytes = 0;\n"
    "}\n"
    "static void uast_text_release(const char* text) {\n"
    "    struct uast_text_block* b = (struct uast_text_block*)(text - offsetof(struct uast_text_block, text));\n"
    "    if (b->prev != NULL) b->prev->next = b->next; else uast_texts = b->next;\n"
    "    if (b->next != NULL) b->next->prev = b->prev;\n"
    "    uast_text_bytes -= b->size;\n"
    "    free(b);\n"
    "}\n"
    "static const char* uast_number_text(double v, char out[32]) {\n"
    "    if (v != v) return \"NaN\";\n"
    "    if (v > 1.7976931348623157e308) return \"Inf\";\n"
    "    if (v < -1.7976931348623157e308) return \"-Inf\";\n"
    "    snprintf(out, 32, \"%.15g\", v);\n"
    "    return out;\n"
    "}\n"
    "static const char* uast_paste(const char* sep, const char* kinds, ...) {\n"
    "    static int registered = 0;\n"
    "    const size_t sep_size = strlen(sep);\n"
    "    size_t total = 0;\n"
    "    va_list ap;\n"
    "    va_start(ap, kinds);\n"
    "    va_list again;\n"
    "    va_copy(again, ap);\n"
    "    for (size_t i = 0; kinds[i] != '\\0'; ++i) {\n"
    "        char number[32];\n"
    "        const char* part = kinds[i] == 'g' ? uast_number_text(va_arg(ap, double), number) : va_arg(ap, const char*);\n"
    "        total += (i > 0 ? sep_size : 0) + strlen(part);\n"
    "    }\n"
    "    va_end(ap);\n"
    "    struct uast_text_block* b = NULL;\n"
    "    if (total < UAST_TEXT_LIMIT - uast_text_bytes) b = malloc(sizeof *b + total + 1);\n"
    "    if (b == NULL) {\n"
    "        fprintf(stderr, \"text storage exhausted: %zu bytes live, %zu more asked, limit %zu\\n\", uast_text_bytes, total,\n"
    "                (size_t)UAST_TEXT_LIMIT);\n"
    "        exit(1);\n"
    "    }\n"
    "    if (!registered) {\n"
    "        registered = 1;\n"
    "        atexit(uast_texts_free);\n"
    "    }\n"
    "    size_t used = 0;\n"
    "    for (size_t i = 0; kinds[i] != '\\0'; ++i) {\n"
    "        char number[32];\n"
    "        const char* part = kinds[i] == 'g' ? uast_number_text(va_arg(again, double), number) : va_arg(again, const char*);\n"
    "        if (i > 0) {\n"
    "            memcpy(b->text + used, sep, sep_size);\n"
    "            used += sep_size;\n"
    "        }\n"
    "        const size_t n = strlen(part);\n"
    "        memcpy(b->text + used, part, n);\n"
    "        used += n;\n"
    "        if (kinds[i] == 'o') uast_text_release(part);\n"
    "    }\n"
    "    va_end(again);\n"
    "    b->text[used] = '\\0';\n"
    "    b->size = total + 1;\n"
    "    b->prev = NULL;\n"
    "    b->next = uast_texts;\n"
    "    if (uast_texts != NULL) uast_texts->prev = b;\n"
    "    uast_texts = b;\n"
    "    uast_text_bytes += b->size;\n"
    "    return b->text;\n"
    "}\n";

// Overload choice does the work here: a double or a bool picks its exact function, and other types
// pick the template. Without the template a string literal would convert to bool and come out as
// "TRUE". The comma fold runs left to right, so `first` suppresses the separator before the first
// value only, and an empty pack gives an empty text.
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

// NaN and the infinities are answered first because the BigDecimal constructor throws on them.
// Rounding to 15 digits turns 0.1 + 0.2 into "0.3". Stripping zeros turns 100.0 into 1E+2, which
// toPlainString writes as "100"; a plain toString would show the exponent.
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

// Takes the same steps as the Java helper, and the order of the branches matters for the same
// reason: BigDecimal must not see a NaN or an infinity. The parameter is `Any?`, so a null is
// accepted and falls to the last branch, which writes "null".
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

// The invariant culture keeps the decimal point: 0.5 stays "0.5" even where the user's locale
// would write "0,5". `Select` is a LINQ extension method, so the program around this text needs
// System.Linq in scope.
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

// The finite and magnitude tests must come before Int64(d), which traps on NaN, an infinity or a
// value out of range. A whole 3.0 then becomes "3", while 2.5 goes through String(d).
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

// Dispatch picks the most specific method, so a Bool never reaches the general one. The tests
// before Int64(v) are needed because that conversion throws on a fractional, infinite or NaN
// value; with them 3.0 gives "3", where string(3.0) would give "3.0".
constexpr std::string_view kJulia =
    "uast_text(v::AbstractFloat) = isfinite(v) && abs(v) < 1e15 && v == round(v) ? string(Int64(v)) : string(v)\n"
    "uast_text(v::Bool) = v ? \"TRUE\" : \"FALSE\"\n"
    "uast_text(v) = string(v)\n"
    "uast_paste(sep, values...) = join(map(uast_text, values), sep)\n";

// Looks at the first byte alone. The emptiness test has to come first, since front() on an empty
// view is undefined.
bool quotedText(std::string_view arg) { return !arg.empty() && arg.front() == '"'; }

// Whether `arg` is one whole call of uast_paste (not a larger expression
// that starts with one): its first parenthesis closes at its last byte.
bool wholePasteCall(std::string_view arg) {
  constexpr std::string_view kHead = "uast_paste(";
  // A true answer makes the C helper free the argument's block after copying it, so anything that
  // is not exactly one such call must be answered false.
  if (!arg.starts_with(kHead)) return false;
  int depth = 0;
  char quote = 0;
  // Starts on the parenthesis that ends kHead (index 10), so the first pass raises depth to 1 and
  // the matching close brings it back to 0.
  for (std::size_t i = kHead.size() - 1; i < arg.size(); ++i) {
    const char ch = arg[i];
    // Parentheses inside a string or character literal do not count. A backslash skips the byte
    // after it, so an escaped quote does not end the literal.
    if (quote != 0) {
      if (ch == '\\') ++i;
      else if (ch == quote) quote = 0;
      continue;
    }
    // The first return to depth 0 decides: `uast_paste("", "s", a)` closes at its last byte and
    // gives true, while the same call followed by ` == b` closes earlier and gives false.
    if (ch == '"' || ch == '\'') quote = ch;
    else if (ch == '(') ++depth;
    else if (ch == ')' && --depth == 0) return i + 1 == arg.size();
  }
  // Reached when the opening parenthesis is never closed; such text is not treated as an owned
  // call.
  return false;
}

}  // namespace

// An unknown target fails before anything is registered in `g`. The arguments are inserted as
// finished target expressions, in their given order.
Result<std::string> nativePaste0(targetGen& g, const std::vector<std::string>& args, const std::vector<bool>& texts) {
  std::optional<L> id = LanguageNamed(g.target);
  if (!id) return Errorf("unknown target %q", g.target);
  const std::string joined = Join(args, ", ");
  // Carries its own leading comma so that an empty list still gives a valid call: {a, b} makes
  // `uast_paste("", a, b)` for Python, and no arguments make `uast_paste("")`.
  const std::string rest = args.empty() ? "" : ", " + joined;
  // One key serves all the languages, as a call registers the helper of a single target.
  auto helper = [&](std::string_view text) { g.requireHelper("helper.native.paste", std::string(text)); };
  switch (*id) {
    case L::R: return "paste0(" + joined + ")";
    case L::Python: helper(kPython); return "uast_paste(\"\"" + rest + ")";
    case L::Go: helper(kGo); return "uastPaste(\"\"" + rest + ")";
    // Builds `kinds` and `values` in step, one letter per argument. For a literal "n=" and a
    // numeric x the result is `uast_paste("", "sg", "n=", (double)(x))`.
    case L::C: {
      std::string kinds;
      std::string values;
      for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Looks up the whole argument text, so only a bare declared name is found, not an
        // expression that contains one.
        auto declared = g.cTypes.find(arg);
        const bool owned = wholePasteCall(arg);
        // `texts` may be shorter than `args`, and is empty by default, hence the bounds test
        // before indexing.
        const bool text = owned || (i < texts.size() && texts[i]) || quotedText(arg) ||
                          (declared != g.cTypes.end() && declared->second == "const char*");
        // Ownership is tested first because an owned call also counts as text; marked 's', its
        // block would stay allocated until exit.
        kinds += owned ? 'o' : text ? 's' : 'g';
        // The helper reads a 'g' value with va_arg as a double, so an int passed without the cast
        // would be undefined behaviour. The inner parentheses make the cast cover a whole
        // expression such as a + b.
        values += ", " + (text ? arg : "(double)(" + arg + ")");
      }
      helper(kC);
      // With no arguments the letters are an empty literal, both loops of the helper stop at once
      // and the result is an empty text.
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
      // format! checks at compile time that placeholders and arguments match in number, so each
      // argument adds one: {a, b} gives `format!("{}{}", a, b)`.
      for (std::size_t i = 0; i < args.size(); ++i) format += "{}";
      return "format!(\"" + format + "\"" + rest + ")";
    }
    case L::Nim: {
      // Without this return an empty list would produce `()`, which is not a string in Nim.
      if (args.empty()) return std::string("\"\"");
      helper(kNim);
      std::string out = "(";
      // The values are chained with Nim's `&` rather than passed to one joining call: {a, b} gives
      // `(uastText(a) & uastText(b))`. The outer parentheses keep the chain one operand inside a
      // larger expression.
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += " & ";
        out += "uastText(" + args[i] + ")";
      }
      return out + ")";
    }
    // Leaves the switch for the error below, with no helper registered.
    case L::Zig: break;
  }
  return Errorf("DIRECT_NATIVE_UNAVAILABLE: call %q has no native contract for target %q (arguments: %s)", "paste0",
                g.target, joined);
}

// Either field is enough on its own, and both comparisons are exact and case-sensitive.
bool textConcatenation(const universalDecodedCommon& c) {
  return c.Operation.SemanticID == "text.concat" || c.Semantics.Operation == "concat";
}

bool runtimeJoinsTexts(std::string_view target) {
  std::optional<L> id = LanguageNamed(target);
  // An unknown target leaves `id` empty, and an empty optional equals no language, so the answer
  // is false rather than an error as in nativePaste0.
  return id == L::R || id == L::Python || id == L::Go || id == L::CSharp;
}

}  // namespace qm
