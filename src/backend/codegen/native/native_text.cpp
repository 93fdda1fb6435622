#include "backend/codegen/native/native_text.h"

#include <algorithm>
#include <cctype>

#include <string_view>

#include "backend/codegen/native/exact_integer_forms.h"

#include "lang/language.h"
#include "support/format.h"

namespace qm {
namespace {

using L = LanguageId;

// Each helper writes a number the same way: a finite whole number below
// 1e15 in magnitude without a fraction, any other number with up to fifteen
// significant digits.
constexpr std::string_view kNativeTextPython =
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

constexpr std::string_view kNativeTextGo =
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

// C texts joined at run time live in heap blocks that count their holders.
// A variable holds the text it names (UAST_HELD releases it when the
// variable goes out of scope); a joined text just made, or a text a
// function returns, comes with one hold its taker adopts. A block is freed
// when its last hold goes, so a loop that rebuilds a text keeps one block
// alive, not one per turn. The blocks are found by the address of their
// text in an open-addressed table: a text that is not found (a string
// constant) is held and released as nothing. What is left at exit (texts
// made and dropped unread) is freed then. A print releases the joined
// texts it was given once it has written them: uast_text_shown keeps each
// on a stack until the print's uast_text_unshow takes its own off again
// (a print inside a function a value calls takes off only what it put on). Past 256 MiB of live texts the
// program stops with a message and status 1 rather than grow without end.
constexpr std::string_view kCText =
    "#include <stdint.h>\n"
    "#include <stdlib.h>\n"
    "#include <string.h>\n"
    "#define UAST_TEXT_LIMIT ((size_t)1 << 28)\n"
    "struct uast_text_block {\n"
    "    size_t holds;\n"
    "    size_t size;\n"
    "    char text[];\n"
    "};\n"
    "static struct uast_text_block** uast_text_slots = NULL;\n"
    "static size_t uast_text_capacity = 0;\n"
    "static size_t uast_text_count = 0;\n"
    "static size_t uast_text_bytes = 0;\n"
    "static size_t uast_text_home(const char* text) {\n"
    "    size_t h = (size_t)((uintptr_t)text >> 4);\n"
    "    h ^= h >> 16;\n"
    "    h *= 0x45D9F3Bu;\n"
    "    h ^= h >> 16;\n"
    "    return h & (uast_text_capacity - 1);\n"
    "}\n"
    "static struct uast_text_block* uast_text_find(const char* text) {\n"
    "    if (uast_text_count == 0 || text == NULL) return NULL;\n"
    "    for (size_t i = uast_text_home(text);; i = (i + 1) & (uast_text_capacity - 1)) {\n"
    "        if (uast_text_slots[i] == NULL) return NULL;\n"
    "        if (uast_text_slots[i]->text == text) return uast_text_slots[i];\n"
    "    }\n"
    "}\n"
    "static void uast_text_place(struct uast_text_block* b) {\n"
    "    size_t i = uast_text_home(b->text);\n"
    "    while (uast_text_slots[i] != NULL) i = (i + 1) & (uast_text_capacity - 1);\n"
    "    uast_text_slots[i] = b;\n"
    "}\n"
    "static const char** uast_text_shown_stack = NULL;\n"
    "static size_t uast_text_shown_count = 0;\n"
    "static size_t uast_text_shown_capacity = 0;\n"
    "static void uast_texts_free(void) {\n"
    "    for (size_t i = 0; i < uast_text_capacity; ++i) free(uast_text_slots[i]);\n"
    "    free(uast_text_slots);\n"
    "    uast_text_slots = NULL;\n"
    "    uast_text_capacity = uast_text_count = uast_text_bytes = 0;\n"
    "    free(uast_text_shown_stack);\n"
    "    uast_text_shown_stack = NULL;\n"
    "    uast_text_shown_count = uast_text_shown_capacity = 0;\n"
    "}\n"
    "static struct uast_text_block* uast_text_new(size_t size) {\n"
    "    static int registered = 0;\n"
    "    struct uast_text_block* b = NULL;\n"
    "    if (size < UAST_TEXT_LIMIT - uast_text_bytes) b = malloc(sizeof *b + size);\n"
    "    if (b != NULL && 2 * (uast_text_count + 1) > uast_text_capacity) {\n"
    "        const size_t old = uast_text_capacity;\n"
    "        const size_t grown = old == 0 ? 64 : 2 * old;\n"
    "        struct uast_text_block** slots = calloc(grown, sizeof *slots);\n"
    "        if (slots == NULL) {\n"
    "            free(b);\n"
    "            b = NULL;\n"
    "        } else {\n"
    "            struct uast_text_block** before = uast_text_slots;\n"
    "            uast_text_slots = slots;\n"
    "            uast_text_capacity = grown;\n"
    "            for (size_t i = 0; i < old; ++i) {\n"
    "                if (before[i] != NULL) uast_text_place(before[i]);\n"
    "            }\n"
    "            free(before);\n"
    "        }\n"
    "    }\n"
    "    if (b == NULL) {\n"
    "        fprintf(stderr, \"text storage exhausted: %zu bytes live, %zu more asked, limit %zu\\n\", uast_text_bytes, size,\n"
    "                (size_t)UAST_TEXT_LIMIT);\n"
    "        exit(1);\n"
    "    }\n"
    "    if (!registered) {\n"
    "        registered = 1;\n"
    "        atexit(uast_texts_free);\n"
    "    }\n"
    "    b->holds = 1;\n"
    "    b->size = size;\n"
    "    uast_text_place(b);\n"
    "    ++uast_text_count;\n"
    "    uast_text_bytes += size;\n"
    "    return b;\n"
    "}\n"
    "static const char* uast_text_hold(const char* text) {\n"
    "    struct uast_text_block* b = uast_text_find(text);\n"
    "    if (b != NULL) ++b->holds;\n"
    "    return text;\n"
    "}\n"
    "static void uast_text_release(const char* text) {\n"
    "    struct uast_text_block* b = uast_text_find(text);\n"
    "    if (b == NULL) return;\n"
    "    if (b->holds > 1) {\n"
    "        --b->holds;\n"
    "        return;\n"
    "    }\n"
    "    const size_t mask = uast_text_capacity - 1;\n"
    "    size_t i = uast_text_home(text);\n"
    "    while (uast_text_slots[i] != b) i = (i + 1) & mask;\n"
    "    for (size_t j = (i + 1) & mask; uast_text_slots[j] != NULL; j = (j + 1) & mask) {\n"
    "        const size_t home = uast_text_home(uast_text_slots[j]->text);\n"
    "        if (((j - home) & mask) >= ((j - i) & mask)) {\n"
    "            uast_text_slots[i] = uast_text_slots[j];\n"
    "            i = j;\n"
    "        }\n"
    "    }\n"
    "    uast_text_slots[i] = NULL;\n"
    "    --uast_text_count;\n"
    "    uast_text_bytes -= b->size;\n"
    "    free(b);\n"
    "}\n"
    "static void uast_text_set(const char** slot, const char* text) {\n"
    "    const char* before = *slot;\n"
    "    *slot = text;\n"
    "    uast_text_release(before);\n"
    "}\n"
    "static const char* uast_text_shown(const char* text) {\n"
    "    if (uast_text_shown_count == uast_text_shown_capacity) {\n"
    "        const size_t grown = uast_text_shown_capacity == 0 ? 16 : 2 * uast_text_shown_capacity;\n"
    "        const char** stack = realloc(uast_text_shown_stack, grown * sizeof *stack);\n"
    "        if (stack == NULL) {\n"
    "            fprintf(stderr, \"text storage exhausted: no room to print\\n\");\n"
    "            exit(1);\n"
    "        }\n"
    "        uast_text_shown_stack = stack;\n"
    "        uast_text_shown_capacity = grown;\n"
    "    }\n"
    "    uast_text_shown_stack[uast_text_shown_count++] = text;\n"
    "    return text;\n"
    "}\n"
    "static int uast_text_unshow(size_t n) {\n"
    "    for (; n > 0 && uast_text_shown_count > 0; --n) uast_text_release(uast_text_shown_stack[--uast_text_shown_count]);\n"
    "    return 0;\n"
    "}\n"
    "static void uast_text_drop(const char** slot) { uast_text_release(*slot); }\n"
    "static const char** uast_text_hold_at(const char** slot) {\n"
    "    uast_text_hold(*slot);\n"
    "    return slot;\n"
    "}\n"
    "static void uast_text_drop_at(const char*** slot) { uast_text_release(**slot); }\n"
    "#define UAST_HELD __attribute__((cleanup(uast_text_drop)))\n"
    "#define UAST_HELD_AT __attribute__((cleanup(uast_text_drop_at)))\n";

// C has no values that know their type: the call passes one letter per
// value ('s' a text, 'o' a text that comes with a hold the join takes over,
// 'g' a number). The joined text comes with one hold.
constexpr std::string_view kNativeTextC =
    "#include <stdarg.h>\n"
    "static const char* uast_number_text(double v, char out[32]) {\n"
    "    if (v != v) return \"NaN\";\n"
    "    if (v > 1.7976931348623157e308) return \"Inf\";\n"
    "    if (v < -1.7976931348623157e308) return \"-Inf\";\n"
    "    snprintf(out, 32, \"%.15g\", v);\n"
    "    return out;\n"
    "}\n"
    "static const char* uast_paste(const char* sep, const char* kinds, ...) {\n"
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
    "    struct uast_text_block* b = uast_text_new(total + 1);\n"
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
    "    return b->text;\n"
    "}\n";

// C: the order of two texts by their characters; a text that comes with a
// hold is released once compared (both are read before either goes).
constexpr std::string_view kCTextCompare =
    "static int uast_text_compare(const char* a, int a_owned, const char* b, int b_owned) {\n"
    "    const int order = strcmp(a, b);\n"
    "    if (a_owned) uast_text_release(a);\n"
    "    if (b_owned) uast_text_release(b);\n"
    "    return order;\n"
    "}\n";

constexpr std::string_view kNativeTextCpp =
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

constexpr std::string_view kNativeTextJava =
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

constexpr std::string_view kNativeTextKotlin =
    "fun uastText(v: Any?): String = when (v) {\n"
    "    is Double -> if (v.isNaN()) \"NaN\" else if (v.isInfinite()) (if (v > 0) \"Inf\" else \"-Inf\")\n"
    "        else if (v == 0.0) \"0\"\n"
    "        else java.math.BigDecimal(v).round(java.math.MathContext(15)).stripTrailingZeros().toPlainString()\n"
    "    is Boolean -> if (v) \"TRUE\" else \"FALSE\"\n"
    "    else -> v.toString()\n"
    "}\n"
    "\n"
    "fun uastPaste(sep: String, vararg values: Any?): String = values.joinToString(sep) { uastText(it) }\n";

constexpr std::string_view kNativeTextCSharp =
    "static string UastText(object v) {\n"
    "    if (v is double) return ((double)v).ToString(\"G15\", System.Globalization.CultureInfo.InvariantCulture);\n"
    "    if (v is bool) return (bool)v ? \"TRUE\" : \"FALSE\";\n"
    "    return System.Convert.ToString(v, System.Globalization.CultureInfo.InvariantCulture);\n"
    "}\n"
    "static string UastPaste(string sep, params object[] values) {\n"
    "    return string.Join(sep, System.Linq.Enumerable.Select(values, UastText));\n"
    "}\n";

// Nim chooses the overload by the value's type.
constexpr std::string_view kNativeTextNim =
    "proc uastText(v: float): string =\n"
    "  if abs(v) < 1e15 and v == float(int64(v)): $int64(v) else: $v\n"
    "proc uastText(v: int): string = $v\n"
    "proc uastText(v: string): string = v\n"
    "proc uastText(v: bool): string = (if v: \"TRUE\" else: \"FALSE\")\n";

constexpr std::string_view kNativeTextSwift =
    "func uastText(_ v: Any) -> String {\n"
    "    if let d = v as? Double {\n"
    "        if d.isFinite && abs(d) < 1e15 && d == d.rounded() { return String(Int64(d)) }\n"
    "        return String(d)\n"
    "    }\n"
    "    if let b = v as? Bool { return b ? \"TRUE\" : \"FALSE\" }\n"
    "    return \"\\(v)\"\n"
    "}\n"
    "func uastPaste(_ sep: String, _ values: Any...) -> String { values.map { uastText($0) }.joined(separator: sep) }\n";

constexpr std::string_view kNativeTextJulia =
    "uast_text(v::AbstractFloat) = isfinite(v) && abs(v) < 1e15 && v == round(v) ? string(Int64(v)) : string(v)\n"
    "uast_text(v::Bool) = v ? \"TRUE\" : \"FALSE\"\n"
    "uast_text(v) = string(v)\n"
    "uast_paste(sep, values...) = join(map(uast_text, values), sep)\n";

// Zig (the forms of Zig 0.11, as every Zig form we write) joins into a
// buffer of an arena that lives for the whole run: its texts are never
// freed. A number is written into a buffer on the stack first; an array or
// a slice of values is its elements with one blank between two. A program
// writes to standard output (std.debug.print writes to standard error).
constexpr std::string_view kNativeTextZig =
    "var uast_text_arena = std.heap.ArenaAllocator.init(std.heap.page_allocator);\n"
    "\n"
    "fn uastNumberText(buf: []u8, x: f64) []const u8 {\n"
    "    if (std.math.isNan(x)) return \"NaN\";\n"
    "    if (std.math.isInf(x)) return if (x > 0) \"Inf\" else \"-Inf\";\n"
    "    if (x > -1e15 and x < 1e15 and x == @trunc(x)) {\n"
    "        return std.fmt.bufPrint(buf, \"{d}\", .{@as(i64, @intFromFloat(x))}) catch unreachable;\n"
    "    }\n"
    "    const rounded = std.fmt.parseFloat(f64, std.fmt.bufPrint(buf, \"{e:.14}\", .{x}) catch unreachable) catch x;\n"
    "    return std.fmt.bufPrint(buf, \"{d}\", .{rounded}) catch (std.fmt.bufPrint(buf, \"{e}\", .{rounded}) catch unreachable);\n"
    "}\n"
    "\n"
    "fn uastAppend(out: *std.ArrayList(u8), v: anytype) void {\n"
    "    switch (@typeInfo(@TypeOf(v))) {\n"
    "        .Bool => out.appendSlice(if (v) \"TRUE\" else \"FALSE\") catch @panic(\"out of memory\"),\n"
    "        .Int, .ComptimeInt => out.writer().print(\"{d}\", .{v}) catch @panic(\"out of memory\"),\n"
    "        .Float, .ComptimeFloat => {\n"
    "            var buf: [512]u8 = undefined;\n"
    "            out.appendSlice(uastNumberText(&buf, @as(f64, v))) catch @panic(\"out of memory\");\n"
    "        },\n"
    "        .Array => |info| {\n"
    "            if (info.child == u8) {\n"
    "                out.appendSlice(&v) catch @panic(\"out of memory\");\n"
    "            } else {\n"
    "                for (v, 0..) |item, i| {\n"
    "                    if (i > 0) out.append(' ') catch @panic(\"out of memory\");\n"
    "                    uastAppend(out, item);\n"
    "                }\n"
    "            }\n"
    "        },\n"
    "        .Pointer => |info| {\n"
    "            if (info.size != .Slice) {\n"
    "                uastAppend(out, v.*);\n"
    "            } else if (info.child == u8) {\n"
    "                out.appendSlice(v) catch @panic(\"out of memory\");\n"
    "            } else {\n"
    "                for (v, 0..) |item, i| {\n"
    "                    if (i > 0) out.append(' ') catch @panic(\"out of memory\");\n"
    "                    uastAppend(out, item);\n"
    "                }\n"
    "            }\n"
    "        },\n"
    "        else => @compileError(\"no text form of \" ++ @typeName(@TypeOf(v))),\n"
    "    }\n"
    "}\n"
    "\n"
    "fn uastPaste(values: anytype) []const u8 {\n"
    "    var out = std.ArrayList(u8).init(uast_text_arena.allocator());\n"
    "    inline for (values) |v| uastAppend(&out, v);\n"
    "    return out.toOwnedSlice() catch @panic(\"out of memory\");\n"
    "}\n"
    "\n"
    "fn uastWrite(text: []const u8) void {\n"
    "    std.io.getStdOut().writer().writeAll(text) catch @panic(\"cannot write to standard output\");\n"
    "}\n";

bool quotedText(std::string_view arg) { return !arg.empty() && arg.front() == '"'; }

// A C text just made with one hold its taker adopts: a join, a text whose
// letters changed case, a vector's texts joined into one.
bool wholePasteCall(std::string_view arg) {
  return wholeCall(arg, "uast_paste") || wholeCall(arg, "uast_text_case") || wholeCall(arg, "uast_collapse") ||
         wholeCall(arg, "uast_format");
}

// The name a scope holds beside a C name declared as a held text: no target
// name starts with a control character.
std::string heldMarker(std::string_view name) { return "\x01held " + std::string(name); }

}  // namespace

bool wholeCall(std::string_view arg, std::string_view function) {
  if (function.empty() || !arg.starts_with(function) || arg.substr(function.size(), 1) != "(") return false;
  int depth = 0;
  char quote = 0;
  for (std::size_t i = function.size(); i < arg.size(); ++i) {
    const char ch = arg[i];
    if (quote != 0) {
      if (ch == '\\') ++i;
      else if (ch == quote) quote = 0;
      continue;
    }
    if (ch == '"' || ch == '\'') quote = ch;
    else if (ch == '(') ++depth;
    else if (ch == ')' && --depth == 0) return i + 1 == arg.size();
  }
  return false;
}

void requireCTextHelper(targetGen& g) { g.requireHelper("helper.native.text", std::string(kCText)); }

void requireZigTextHelper(targetGen& g) { g.requireHelper("helper.native.paste", std::string(kNativeTextZig)); }

Result<std::string> nativePaste0(targetGen& g, const std::vector<std::string>& args, const std::vector<bool>& texts,
                                 const std::vector<bool>& owned) {
  std::optional<L> id = LanguageNamed(g.target);
  if (!id) return Errorf("unknown target %q", g.target);
  const std::string joined = Join(args, ", ");
  const std::string rest = args.empty() ? "" : ", " + joined;
  auto helper = [&](std::string_view text) { g.requireHelper("helper.native.paste", std::string(text)); };
  switch (*id) {
    case L::R: return "paste0(" + joined + ")";
    case L::Python: helper(kNativeTextPython); return "uast_paste(\"\"" + rest + ")";
    case L::Go: helper(kNativeTextGo); return "uastPaste(\"\"" + rest + ")";
    case L::C: {
      std::string kinds;
      std::string values;
      for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto declared = g.cTypes.find(arg);
        const bool adopted = wholePasteCall(arg) || (i < owned.size() && owned[i]);
        const bool text = adopted || (i < texts.size() && texts[i]) || quotedText(arg) ||
                          (declared != g.cTypes.end() && declared->second == "const char*");
        kinds += adopted ? 'o' : text ? 's' : 'g';
        values += ", " + (text ? arg : "(double)(" + arg + ")");
      }
      requireCTextHelper(g);
      helper(kNativeTextC);
      return "uast_paste(\"\", \"" + kinds + "\"" + values + ")";
    }
    case L::Cpp: helper(kNativeTextCpp); return "uast_paste(std::string()" + rest + ")";
    case L::Java: helper(kNativeTextJava); return "UastText.paste(\"\"" + rest + ")";
    case L::Kotlin: helper(kNativeTextKotlin); return "uastPaste(\"\"" + rest + ")";
    case L::CSharp: helper(kNativeTextCSharp); return "UastPaste(\"\"" + rest + ")";
    case L::Swift: helper(kNativeTextSwift); return "uastPaste(\"\"" + rest + ")";
    case L::Julia: helper(kNativeTextJulia); return "uast_paste(\"\"" + rest + ")";
    case L::Rust: {
      // Rust's own Display writes a whole f64 without a fraction.
      std::string format;
      for (std::size_t i = 0; i < args.size(); ++i) format += "{}";
      return "format!(\"" + format + "\"" + rest + ")";
    }
    case L::Nim: {
      if (args.empty()) return std::string("\"\"");
      helper(kNativeTextNim);
      std::string out = "(";
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += " & ";
        out += "uastText(" + args[i] + ")";
      }
      return out + ")";
    }
    case L::Zig: helper(kNativeTextZig); return "uastPaste(.{" + joined + "})";
  }
  return Errorf("DIRECT_NATIVE_UNAVAILABLE: call %q has no native contract for target %q (arguments: %s)", "paste0",
                g.target, joined);
}

