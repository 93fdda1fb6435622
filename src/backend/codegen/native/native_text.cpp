/*
 * Writes text operations as source for the target program: joining values, printing them,
 * comparing texts, and declaring and reassigning text variables. Joins and cat-style prints follow
 * the paste style in the target's descriptor, while the functions for C also track who holds each
 * joined text. In C, an expression either brings one hold with it or borrows a text held
 * elsewhere, and declarations, assignments, comparisons and prints must agree on which it is, or
 * blocks are freed early or kept until exit. Each form requires from the generation state the
 * helper code it calls. A last pass over finished Zig source adds discards for names that nothing
 * reads.
 */
#include "backend/codegen/native/native_text.h"

#include <algorithm>
#include <cctype>

#include <string_view>

#include "backend/codegen/native/exact_integer_forms.h"

#include "backend/codegen/targets/targets.h"
#include "lang/language.h"
#include "support/format.h"

namespace qm {
namespace {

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

// C: the order of two texts by their characters; a text that comes with a
// hold is released once compared (both are read before either goes).
constexpr std::string_view kCTextCompare =
    "static int uast_text_compare(const char* a, int a_owned, const char* b, int b_owned) {\n"
    "    const int order = strcmp(a, b);\n"
    "    if (a_owned) uast_text_release(a);\n"
    "    if (b_owned) uast_text_release(b);\n"
    "    return order;\n"
    "}\n";

// Looks at the first byte alone, so the argument must already be target source text, where a
// string constant starts with its quote.
bool quotedText(std::string_view arg) { return !arg.empty() && arg.front() == '"'; }

// A C text just made with one hold its taker adopts: a join, a text whose
// letters changed case, a vector's texts joined into one.
bool wholePasteCall(std::string_view arg) {
  // A helper that returns a block with its first hold belongs in this list. Were one left out,
  // cAdoptedText would wrap its call in uast_text_hold and raise the count to 2; the variable's
  // release would bring it back to 1, and the block would live until exit.
  return wholeCall(arg, "uast_paste") || wholeCall(arg, "uast_text_case") || wholeCall(arg, "uast_collapse") ||
         wholeCall(arg, "uast_format") || wholeCall(arg, "java_list_text_numbers") ||
         wholeCall(arg, "java_list_text_texts") || wholeCall(arg, "java_list_text_truths");
}

// The name a scope holds beside a C name declared as a held text: no target
// name starts with a control character.
std::string heldMarker(std::string_view name) { return "\x01held " + std::string(name); }

}  // namespace

// Tells whether `arg` is one call of `function` from its first character to its last. It follows
// the parentheses until the one opened after the name closes, and that must be the final
// character: `f(a, g(b))` is a whole call of f, while `f(a) + f(b)` is not, as its first
// parenthesis closes before the end.
bool wholeCall(std::string_view arg, std::string_view function) {
  // The parenthesis must follow the name directly, so `uast_paste2(x)` is not taken for a call of
  // `uast_paste`.
  if (function.empty() || !arg.starts_with(function) || arg.substr(function.size(), 1) != "(") return false;
  int depth = 0;
  char quote = 0;
  for (std::size_t i = function.size(); i < arg.size(); ++i) {
    const char ch = arg[i];
    if (quote != 0) {
      // An escaped character is skipped together with its backslash, so `\"` does not end the
      // literal.
      if (ch == '\\') ++i;
      else if (ch == quote) quote = 0;
      continue;
    }
    // Parentheses inside string and character literals don't count: in `f(")")` only the last one
    // closes the call.
    if (ch == '"' || ch == '\'') quote = ch;
    else if (ch == '(') ++depth;
    else if (ch == ')' && --depth == 0) return i + 1 == arg.size();
  }
  // The text ran out before the call closed, so it is not a whole call.
  return false;
}

// Needed by every C form that names a uast_text_ function or UAST_HELD; the functions below call
// it themselves before they return such a form.
void requireCTextHelper(targetGen& g) { g.requireHelper("helper.native.text", std::string(kCText)); }

// Uses the same helper key as nativePaste0, since both ask for the Zig descriptor's one text
// helper.
void requireZigTextHelper(targetGen& g) {
  g.requireHelper("helper.native.paste", std::string(targets::targetDescriptor(LanguageId::Zig).text.helper));
}

// Gives the target's expression that joins `args` into one text, in the form its paste style asks
// for. `texts` and `owned` run parallel to `args` and may be shorter: an argument past their end
// counts as not marked. Only the typedArguments style reads them.
Result<std::string> nativePaste0(targetGen& g, const std::vector<std::string>& args, const std::vector<bool>& texts,
                                 const std::vector<bool>& owned) {
  const targets::TargetDescriptor* target = targets::targetDescriptor(g.target);
  if (target == nullptr) return Errorf("unknown target %q", g.target);
  const targets::NativeTextForms& forms = target->text;
  const std::string joined = Join(args, ", ");
  // Carries its own leading comma, so a form can put it straight after a fixed first argument and
  // still be well formed when there are no arguments.
  const std::string rest = args.empty() ? "" : ", " + joined;
  auto helper = [&] { g.requireHelper("helper.native.paste", std::string(forms.helper)); };
  switch (forms.style) {
    case targets::PasteStyle::form:
      // Leaves the switch for the refusal at the end, as this target has no paste form.
      if (forms.paste.empty()) break;
      if (!forms.helper.empty()) helper();
      return targets::fillForm(forms.paste, {rest, joined});
    case targets::PasteStyle::typedArguments: {
      // One letter for each argument in order: 'o' for a text that hands over its hold, 's' for a
      // borrowed text, 'g' for a number. With the arguments `"n="`, `n` and `f(x)`, where n is a
      // number and f(x) is marked owned, the call ends in `"sgo", "n=", (double)(n), f(x))`.
      std::string kinds;
      std::string values;
      for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The lookup uses the whole argument text, so it finds plain variable names only; the type
        // of a longer expression has to come from `texts`, `owned` or its own shape.
        auto declared = g.cTypes.find(arg);
        // Adoption is settled before the text test because an adopted value is a text whatever
        // `texts` says about it.
        const bool adopted = wholePasteCall(arg) || (i < owned.size() && owned[i]);
        const bool text = adopted || (i < texts.size() && texts[i]) || quotedText(arg) ||
                          (declared != g.cTypes.end() && declared->second == "const char*");
        kinds += adopted ? 'o' : text ? 's' : 'g';
        // Numbers are cast to double so that each value marked 'g' arrives with one C type,
        // whether the expression was an int, a long or a float.
        values += ", " + (text ? arg : "(double)(" + arg + ")");
      }
      requireCTextHelper(g);
      helper();
      return "uast_paste(\"\", \"" + kinds + "\"" + values + ")";
    }
    case targets::PasteStyle::formatString: {
      // Rust's own Display writes a whole f64 without a fraction.
      std::string format;
      // One placeholder for each argument, so two arguments a and b give `format!("{}{}", a, b)`
      // and none gives `format!("")`.
      for (std::size_t i = 0; i < args.size(); ++i) format += "{}";
      return "format!(\"" + format + "\"" + rest + ")";
    }
    case targets::PasteStyle::textOfEach: {
      // Without arguments the loop would leave an empty pair of parentheses, so the empty text is
      // written as a literal.
      if (args.empty()) return std::string("\"\"");
      helper();
      std::string out = "(";
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += " & ";
        out += "uastText(" + args[i] + ")";
      }
      return out + ")";
    }
  }
  // Reached when the style is `form` but the descriptor's paste form is empty. The prefix marks a
  // refusal of the native form, unlike the plain error for an unknown target above.
  return Errorf("DIRECT_NATIVE_UNAVAILABLE: call %q has no native contract for target %q (arguments: %s)", "paste0",
                g.target, joined);
}

