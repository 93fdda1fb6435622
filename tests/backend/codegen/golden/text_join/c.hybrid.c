#include <stdio.h>
#include <stdbool.h>
#include <math.h>

#include <stdarg.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#define UAST_TEXT_LIMIT ((size_t)1 << 28)
struct uast_text_block {
    struct uast_text_block* prev;
    struct uast_text_block* next;
    size_t size;
    char text[];
};
static struct uast_text_block* uast_texts = NULL;
static size_t uast_text_bytes = 0;
static void uast_texts_free(void) {
    while (uast_texts != NULL) {
        struct uast_text_block* b = uast_texts;
        uast_texts = b->next;
        free(b);
    }
    uast_text_bytes = 0;
}
static void uast_text_release(const char* text) {
    struct uast_text_block* b = (struct uast_text_block*)(text - offsetof(struct uast_text_block, text));
    if (b->prev != NULL) b->prev->next = b->next; else uast_texts = b->next;
    if (b->next != NULL) b->next->prev = b->prev;
    uast_text_bytes -= b->size;
    free(b);
}
static const char* uast_number_text(double v, char out[32]) {
    if (v != v) return "NaN";
    if (v > 1.7976931348623157e308) return "Inf";
    if (v < -1.7976931348623157e308) return "-Inf";
    snprintf(out, 32, "%.15g", v);
    return out;
}
static const char* uast_paste(const char* sep, const char* kinds, ...) {
    static int registered = 0;
    const size_t sep_size = strlen(sep);
    size_t total = 0;
    va_list ap;
    va_start(ap, kinds);
    va_list again;
    va_copy(again, ap);
    for (size_t i = 0; kinds[i] != '\0'; ++i) {
        char number[32];
        const char* part = kinds[i] == 'g' ? uast_number_text(va_arg(ap, double), number) : va_arg(ap, const char*);
        total += (i > 0 ? sep_size : 0) + strlen(part);
    }
    va_end(ap);
    struct uast_text_block* b = NULL;
    if (total < UAST_TEXT_LIMIT - uast_text_bytes) b = malloc(sizeof *b + total + 1);
    if (b == NULL) {
        fprintf(stderr, "text storage exhausted: %zu bytes live, %zu more asked, limit %zu\n", uast_text_bytes, total,
                (size_t)UAST_TEXT_LIMIT);
        exit(1);
    }
    if (!registered) {
        registered = 1;
        atexit(uast_texts_free);
    }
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
        if (kinds[i] == 'o') uast_text_release(part);
    }
    va_end(again);
    b->text[used] = '\0';
    b->size = total + 1;
    b->prev = NULL;
    b->next = uast_texts;
    if (uast_texts != NULL) uast_texts->prev = b;
    uast_texts = b;
    uast_text_bytes += b->size;
    return b->text;
}

int main(void) {
    double n = 7;
    const char* s = uast_paste("", "sgsg", "n=", (double)(n), " half=", (double)((n / 2.0)));
    printf("%s\n", s);
    printf("%s\n", uast_paste("", "sss", s, "!", s));
    return 0;
}