std::optional<std::string> nativeCatPrint(targetGen& g, const std::vector<std::string>& args) {
  std::optional<L> id = LanguageNamed(g.target);
  if (!id || args.empty() || std::all_of(args.begin(), args.end(), quotedText)) return std::nullopt;
  const std::string rest = ", " + Join(args, ", ");
  auto helper = [&](std::string_view text) { g.requireHelper("helper.native.paste", std::string(text)); };
  switch (*id) {
    case L::Python: helper(kNativeTextPython); return "print(uast_paste(\" \"" + rest + "), end=\"\")";
    case L::Java: helper(kNativeTextJava); return "System.out.print(UastText.paste(\" \"" + rest + "))";
    case L::Kotlin: helper(kNativeTextKotlin); return "print(uastPaste(\" \"" + rest + "))";
    case L::Swift: helper(kNativeTextSwift); return "print(uastPaste(\" \"" + rest + "), terminator: \"\")";
    case L::Julia: helper(kNativeTextJulia); return "print(uast_paste(\" \"" + rest + "))";
    case L::Nim: {
      helper(kNativeTextNim);
      std::string out = "stdout.write ";
      for (std::size_t i = 0; i < args.size(); ++i) out += (i > 0 ? ", \" \", " : "") + ("uastText(" + args[i] + ")");
      return out;
    }
    default: return std::nullopt;
  }
}