// Writes a print of the arguments with a space between them, or gives no value when the target has
// no such form or all arguments are string constants, which need no conversion to text. For the
// textOfEach style, a and b become `stdout.write uastText(a), " ", uastText(b)`.
std::optional<std::string> nativeCatPrint(targetGen& g, const std::vector<std::string>& args) {
  const targets::TargetDescriptor* target = targets::targetDescriptor(g.target);
  if (target == nullptr || args.empty() || std::all_of(args.begin(), args.end(), quotedText)) return std::nullopt;
  const targets::NativeTextForms& forms = target->text;
  if (forms.style == targets::PasteStyle::textOfEach) {
    g.requireHelper("helper.native.paste", std::string(forms.helper));
    std::string out = "stdout.write ";
    for (std::size_t i = 0; i < args.size(); ++i) out += (i > 0 ? ", \" \", " : "") + ("uastText(" + args[i] + ")");
    return out;
  }
  // The other styles have no print form here; the caller gets no value rather than an error.
  if (forms.style != targets::PasteStyle::form || forms.catPrint.empty()) return std::nullopt;
  g.requireHelper("helper.native.paste", std::string(forms.helper));
  return targets::fillForm(forms.catPrint, {", " + Join(args, ", ")});
}

// Tells whether the C expression `text`, written for node `id`, comes with a hold its taker must
// adopt. Besides the helpers in wholePasteCall, that is a call of a function the program itself
// defines and whose C result is a `const char*`, since such functions return their text with one
// hold.
bool cOwnedText(targetGen& g, const uastExecutionGraph& graph, int64_t id, std::string_view text) {
  if (wholePasteCall(text)) return true;
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr || c->Kind != "call") return false;
  Result<std::optional<int64_t>> callee = graph.oneRelationNode(id, "call.calls", false);
  if (!callee.ok() || !callee->has_value()) return false;
  const universalDecodedCommon* named = graph.decoded(**callee);
  if (named == nullptr || named->Kind != "identifier") return false;
  // The text holds the function's name as the target spells it, so the source name is converted
  // before the two are compared.
  const std::string function = g.name(named->Name);
  // All three tests are needed. The call must be the whole expression, because in something like
  // `f(x)[0]` the result of f is only an operand and no hold passes to the taker.
  return g.funcs.contains(function) && wholeCall(text, function) && cValueType(g, graph, id) == "const char*";
}

