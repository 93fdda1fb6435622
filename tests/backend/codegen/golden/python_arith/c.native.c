/*
 * Does arithmetic on doubles and prints whole results as integers and the others as Python writes
 * floats. The float formatter looks for the shortest digits that read back as the same double,
 * then lays them out in fixed or exponent form in the caller's buffer.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>
static const char* py_float_text(char* out, double v) {
    /* Special values return literals and leave out untouched, so callers must use the returned
       pointer. */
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
        /* The digits were read as a whole number, so the exponent drops by the decimals: 1.5e+01
           becomes 15 with e = 0. */
        const int e = atoi(q + 1) - (p - 1);
        const unsigned long long tries[3] = {m, m - 1, m + 1};
        int found = 0;
        for (int k = 0; k < 3 && !found; ++k) {
            if (tries[k] == 0) continue;
            snprintf(buf, sizeof buf, "%llue%d", tries[k], e);
            if (strtod(buf, NULL) == a) {
                int n = snprintf(digits, sizeof digits, "%llu", tries[k]);
                /* The power of ten of the first digit, taken before trailing zeros are cut because
                   n shrinks there. */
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
    /* From 1e16 upwards the exponent form is used, so 3e16 prints as 3e+16. */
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
    /* Pads with zeros up to the units place: digits 3 with exp 2 gives 300, and .0 follows. */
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

int main(void) {
    double x = 2.0;
    double y = ((x * 3.0) + 0.0);
    printf("%lld\n", (long long)(y));
    double d = 3.0;
    /* Each compound literal is its own buffer and lives until main ends. */
    printf("%s\n", py_float_text((char[40]){0}, (double)(d)));
    printf("%s\n", py_float_text((char[40]){0}, (double)((x / 2.0))));
    printf("%s\n", py_float_text((char[40]){0}, (double)((x / 3.0))));
    printf("%s\n", py_float_text((char[40]){0}, (double)((d * 1e16))));
    printf("%s\n", py_float_text((char[40]){0}, (double)((1e-7 / 2.0))));
    /* -3 times 0 is negative zero, so this prints -0.0. */
    printf("%s\n", py_float_text((char[40]){0}, (double)(((-d) * 0.0))));
    double big = (1e308 * 10.0);
    printf("%s\n", py_float_text((char[40]){0}, (double)(big)));
    printf("%s\n", py_float_text((char[40]){0}, (double)((big - big))));
    printf("%s\n", py_float_text((char[40]){0}, (double)((d / 8.0))));
    printf("%lld\n", (long long)(((y * 1000000.0) + 0.0)));
    return 0;
}