bool cOwnedText(targetGen& g, const uastExecutionGraph& graph, int64_t id, std::string_view text) {
  if (wholePasteCall(text)) return true;
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr || c->Kind != "call") return false;
  Result<std::optional<int64_t>> callee = graph.oneRelationNode(id, "call.calls", false);
  if (!callee.ok() || !callee->has_value()) return false;
  const universalDecodedCommon* named = graph.decoded(**callee);
  if (named == nullptr || named->Kind != "identifier") return false;
  const std::string function = g.name(named->Name);
  return g.funcs.contains(function) && wholeCall(text, function) && cValueType(g, graph, id) == "const char*";
}

std::string cAdoptedText(targetGen& g, const uastExecutionGraph& graph, int64_t id, const std::string& text) {
  if (quotedText(text) || cOwnedText(g, graph, id, text)) return text;
  requireCTextHelper(g);
  return "uast_text_hold(" + text + ")";
}

std::string cTextDeclaration(targetGen& g, const std::string& name, std::string_view adopted) {
  requireCTextHelper(g);
  g.declared.back().insert(heldMarker(name));
  return "UAST_HELD const char* " + name + " = " + std::string(adopted) + ";";
}

std::optional<std::string> cTextReassignment(targetGen& g, std::size_t scope, const std::string& name,
                                             std::string_view adopted) {
  nameSet& names = g.declared[scope];
  if (!names.contains(heldMarker(name))) {
    if (scope != 0 || !g.cTextParameters.contains(name)) return std::nullopt;
    names.insert(heldMarker(name));
    g.cHeldParameters.push_back(name);
  }
  requireCTextHelper(g);
  return "uast_text_set(&" + name + ", " + std::string(adopted) + ");";
}