// Makes sure the expression brings exactly one hold, as cTextDeclaration and cTextReassignment
// expect of their `adopted` argument. Copying a variable s gives `uast_text_hold(s)`, which raises
// its block from 1 hold to 2, so both variables can release it when they go.
std::string cAdoptedText(targetGen& g, const uastExecutionGraph& graph, int64_t id, const std::string& text) {
  // A string constant is not in the block table, so releasing it later does nothing and it needs
  // no hold.
  if (quotedText(text) || cOwnedText(g, graph, id, text)) return text;
  requireCTextHelper(g);
  return "uast_text_hold(" + text + ")";
}

// `adopted` must already carry its hold (see cAdoptedText), because UAST_HELD releases one when
// the variable's scope ends. The marker goes into the innermost scope, which must be the one the
// declaration is written in, so that later assignments find it.
std::string cTextDeclaration(targetGen& g, const std::string& name, std::string_view adopted) {
  requireCTextHelper(g);
  g.declared.back().insert(heldMarker(name));
  return "UAST_HELD const char* " + name + " = " + std::string(adopted) + ";";
}

// Writes an assignment that releases the variable's former text. No value means that `name` is not
// a held text in that scope and the caller has to assign it another way.
std::optional<std::string> cTextReassignment(targetGen& g, std::size_t scope, const std::string& name,
                                             std::string_view adopted) {
  nameSet& names = g.declared[scope];
  if (!names.contains(heldMarker(name))) {
    // A parameter starts out borrowing its caller's text, and only function scope, number 0, holds
    // parameters. The first assignment turns it into a held one; the marker keeps it from being
    // entered in cHeldParameters again. It needs a hold of its own before that assignment runs,
    // since uast_text_set releases the text it replaces.
    if (scope != 0 || !g.cTextParameters.contains(name)) return std::nullopt;
    names.insert(heldMarker(name));
    g.cHeldParameters.push_back(name);
  }
  requireCTextHelper(g);
  // The new text is an argument, so C evaluates it before uast_text_set releases the old one. That
  // lets `s` be rebuilt from its own former value.
  return "uast_text_set(&" + name + ", " + std::string(adopted) + ");";
}

// Compares two texts by their characters and sets the order against 0 with `op`, so any comparison
// operator works. With an owned `f(x)` and a borrowed s, `<` gives `(uast_text_compare(f(x), 1, s,
// 0) < 0)`.
std::string cTextComparison(targetGen& g, std::string_view op, const std::string& a, bool aOwned,
                            const std::string& b, bool bOwned) {
  // With nothing to release, a plain strcmp will do and the program need not carry the text
  // storage.
  if (!aOwned && !bOwned) {
    g.requireHelper("helper.native.c.string", "#include <string.h>\n");
    return "(strcmp(" + a + ", " + b + ") " + std::string(op) + " 0)";
  }
  requireCTextHelper(g);
  g.requireHelper("helper.native.c.text_compare", std::string(kCTextCompare));
  return "(uast_text_compare(" + a + (aOwned ? ", 1, " : ", 0, ") + b + (bOwned ? ", 1) " : ", 0) ") +
         std::string(op) + " 0)";
}

// Wraps an owned text so that it outlives the print reading it, and counts it in `shown`. One
// counter has to serve all arguments of a print and then go to cReleasingPrint; a borrowed text
// passes through uncounted, as its holder releases it.
std::string cShownText(const std::string& text, bool owned, std::size_t& shown) {
  if (!owned && !wholePasteCall(text)) return text;
  ++shown;
  return "uast_text_shown(" + text + ")";
}

// `print` must be an expression without a semicolon, as it becomes the left side of a comma
// operator: one shown text gives `(printf(...), uast_text_unshow(1))`. The comma makes the print
// finish before its texts are released. The count is all that matters, so the order in which C
// evaluates the print's arguments does not.
std::string cReleasingPrint(const std::string& print, std::size_t shown) {
  if (shown == 0) return print;
  return "(" + print + ", uast_text_unshow(" + std::to_string(shown) + "))";
}

