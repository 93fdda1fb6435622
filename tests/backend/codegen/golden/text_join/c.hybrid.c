/*
 * Joins strings and numbers into heap texts and prints them. uast_paste builds each text in a
 * block from uast_text_new, which enters it in a hash table keyed by the text's address. Each
 * block counts its holds and is freed when the last one is released; pointers not in the table,
 * such as literals, pass through hold and release untouched. Variables marked UAST_HELD release at
 * scope end, while unnamed texts are parked by uast_text_shown until uast_text_unshow. Doubles
 * become text through go_float_text and uast_float_styled.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>
/* Finds the shortest decimal that reads back as v by trying 1 to 17 digits. NaN, infinities and
   zeros come back as literals with out left unwritten, so callers must use the returned pointer,
   not out. */
static const char* go_float_text(char* out, double v) {
    if (v != v) return "NaN";
    if (isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    if (v == 0) return signbit(v) ? "-0" : "0";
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
        /* Rescales the exponent so that m * 10^e is the printed value: 3.5 at p = 2 prints
           3.5e+00, giving m = 35 and e = -1. */
        const int e = atoi(q + 1) - (p - 1);
        /* The neighbours of m are tried as well, and the first candidate that strtod turns back
           into exactly a wins. */
        const unsigned long long tries[3] = {m, m - 1, m + 1};
        int found = 0;
        for (int k = 0; k < 3 && !found; ++k) {
            if (tries[k] == 0) continue;
            snprintf(buf, sizeof buf, "%llue%d", tries[k], e);
            if (strtod(buf, NULL) == a) {
                int n = snprintf(digits, sizeof digits, "%llu", tries[k]);
                /* exp is the power of ten of the first digit: 35 with e = -1 gives -1 + 2 - 1 = 0. */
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
    if (exp < -4 || exp >= 6) {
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
        /* Copies n + 1 bytes, so the terminator comes along. */
        memcpy(w, digits, (size_t)n + 1);
        return out;
    }
    for (int i = 0; i <= exp; ++i) *w++ = i < n ? digits[i] : '0';
    if (n > exp + 1) {
        *w++ = '.';
        memcpy(w, digits + exp + 1, (size_t)(n - exp - 1));
        w += n - exp - 1;
    }
    *w = '\0';
    return out;
}

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>
/* Rearranges the digits from go_float_text. With java set, exponents below -3 or from 7 up use the
   E form and whole numbers end in .0. Without it everything is written in full, so 1e308 takes 309
   digits and out must be large enough for that. */
static const char* uast_float_styled(char* out, double v, int java) {
    if (v != v) return "NaN";
    if (isinf(v)) return java ? (v > 0 ? "Infinity" : "-Infinity") : (v > 0 ? "inf" : "-inf");
    char digits[40] = "0";
    int exp = 0;
    if (v != 0) {
        char text[40];
        const char* t = go_float_text(text, fabs(v));
        const char* e = strchr(t, 'e');
        const size_t len = e != NULL ? (size_t)(e - t) : strlen(t);
        char written[40];
        int count = 0, whole = -1;
        for (size_t i = 0; i < len && count < 39; ++i) {
            if (t[i] == '.') whole = count; else written[count++] = t[i];
        }
        if (whole < 0) whole = count;
        int z = 0;
        while (z < count - 1 && written[z] == '0') ++z;
        /* Moves the exponent to the first nonzero digit. For 0.05 the digits are 005 with whole =
           1 and z = 2, giving -2; for 7e+07 it is 7 + 1 - 1 - 0 = 7. */
        exp = (e != NULL ? atoi(e + 1) : 0) + whole - 1 - z;
        int m = count - z;
        while (m > 1 && written[z + m - 1] == '0') --m;
        memcpy(digits, written + z, (size_t)m);
        digits[m] = '\0';
    }
    const int n = (int)strlen(digits);
    char* w = out;
    /* signbit also catches negative zero, which v < 0 would miss. */
    if (signbit(v)) *w++ = '-';
    if (java && (exp < -3 || exp >= 7)) {
        *w++ = digits[0];
        *w++ = '.';
        if (n > 1) {
            memcpy(w, digits + 1, (size_t)(n - 1));
            w += n - 1;
        } else {
            *w++ = '0';
        }
        sprintf(w, "E%d", exp);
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
    if (n > exp + 1) {
        *w++ = '.';
        memcpy(w, digits + exp + 1, (size_t)(n - exp - 1));
        w += n - exp - 1;
    } else if (java) {
        *w++ = '.';
        *w++ = '0';
    }
    *w = '\0';
    return out;
}

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#define UAST_TEXT_LIMIT ((size_t)1 << 28)
/* The header sits right before the text, so one malloc and one free cover both. size counts the
   text bytes only, including the terminator. */
struct uast_text_block {
    size_t holds;
    size_t size;
    char text[];
};
static struct uast_text_block** uast_text_slots = NULL;
static size_t uast_text_capacity = 0;
static size_t uast_text_count = 0;
static size_t uast_text_bytes = 0;
/* Picks the first slot to probe. The low address bits hardly vary between aligned blocks and are
   dropped; the mask works only because the capacity is a power of two. */
static size_t uast_text_home(const char* text) {
    size_t h = (size_t)((uintptr_t)text >> 4);
    h ^= h >> 16;
    h *= 0x45D9F3Bu;
    h ^= h >> 16;
    return h & (uast_text_capacity - 1);
}
static struct uast_text_block* uast_text_find(const char* text) {
    /* The count test also covers the time before the first block, when there are no slots to read. */
    if (uast_text_count == 0 || text == NULL) return NULL;
    for (size_t i = uast_text_home(text);; i = (i + 1) & (uast_text_capacity - 1)) {
        /* An empty slot ends the search. The table is kept at most half full, so there is one to
           be found. */
        if (uast_text_slots[i] == NULL) return NULL;
        if (uast_text_slots[i]->text == text) return uast_text_slots[i];
    }
}
static void uast_text_place(struct uast_text_block* b) {
    size_t i = uast_text_home(b->text);
    while (uast_text_slots[i] != NULL) i = (i + 1) & (uast_text_capacity - 1);
    uast_text_slots[i] = b;
}
static const char** uast_text_shown_stack = NULL;
static size_t uast_text_shown_count = 0;
static size_t uast_text_shown_capacity = 0;
/* Runs at exit and frees each remaining block whatever its hold count. The counters are reset too,
   so a later lookup finds nothing. */
static void uast_texts_free(void) {
    for (size_t i = 0; i < uast_text_capacity; ++i) free(uast_text_slots[i]);
    free(uast_text_slots);
    uast_text_slots = NULL;
    uast_text_capacity = uast_text_count = uast_text_bytes = 0;
    free(uast_text_shown_stack);
    uast_text_shown_stack = NULL;
    uast_text_shown_count = uast_text_shown_capacity = 0;
}
/* Returns a block with one hold, which belongs to the caller, and with its text still unfilled. It
   doesn't return on failure: going over the limit or running out of memory ends the program. */
static struct uast_text_block* uast_text_new(size_t size) {
    static int registered = 0;
    struct uast_text_block* b = NULL;
    /* The live bytes stay below the limit, so this subtraction can't wrap. */
    if (size < UAST_TEXT_LIMIT - uast_text_bytes) b = malloc(sizeof *b + size);
    if (b != NULL && 2 * (uast_text_count + 1) > uast_text_capacity) {
        const size_t old = uast_text_capacity;
        const size_t grown = old == 0 ? 64 : 2 * old;
        struct uast_text_block** slots = calloc(grown, sizeof *slots);
        if (slots == NULL) {
            free(b);
            b = NULL;
        } else {
            struct uast_text_block** before = uast_text_slots;
            uast_text_slots = slots;
            uast_text_capacity = grown;
            /* A block's home depends on the capacity, so each one is placed anew after the
               capacity has been raised. The 33rd block takes the table from 64 to 128 slots. */
            for (size_t i = 0; i < old; ++i) {
                if (before[i] != NULL) uast_text_place(before[i]);
            }
            free(before);
        }
    }
    if (b == NULL) {
        fprintf(stderr, "text storage exhausted: %zu bytes live, %zu more asked, limit %zu\n", uast_text_bytes, size,
                (size_t)UAST_TEXT_LIMIT);
        exit(1);
    }
    if (!registered) {
        registered = 1;
        atexit(uast_texts_free);
    }
    b->holds = 1;
    b->size = size;
    uast_text_place(b);
    ++uast_text_count;
    uast_text_bytes += size;
    return b;
}
static const char* uast_text_hold(const char* text) {
    struct uast_text_block* b = uast_text_find(text);
    if (b != NULL) ++b->holds;
    return text;
}
static void uast_text_release(const char* text) {
    struct uast_text_block* b = uast_text_find(text);
    if (b == NULL) return;
    if (b->holds > 1) {
        --b->holds;
        return;
    }
    const size_t mask = uast_text_capacity - 1;
    size_t i = uast_text_home(text);
    while (uast_text_slots[i] != b) i = (i + 1) & mask;
    /* Closes the gap instead of leaving it, since an empty slot in the middle of a run would hide
       the entries behind it from uast_text_find. */
    for (size_t j = (i + 1) & mask; uast_text_slots[j] != NULL; j = (j + 1) & mask) {
        const size_t home = uast_text_home(uast_text_slots[j]->text);
        /* An entry may move back only if its home isn't past the gap. With the gap at 5, an entry
           at 6 whose home is 5 moves (1 >= 1), but one whose home is 6 stays (0 >= 1 fails). The
           mask keeps the distances right across the table's end. */
        if (((j - home) & mask) >= ((j - i) & mask)) {
            uast_text_slots[i] = uast_text_slots[j];
            i = j;
        }
    }
    uast_text_slots[i] = NULL;
    --uast_text_count;
    uast_text_bytes -= b->size;
    free(b);
}
/* Takes over the caller's hold on text without adding one, and releases the old text only after
   the slot has been changed. */
static void uast_text_set(const char** slot, const char* text) {
    const char* before = *slot;
    *slot = text;
    uast_text_release(before);
}
/* Parks a text on a stack and returns it, so it can be built inside a printf call and released by
   uast_text_unshow once printed. */
static const char* uast_text_shown(const char* text) {
    if (uast_text_shown_count == uast_text_shown_capacity) {
        const size_t grown = uast_text_shown_capacity == 0 ? 16 : 2 * uast_text_shown_capacity;
        const char** stack = realloc(uast_text_shown_stack, grown * sizeof *stack);
        if (stack == NULL) {
            fprintf(stderr, "text storage exhausted: no room to print\n");
            exit(1);
        }
        uast_text_shown_stack = stack;
        uast_text_shown_capacity = grown;
    }
    uast_text_shown_stack[uast_text_shown_count++] = text;
    return text;
}
static int uast_text_unshow(size_t n) {
    for (; n > 0 && uast_text_shown_count > 0; --n) uast_text_release(uast_text_shown_stack[--uast_text_shown_count]);
    return 0;
}
static void uast_text_drop(const char** slot) { uast_text_release(*slot); }
static const char** uast_text_hold_at(const char** slot) {
    uast_text_hold(*slot);
    return slot;
}
static void uast_text_drop_at(const char*** slot) { uast_text_release(**slot); }
/* The compiler passes the handler the address of the variable, which is why each handler takes one
   pointer level more than the variable has. */
#define UAST_HELD __attribute__((cleanup(uast_text_drop)))
#define UAST_HELD_AT __attribute__((cleanup(uast_text_drop_at)))

#include <stdarg.h>
static const char* uast_number_text(double v, char out[32]) {
    if (v != v) return "NaN";
    if (v > 1.7976931348623157e308) return "Inf";
    if (v < -1.7976931348623157e308) return "-Inf";
    snprintf(out, 32, "%.15g", v);
    return out;
}
/* Joins the arguments described by kinds, one letter each: g is a double, anything else a string,
   and o a string whose hold is given up here. The first pass measures, the second copies. The
   caller owns the result. */
static const char* uast_paste(const char* sep, const char* kinds, ...) {
    const size_t sep_size = strlen(sep);
    size_t total = 0;
    va_list ap;
    va_start(ap, kinds);
    va_list again;
    /* A va_list can be walked only once, so the second pass needs its own copy. */
    va_copy(again, ap);
    for (size_t i = 0; kinds[i] != '\0'; ++i) {
        char number[32];
        const char* part = kinds[i] == 'g' ? uast_number_text(va_arg(ap, double), number) : va_arg(ap, const char*);
        total += (i > 0 ? sep_size : 0) + strlen(part);
    }
    va_end(ap);
    struct uast_text_block* b = uast_text_new(total + 1);
    size_t used = 0;
    for (size_t i = 0; kinds[i] != '\0'; ++i) {
        char number[32];
        const char* part = kinds[i] == 'g' ? uast_number_text(va_arg(again, double), number) : va_arg(again, const char*);
        if (i > 0) {
            memcpy(b->text + used, sep, sep_size);
            used += sep_size;
        }
        const size_t n = strlen(part);
        memcpy(b->text + used, part, n);
        used += n;
        /* Released only after the copy, because this may free the bytes. */
        if (kinds[i] == 'o') uast_text_release(part);
    }
    va_end(again);
    b->text[used] = '\0';
    return b->text;
}

int main(void) {
    double n = 7.0;
    /* The integer is cast back to double because g reads a double from the argument list. The
       parts have 2 + 1 + 6 + 3 characters, so the block holds 13 bytes with the terminator. */
    UAST_HELD const char* s = uast_paste("", "sgss", "n=", (double)((long long)(n)), " half=", uast_float_styled((char[360]){0}, (double)((n / 2.0)), 1));
    printf("%s\n", s);
    (printf("%s\n", uast_text_shown(uast_paste("", "sss", s, "!", s))), uast_text_unshow(1));
    (printf("%s\n", uast_text_shown(uast_paste("", "sgssss", "big=", (double)((long long)(((n * 1000000.0) + 0.0))), " d=", uast_float_styled((char[360]){0}, (double)((n - 4.0)), 1), " e=", uast_float_styled((char[360]){0}, (double)((n * 1.0E7)), 1)))), uast_text_unshow(1));
    return 0;
}