std::string cTextComparison(targetGen& g, std::string_view op, const std::string& a, bool aOwned,
                            const std::string& b, bool bOwned) {
  if (!aOwned && !bOwned) {
    g.requireHelper("helper.native.c.string", "#include <string.h>\n");
    return "(strcmp(" + a + ", " + b + ") " + std::string(op) + " 0)";
  }
  requireCTextHelper(g);
  g.requireHelper("helper.native.c.text_compare", std::string(kCTextCompare));
  return "(uast_text_compare(" + a + (aOwned ? ", 1, " : ", 0, ") + b + (bOwned ? ", 1) " : ", 0) ") +
         std::string(op) + " 0)";
}

std::string cShownText(const std::string& text, bool owned, std::size_t& shown) {
  if (!owned && !wholePasteCall(text)) return text;
  ++shown;
  return "uast_text_shown(" + text + ")";
}

std::string cReleasingPrint(const std::string& print, std::size_t shown) {
  if (shown == 0) return print;
  return "(" + print + ", uast_text_unshow(" + std::to_string(shown) + "))";
}

std::optional<std::string> zigTextPrint(targetGen& g, const std::vector<std::string>& arguments, bool lineEnd) {
  std::string values;
  for (std::size_t i = 0; i < arguments.size(); ++i) values += (i > 0 ? ", \" \", " : "") + arguments[i];
  if (lineEnd) values += arguments.empty() ? "\"\\n\"" : ", \"\\n\"";
  if (values.empty()) return std::nullopt;
  requireZigTextHelper(g);
  return "uastWrite(uastPaste(.{" + values + "}))";
}