// Joins the values into one text and writes it at once, with spaces between them: a and b with a
// line end give `uastWrite(uastPaste(.{a, " ", b, "\n"}))`.
std::optional<std::string> zigTextPrint(targetGen& g, const std::vector<std::string>& arguments, bool lineEnd) {
  std::string values;
  for (std::size_t i = 0; i < arguments.size(); ++i) values += (i > 0 ? ", \" \", " : "") + arguments[i];
  if (lineEnd) values += arguments.empty() ? "\"\\n\"" : ", \"\\n\"";
  // Only a print without arguments and without a line end gets here empty; there is nothing to
  // write, so no value is given.
  if (values.empty()) return std::nullopt;
  requireZigTextHelper(g);
  return "uastWrite(uastPaste(.{" + values + "}))";
}

namespace {

// The cast is needed because std::isalnum is undefined for negative values, which a plain char can
// hold for bytes above 127.
bool identifierByte(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }

// Whether `name` stands in `text` as a whole identifier.
bool readsName(std::string_view text, std::string_view name) {
  // Each occurrence is tried until one has no identifier byte on either side. Looking for `n` in
  // `len + n`, the n of `len` is passed over because an e stands before it, and the last one
  // matches.
  for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if ((at == 0 || !identifierByte(text[at - 1])) && (end == text.size() || !identifierByte(text[end]))) return true;
  }
  return false;
}

// Gives the identifier bytes at the start of `text`, or an empty view when it starts with
// something else; the callers use the empty result to skip a name.
std::string_view identifierAt(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && identifierByte(text[n])) ++n;
  return text.substr(0, n);
}

}  // namespace

// Zig refuses to compile a function with an unused parameter or local, and also refuses a discard
// of a name that is used, so `_ = name;` is added only where no later line mentions the name. It
// works on lines and indentation, without parsing: a block's closing brace must stand at the
// indentation of the line that opened it.
std::string zigDiscardUnused(std::string_view text) {
  std::vector<std::string_view> lines;
  // The bound includes text.size(), so text ending in a newline yields a last empty line and the
  // newline is kept when the lines are joined again.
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
    // One past the last line means that no closing line was found.
    return lines.size();
  };
  // The added lines are kept apart by the line they follow, so line indexes stay valid during the
  // scan.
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
      // Counting starts on the opening parenthesis, so the list's own commas are at depth 1. In
      // `fn run(a: i32, f: *const fn (i32, i32) i32) void {` only the comma after the first i32
      // splits; the one inside the function type is at depth 2.
      for (std::size_t k = open, depth = 0; open != std::string_view::npos && k < rest.size(); ++k) {
        if (rest[k] == '(') ++depth;
        if (rest[k] == ',' && depth == 1) commas.push_back(k);
        if (rest[k] == ')' && --depth == 0) {
          close = k;
          break;
        }
      }
      // The name must fill all the space between `fn ` and the parenthesis, which rules out a
      // match where other text stands between them.
      if (open != std::string_view::npos && close != std::string_view::npos &&
          identifierAt(rest.substr(fn + 3)).size() == open - fn - 3) {
        const std::size_t end = closing(i, pad);
        // The closing parenthesis ends the last parameter as a comma ends the others, so the loop
        // below needs no special case for it.
        commas.push_back(close);
        for (std::size_t k = 0, from = open + 1; k < commas.size(); from = commas[k++] + 1) {
          std::string_view param = rest.substr(from, commas[k] - from);
          while (!param.empty() && param.front() == ' ') param.remove_prefix(1);
          // The name follows the `comptime` keyword, which would otherwise be taken for it.
          if (param.starts_with("comptime ")) param.remove_prefix(9);
          const std::string_view name = identifierAt(param);
          // Searching starts below the signature, as the parameter's own declaration would count
          // as a mention. An empty parameter list gives an empty name and is skipped.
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
      // A declaration that opens a block, such as a labelled block or a struct, ends only at the
      // closing brace. The discard must follow that line, because inside the initializer the name
      // is not yet declared.
      std::size_t end = i;
      if (opens) end = closing(i, pad);
      // Without a closing line there is no known place for the discard, so none is added.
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

// A join is recognised by its semantic marks first, whatever operator the source wrote; a bare `+`
// counts only when the result is typed as a string, so adding numbers is not a join.
bool textConcatenation(const universalDecodedCommon& c) {
  if (c.Operation.SemanticID == "text.concat" || c.Operation.Semantics.Operation == "concat") return true;
  // A + the source's checker typed as a text (Go's a + b of strings).
  return c.Kind == "binary" && c.Operation.Operator == "+" && c.Type.Kind == "string";
}

// Reads a flag of the target's descriptor; an unknown target answers false rather than failing.
bool runtimeJoinsTexts(std::string_view target) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  return descriptor != nullptr && descriptor->text.runtimeJoinsTexts;
}

bool runtimeCombinesElementwise(std::string_view target) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  return descriptor != nullptr && descriptor->text.runtimeCombinesElementwise;
}

}  // namespace qm
