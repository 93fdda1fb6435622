/*
 * Builds the C source text for sorting, reversing, changing case and pasting vectors, and
 * registers the C helpers that text calls. cVectorOperand turns an expression text into a cVector,
 * the builders turn that into a helper call, and cOwnedVector recognises such a call when it comes
 * back as an operand, so calls can nest. Ownership follows the same path: a helper releases an
 * owned operand after reading it, and cVectorDeclaration gives a block bound to a variable to a
 * cleanup that runs when the variable leaves its scope.
 */
#include "backend/codegen/native/c_vectors.h"

#include <array>

#include "backend/codegen/native/native_fast_paths.h"
#include "backend/codegen/native/native_text.h"
#include "support/format.h"

namespace qm {
namespace {

// A vector block is a text block (native_text.cpp) whose bytes hold the
// elements; its size tells their count. A block of texts holds one hold on
// each of its texts (a string constant holds nothing), given back when the
// block's last hold goes. A helper given an owned block (`owned`) measures
// it itself and releases it once read.
constexpr std::string_view kCVectors =
    "#include <stdio.h>\n"
    "static size_t uast_vec_count(const void* v, size_t element) {\n"
    "    struct uast_text_block* b = uast_text_find((const char*)v);\n"
    "    return b == NULL ? 0 : b->size / element;\n"
    "}\n"
    "static void uast_vec_release(const void* v, int texts) {\n"
    "    struct uast_text_block* b = uast_text_find((const char*)v);\n"
    "    if (b == NULL) return;\n"
    "    if (texts && b->holds == 1) {\n"
    "        const char** items = (const char**)(void*)b->text;\n"
    "        const size_t n = b->size / sizeof *items;\n"
    "        for (size_t i = 0; i < n; ++i) uast_text_release(items[i]);\n"
    "    }\n"
    "    uast_text_release(b->text);\n"
    "}\n"
    "static void uast_numbers_drop(double** slot) { uast_vec_release(*slot, 0); }\n"
    "static void uast_texts_drop(const char*** slot) { uast_vec_release(*slot, 1); }\n"
    "#define UAST_HELD_NUMBERS __attribute__((cleanup(uast_numbers_drop)))\n"
    "#define UAST_HELD_TEXTS __attribute__((cleanup(uast_texts_drop)))\n"
    "static void* uast_vec_copy(const void* v, size_t n, size_t element, int texts, int reversed) {\n"
    "    struct uast_text_block* b = uast_text_new(n * element);\n"
    "    for (size_t i = 0; i < n; ++i) {\n"
    "        memcpy(b->text + (reversed ? n - 1 - i : i) * element, (const char*)v + i * element, element);\n"
    "    }\n"
    "    if (texts) {\n"
    "        const char** items = (const char**)(void*)b->text;\n"
    "        for (size_t i = 0; i < n; ++i) uast_text_hold(items[i]);\n"
    "    }\n"
    "    return b->text;\n"
    "}\n"
    "static double* uast_reversed_numbers(const double* v, size_t n, int owned) {\n"
    "    if (owned) n = uast_vec_count(v, sizeof *v);\n"
    "    double* out = uast_vec_copy(v, n, sizeof *v, 0, 1);\n"
    "    if (owned) uast_vec_release(v, 0);\n"
    "    return out;\n"
    "}\n"
    "static const char** uast_reversed_texts(const char** v, size_t n, int owned) {\n"
    "    if (owned) n = uast_vec_count(v, sizeof *v);\n"
    "    const char** out = uast_vec_copy(v, n, sizeof *v, 1, 1);\n"
    "    if (owned) uast_vec_release(v, 1);\n"
    "    return out;\n"
    "}\n";

// Numbers in increasing order by value (a NaN, which R's sort leaves out,
// stays in at no fixed place).
constexpr std::string_view kCSortNumbers =
    "static int uast_order_numbers(const void* a, const void* b) {\n"
    "    const double x = *(const double*)a;\n"
    "    const double y = *(const double*)b;\n"
    "    return (x > y) - (x < y);\n"
    "}\n"
    "static int uast_order_numbers_down(const void* a, const void* b) { return uast_order_numbers(b, a); }\n"
    "static double* uast_sorted_numbers(const double* v, size_t n, int decreasing, int owned) {\n"
    "    if (owned) n = uast_vec_count(v, sizeof *v);\n"
    "    double* out = uast_vec_copy(v, n, sizeof *v, 0, 0);\n"
    "    if (owned) uast_vec_release(v, 0);\n"
    "    if (n > 1) qsort(out, n, sizeof *out, decreasing ? uast_order_numbers_down : uast_order_numbers);\n"
    "    return out;\n"
    "}\n";

// Texts by their bytes taken as unsigned (strcmp's order), which for UTF-8
// is the order of the code points.
constexpr std::string_view kCSortTexts =
    "static int uast_order_texts(const void* a, const void* b) {\n"
    "    return strcmp(*(const char* const*)a, *(const char* const*)b);\n"
    "}\n"
    "static int uast_order_texts_down(const void* a, const void* b) { return uast_order_texts(b, a); }\n"
    "static const char** uast_sorted_texts(const char** v, size_t n, int decreasing, int owned) {\n"
    "    if (owned) n = uast_vec_count(v, sizeof *v);\n"
    "    const char** out = uast_vec_copy(v, n, sizeof *v, 1, 0);\n"
    "    if (owned) uast_vec_release(v, 1);\n"
    "    if (n > 1) qsort(out, n, sizeof *out, decreasing ? uast_order_texts_down : uast_order_texts);\n"
    "    return out;\n"
    "}\n";

// The letters of ASCII only (the C locale's toupper and tolower).
constexpr std::string_view kCTextCase =
    "#include <ctype.h>\n"
    "static const char* uast_text_case(const char* s, int upper, int owned) {\n"
    "    const size_t n = strlen(s);\n"
    "    struct uast_text_block* b = uast_text_new(n + 1);\n"
    "    for (size_t i = 0; i <= n; ++i) {\n"
    "        const unsigned char c = (unsigned char)s[i];\n"
    "        b->text[i] = (char)(c < 128 ? (upper ? toupper(c) : tolower(c)) : c);\n"
    "    }\n"
    "    if (owned) uast_text_release(s);\n"
    "    return b->text;\n"
    "}\n"
    "static const char** uast_texts_case(const char** v, size_t n, int upper, int owned) {\n"
    "    if (owned) n = uast_vec_count(v, sizeof *v);\n"
    "    struct uast_text_block* b = uast_text_new(n * sizeof *v);\n"
    "    const char** out = (const char**)(void*)b->text;\n"
    "    for (size_t i = 0; i < n; ++i) out[i] = uast_text_case(v[i], upper, 0);\n"
    "    if (owned) uast_vec_release(v, 1);\n"
    "    return out;\n"
    "}\n";

// The values of a paste, one letter each as uast_paste takes them ('s' a
// text, 'o' a text with a hold, 'g' a number) or a vector: 'S' texts and
// 'G' numbers, each given with its count, 'T' and 'H' the same as owned
// blocks, measured here. Element i of the result joins element i of each
// vector (recycled) with the single values.
constexpr std::string_view kCPasteEach =
    "struct uast_paste_part {\n"
    "    char kind;\n"
    "    const char* text;\n"
    "    double number;\n"
    "    const void* items;\n"
    "    size_t count;\n"
    "};\n"
    "static const char* uast_paste_part_text(const struct uast_paste_part* p, size_t i, char number[32]) {\n"
    "    if (p->count == 0) return \"\";\n"
    "    switch (p->kind) {\n"
    "        case 's':\n"
    "        case 'o': return p->text;\n"
    "        case 'g': return uast_number_text(p->number, number);\n"
    "        case 'S':\n"
    "        case 'T': return ((const char* const*)p->items)[i % p->count];\n"
    "        default: return uast_number_text(((const double*)p->items)[i % p->count], number);\n"
    "    }\n"
    "}\n"
    "static const char** uast_paste_each(const char* sep, const char* kinds, ...) {\n"
    "    const size_t k = strlen(kinds);\n"
    "    struct uast_paste_part* parts = calloc(k == 0 ? 1 : k, sizeof *parts);\n"
    "    if (parts == NULL) {\n"
    "        fprintf(stderr, \"text storage exhausted: no room to paste\\n\");\n"
    "        exit(1);\n"
    "    }\n"
    "    size_t n = 0;\n"
    "    va_list ap;\n"
    "    va_start(ap, kinds);\n"
    "    for (size_t j = 0; j < k; ++j) {\n"
    "        struct uast_paste_part* p = &parts[j];\n"
    "        p->kind = kinds[j];\n"
    "        p->count = 1;\n"
    "        switch (p->kind) {\n"
    "            case 's':\n"
    "            case 'o': p->text = va_arg(ap, const char*); break;\n"
    "            case 'g': p->number = va_arg(ap, double); break;\n"
    "            case 'S':\n"
    "            case 'G':\n"
    "                p->items = va_arg(ap, const void*);\n"
    "                p->count = va_arg(ap, size_t);\n"
    "                break;\n"
    "            default:\n"
    "                p->items = va_arg(ap, const void*);\n"
    "                p->count = uast_vec_count(p->items, p->kind == 'T' ? sizeof(const char*) : sizeof(double));\n"
    "                break;\n"
    "        }\n"
    "        if (p->count > n) n = p->count;\n"
    "    }\n"
    "    va_end(ap);\n"
    "    const size_t sep_size = strlen(sep);\n"
    "    struct uast_text_block* b = uast_text_new(n * sizeof(const char*));\n"
    "    const char** out = (const char**)(void*)b->text;\n"
    "    for (size_t i = 0; i < n; ++i) {\n"
    "        size_t total = 0;\n"
    "        for (size_t j = 0; j < k; ++j) {\n"
    "            char number[32];\n"
    "            total += (j > 0 ? sep_size : 0) + strlen(uast_paste_part_text(&parts[j], i, number));\n"
    "        }\n"
    "        struct uast_text_block* t = uast_text_new(total + 1);\n"
    "        size_t used = 0;\n"
    "        for (size_t j = 0; j < k; ++j) {\n"
    "            char number[32];\n"
    "            const char* part = uast_paste_part_text(&parts[j], i, number);\n"
    "            if (j > 0) {\n"
    "                memcpy(t->text + used, sep, sep_size);\n"
    "                used += sep_size;\n"
    "            }\n"
    "            const size_t m = strlen(part);\n"
    "            memcpy(t->text + used, part, m);\n"
    "            used += m;\n"
    "        }\n"
    "        t->text[used] = '\\0';\n"
    "        out[i] = t->text;\n"
    "    }\n"
    "    for (size_t j = 0; j < k; ++j) {\n"
    "        if (parts[j].kind == 'o') uast_text_release(parts[j].text);\n"
    "        if (parts[j].kind == 'T' || parts[j].kind == 'H') uast_vec_release(parts[j].items, parts[j].kind == 'T');\n"
    "    }\n"
    "    free(parts);\n"
    "    return out;\n"
    "}\n"
    "static const char* uast_collapse(const char* sep, const char** v, size_t n, int owned) {\n"
    "    if (owned) n = uast_vec_count(v, sizeof *v);\n"
    "    const size_t sep_size = strlen(sep);\n"
    "    size_t total = 0;\n"
    "    for (size_t i = 0; i < n; ++i) total += (i > 0 ? sep_size : 0) + strlen(v[i]);\n"
    "    struct uast_text_block* b = uast_text_new(total + 1);\n"
    "    size_t used = 0;\n"
    "    for (size_t i = 0; i < n; ++i) {\n"
    "        if (i > 0) {\n"
    "            memcpy(b->text + used, sep, sep_size);\n"
    "            used += sep_size;\n"
    "        }\n"
    "        const size_t m = strlen(v[i]);\n"
    "        memcpy(b->text + used, v[i], m);\n"
    "        used += m;\n"
    "    }\n"
    "    b->text[used] = '\\0';\n"
    "    if (owned) uast_vec_release(v, 1);\n"
    "    return b->text;\n"
    "}\n";

// The helpers whose result is a new vector block that the receiver must release. uast_text_case
// and uast_collapse are absent because they return a single text. A new helper that returns a
// block has to be added here, or its result is not seen as owned.
constexpr std::array<std::string_view, 6> kOwningHelpers = {"uast_sorted_numbers",   "uast_sorted_texts",
                                                          "uast_reversed_numbers", "uast_reversed_texts",
                                                          "uast_texts_case",       "uast_paste_each"};

// The text helper goes first because the vector source uses its block struct and functions, C
// needs them declared before use, and helperTexts keeps the order of first requirement. Repeated
// calls add nothing, as requireHelper ignores a known id.
void requireVectors(targetGen& g) {
  requireCTextHelper(g);
  g.requireHelper("helper.native.c.vectors", std::string(kCVectors));
}

// Picks the text form of a helper over the number form. Any other element spelling, "bool"
// included, counts as numbers.
bool texts(const cVector& v) { return v.element == "const char*"; }

// The arguments naming `v` to a helper: the vector and its count, or a zero
// count and the owned flag for a block the helper measures.
std::string vectorArguments(const cVector& v) {
  // A borrowed xs with count 3 gives "xs, 3, 0". An owned call gives "call, 0, 1": its count is
  // left to the helper because measuring it here would repeat the call in the text and build a
  // second block.
  return v.owned ? v.text + ", 0, 1" : v.text + ", " + v.count + ", 0";
}

}  // namespace

// Judges by the text alone, so an owned block held in a variable is not owned here: the variable's
// cleanup releases it, and a helper that also did so would release it twice.
bool cOwnedVector(std::string_view text) {
  for (std::string_view helper : kOwningHelpers) {
    if (wholeCall(text, helper)) return true;
  }
  return false;
}

// Tries the sources of a count in turn: an owning call, a count known to the generation, then an
// array whose size the C compiler can tell. An empty result means the text cannot be used as a
// vector operand.
std::optional<cVector> cVectorOperand(const targetGen& g, const std::string& text, const std::string& element) {
  if (element != "double" && element != "const char*" && element != "bool") return std::nullopt;
  // Has to come before the count lookups, since an owned operand carries an empty count that must
  // not be pasted into a call. No owning helper makes a block of bool, so that element is refused.
  if (cOwnedVector(text)) return element == "bool" ? std::nullopt : std::optional<cVector>(cVector{text, element, "", true});
  if (std::string count = cVectorCount(g, text); !count.empty()) return cVector{text, element, count, false};
  // Only the opening of the literal is tested and it is not compared with `element`, so the caller
  // has to pass the matching element type for the count below to hold.
  const bool literal =
      text.starts_with("(double[]){") || text.starts_with("(const char*[]){") || text.starts_with("(bool[]){");
  if (literal || g.directVectors.contains(text)) {
    // sizeof gives the whole size only for an array, not for a pointer, which is why this is kept
    // to literals and directVectors. "(double[]){3, 1, 2}" with 8-byte doubles gives 24 / 8 = 3,
    // and the operand of sizeof is not evaluated, so the literal's values are not computed twice.
    return cVector{text, element, "sizeof(" + text + ") / sizeof(" + element + ")", false};
  }
  return std::nullopt;
}

// Declares a variable that takes over an owned block. `text` must yield such a block and `element`
// must be "double" or "const char*", as each spelling other than "double" gets the cleanup that
// also releases the items as texts.
std::string cVectorDeclaration(targetGen& g, const std::string& name, const std::string& text,
                               const std::string& element) {
  requireVectors(g);
  // The length is an expression measured at run time from the block, so it stays right for results
  // whose size is unknown while the C text is written.
  g.cVectorLengths[name] = "uast_vec_count(" + name + ", sizeof(" + element + "))";
  // Only elements other than double are recorded.
  if (element != "double") g.cArrayElements[name] = element;
  g.vectorNames.insert(name);
  // For xs of double this starts "UAST_HELD_NUMBERS double* xs = ". The cleanup attribute, a GCC
  // and Clang extension, passes the variable's address, hence the double pointers in the drop
  // functions.
  return std::string(element == "double" ? "UAST_HELD_NUMBERS " : "UAST_HELD_TEXTS ") + element + "* " + name +
         " = " + text + ";";
}

// The helper sorts a copy, so a borrowed vector keeps its order. For an owned one the copy comes
// before the release: copying takes a hold on each text, and releasing first could drop the last
// hold on texts the result still needs.
std::string cSorted(targetGen& g, const cVector& v, bool decreasing) {
  requireVectors(g);
  const bool t = texts(v);
  // Each element type has its own comparison, and only the one in use is registered. Numbers are
  // compared with two tests rather than a subtraction, as 0.5 - 0.2 cut to an int would be 0 and
  // read as equal. The decreasing order swaps the arguments.
  g.requireHelper(t ? "helper.native.c.sort_texts" : "helper.native.c.sort_numbers",
                  std::string(t ? kCSortTexts : kCSortNumbers));
  // The direction sits between count and owned flag, so vectorArguments does not fit. A borrowed
  // xs of 3 numbers in decreasing order gives "uast_sorted_numbers(xs, 3, 1, 0)"; an owned operand
  // gives 0 for the count and 1 for the last flag.
  return std::string(t ? "uast_sorted_texts(" : "uast_sorted_numbers(") + v.text + ", " +
         (v.owned ? "0, " : v.count + ", ") + (decreasing ? "1, " : "0, ") + (v.owned ? "1)" : "0)");
}

// The copy puts element i at n - 1 - i, so with three elements the first lands at index 2. No
// further source is registered because both reversing helpers are part of the vector source.
std::string cReversed(targetGen& g, const cVector& v) {
  requireVectors(g);
  return std::string(texts(v) ? "uast_reversed_texts(" : "uast_reversed_numbers(") + vectorArguments(v) + ")";
}

// Works on one text, and `owned` says whether the helper releases it after copying. The loop runs
// to i <= n to copy the terminator too. Bytes from 128 up are copied unchanged, which keeps
// multi-byte UTF-8 characters whole.
std::string cTextCase(targetGen& g, const std::string& text, bool owned, bool upper) {
  requireVectors(g);
  // Shares its id with cTextsCase, as one source holds both helpers; two different sources under
  // this id would lose the second.
  g.requireHelper("helper.native.c.text_case", std::string(kCTextCase));
  return "uast_text_case(" + text + (upper ? ", 1, " : ", 0, ") + (owned ? "1)" : "0)");
}

// Expects a vector of texts. The helper passes 0 as the owned flag for each item because the items
// belong to the source block: releasing that block afterwards releases them once, and doing it per
// item as well would release them twice.
std::string cTextsCase(targetGen& g, const cVector& v, bool upper) {
  requireVectors(g);
  g.requireHelper("helper.native.c.text_case", std::string(kCTextCase));
  return "uast_texts_case(" + v.text + ", " + (v.owned ? "0" : v.count) + (upper ? ", 1, " : ", 0, ") +
         (v.owned ? "1)" : "0)");
}

// Joins the parts element by element and, with `collapse`, joins the results into one text. The
// longest part sets the length: with counts 3 and 2 the third element uses 2 % 2 = 0, the first
// item of the shorter vector. An empty vector adds an empty text but keeps its separator. `sep`
// and `collapse` are C expressions, placed in the call as they stand.
std::string cPasteEach(targetGen& g, const std::string& sep, const std::vector<cPastePart>& parts,
                       const std::optional<std::string>& collapse) {
  // The element joins write numbers as the single-value join does.
  (void)nativePaste0(g, {"\"\""});
  requireVectors(g);
  // Each element is built in two passes, one to add up the sizes and one to copy, so its block is
  // allocated once at the right size. Owned parts are released only after the last element, since
  // single values and recycled items are read again for later ones.
  g.requireHelper("helper.native.c.paste_each", std::string(kCPasteEach));
  // One letter per part, in step with the values. The C function reads its variable arguments by
  // these letters alone, so a letter that does not match its value makes it read the wrong type
  // and misplaces the arguments after it.
  std::string kinds;
  std::string values;
  for (const cPastePart& part : parts) {
    if (part.vector) {
      const bool t = texts(*part.vector);
      // An owned vector passes just its pointer, a borrowed one its pointer and count, so the
      // letter also tells the helper how many arguments to read.
      kinds += part.vector->owned ? (t ? 'T' : 'H') : (t ? 'S' : 'G');
      values += ", " + part.vector->text;
      // The cast is needed because a count such as 3 would be passed as an int, while the helper
      // reads a size_t.
      if (!part.vector->owned) values += ", (size_t)(" + part.vector->count + ")";
    } else {
      // `owned` is tested before isText, but the value below is chosen by isText, so an owned part
      // must have both set; otherwise a number would be passed where the letter promises a
      // pointer.
      kinds += part.owned ? 'o' : part.isText ? 's' : 'g';
      // Numbers are cast because an integer expression would not be widened to double in a
      // variable argument list.
      values += ", " + (part.isText ? part.text : "(double)(" + part.text + ")");
    }
  }
  // A text "a" and a borrowed number vector xs of 3, with a blank as separator, give
  // uast_paste_each(" ", "sG", "a", xs, (size_t)(3)).
  const std::string each = "uast_paste_each(" + sep + ", \"" + kinds + "\"" + values + ")";
  if (!collapse) return each;
  // The final 0, 1 makes uast_collapse measure the block from uast_paste_each and release it with
  // its texts. Joining "a1" and "b2" with "," needs 2 + 1 + 2 = 5 bytes and one for the
  // terminator; no elements give an empty text.
  return "uast_collapse(" + *collapse + ", " + each + ", 0, 1)";
}

}  // namespace qm