namespace {

bool identifierByte(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }

// Whether `name` stands in `text` as a whole identifier.
bool readsName(std::string_view text, std::string_view name) {
  for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if ((at == 0 || !identifierByte(text[at - 1])) && (end == text.size() || !identifierByte(text[end]))) return true;
  }
  return false;
}

std::string_view identifierAt(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && identifierByte(text[n])) ++n;
  return text.substr(0, n);
}

}  // namespace

std::string zigDiscardUnused(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t from = 0; from <= text.size();) {
    const std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(from));
      break;
    }
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  auto readAfter = [&](std::size_t from, std::size_t to, std::string_view name) {
    for (std::size_t k = from; k < to && k < lines.size(); ++k) {
      if (readsName(lines[k], name)) return true;
    }
    return false;
  };
  // The line that closes the block opened at line `i` with indentation
  // `pad`: the next line at that indentation starting with "}".
  auto closing = [&](std::size_t i, std::string_view pad) {
    for (std::size_t k = i + 1; k < lines.size(); ++k) {
      if (lines[k].starts_with(pad) && lines[k].substr(pad.size()).starts_with("}")) return k;
    }
    return lines.size();
  };
  std::vector<std::vector<std::string>> after(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string_view::npos) continue;
    const std::string_view pad = line.substr(0, indent);
    const std::string_view rest = line.substr(indent);
    const bool opens = rest.ends_with("{");
    // A function's parameters its body never reads.
    if (std::size_t fn = rest.find("fn "); fn != std::string_view::npos && opens &&
                                           (fn == 0 || !identifierByte(rest[fn - 1]))) {
      const std::size_t open = rest.find('(', fn);
      // The parenthesis closing the parameter list, and the commas between
      // its parameters: a parameter's function type holds parentheses and
      // commas of its own.
      std::size_t close = std::string_view::npos;
      std::vector<std::size_t> commas;
      for (std::size_t k = open, depth = 0; open != std::string_view::npos && k < rest.size(); ++k) {
        if (rest[k] == '(') ++depth;
        if (rest[k] == ',' && depth == 1) commas.push_back(k);
        if (rest[k] == ')' && --depth == 0) {
          close = k;
          break;
        }
      }
      if (open != std::string_view::npos && close != std::string_view::npos &&
          identifierAt(rest.substr(fn + 3)).size() == open - fn - 3) {
        const std::size_t end = closing(i, pad);
        commas.push_back(close);
        for (std::size_t k = 0, from = open + 1; k < commas.size(); from = commas[k++] + 1) {
          std::string_view param = rest.substr(from, commas[k] - from);
          while (!param.empty() && param.front() == ' ') param.remove_prefix(1);
          if (param.starts_with("comptime ")) param.remove_prefix(9);
          const std::string_view name = identifierAt(param);
          if (!name.empty() && name != "_" && !readAfter(i + 1, end, name)) {
            after[i].push_back(std::string(pad) + "    _ = " + std::string(name) + ";");
          }
        }
      }
    }
    // A local constant or variable nothing after it reads (file-level
    // declarations may stay unread).
    if (indent == 0) continue;
    for (std::string_view keyword : {"const ", "var "}) {
      if (!rest.starts_with(keyword)) continue;
      const std::string_view name = identifierAt(rest.substr(keyword.size()));
      if (name.empty() || name == "_") break;
      std::size_t end = i;
      if (opens) end = closing(i, pad);
      if (end < lines.size() && !readAfter(end + 1, lines.size(), name)) {
        after[end].push_back(std::string(pad) + "_ = " + std::string(name) + ";");
      }
      break;
    }
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
    for (const std::string& added : after[i]) out += "\n" + added;
  }
  return out;
}

bool textConcatenation(const universalDecodedCommon& c) {
  if (c.Operation.SemanticID == "text.concat" || c.Semantics.Operation == "concat") return true;
  // A + the source's checker typed as a text (Go's a + b of strings).
  return c.Kind == "binary" && c.Operation.Operator == "+" && c.Type.Kind == "string";
}

bool runtimeJoinsTexts(std::string_view target) {
  std::optional<L> id = LanguageNamed(target);
  if (id == L::C || id == L::Cpp || id == L::Rust || id == L::Nim) return true;
  return id == L::R || id == L::Python || id == L::Go || id == L::CSharp || id == L::Java || id == L::Kotlin;
}

bool runtimeCombinesElementwise(std::string_view target) {
  std::optional<L> id = LanguageNamed(target);
  return id == L::R || id == L::Python || id == L::Go;
}

}  // namespace qm
