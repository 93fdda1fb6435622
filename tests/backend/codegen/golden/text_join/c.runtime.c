<<prelude>>
static RValue uast_joined_digits(RValue v) {
    /* A vector holding a single number counts as that number; other vectors are returned whole. */
    if (v.t == R_VEC && v.len == 1 && v.v[0].t == R_NUM) v = v.v[0];
    if (v.t != R_NUM) return v;
    const double x = v.n;
    char digits[32];
    /* Written as a negated test so that NaN is returned as well as values too large for long long. */
    if (!(fabs(x) < 9.2e18)) return v;
    const char* t = (snprintf(digits, sizeof digits, "%lld", (long long)x), digits);
    /* digits is a local array that ends with this call, so the text is copied into r_alloc
       storage, with one byte extra for the terminator. */
    char* out = (char*)r_alloc(strlen(t) + 1, 1);
    strcpy(out, t);
    return r_str(out);
}

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>
/* Searches for the shortest digits that give v back. The special values return literals and leave
   out untouched, so only the returned pointer is valid. */
static const char* go_float_text(char* out, double v) {
    if (v != v) return "NaN";
    if (isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    if (v == 0) return signbit(v) ? "-0" : "0";
    const double a = fabs(v);
    char digits[24] = "0";
    int exp = 0;
    /* More digits are added only while no candidate reads back exactly. 7e7 succeeds with one
       digit, 3.5 needs two, and 17 are enough for any double. */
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
            /* m - 1 is 0 when m is 1, and zero can't equal the nonzero a. */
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
    /* Exponents from -4 to 5 are written out in full, the rest as in 7e+07. */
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
        memcpy(w, digits, (size_t)n + 1);
        return out;
    }
    /* Positions past the last digit are filled with zeros: digits 3 with exp 2 gives 300. */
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
/* Reads the output of go_float_text back into bare digits and an exponent, then lays them out
   again. NaN and infinities are returned as literals. */
static const char* uast_float_styled(char* out, double v, int java) {
    if (v != v) return "NaN";
    if (isinf(v)) return java ? (v > 0 ? "Infinity" : "-Infinity") : (v > 0 ? "inf" : "-inf");
    char digits[40] = "0";
    int exp = 0;
    if (v != 0) {
        char text[40];
        /* Passing the absolute value keeps a minus sign out of the digits; the sign is added back
           further down. */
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
        /* The exponent after e, if there is one, is shifted by the digits before the point and the
           leading zeros: 0.05 gives 0 + 1 - 1 - 2 = -2. */
        exp = (e != NULL ? atoi(e + 1) : 0) + whole - 1 - z;
        int m = count - z;
        while (m > 1 && written[z + m - 1] == '0') --m;
        memcpy(digits, written + z, (size_t)m);
        digits[m] = '\0';
    }
    const int n = (int)strlen(digits);
    char* w = out;
    if (signbit(v)) *w++ = '-';
    /* 0.001 has exponent -3 and stays in full, while 0.0001 becomes 1.0E-4. */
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

/* Turns a number, or a vector holding just one, into styled text such as 3.0 or 7.0E7; other
   values pass through. */
static RValue uast_joined_float(RValue v) {
    if (v.t == R_VEC && v.len == 1 && v.v[0].t == R_NUM) v = v.v[0];
    if (v.t != R_NUM) return v;
    const double x = v.n;
    char digits[32];
    /* The buffer lives until this function returns, so the text must be copied out before then. */
    const char* t = uast_float_styled((char[360]){0}, (double)(x), 1);
    char* out = (char*)r_alloc(strlen(t) + 1, 1);
    strcpy(out, t);
    return r_str(out);
}

int main(void) {
    RValue n = r_num((double)7);
    /* Numbers are turned into text before they are joined, so the helpers, not paste0, decide
       between 7 and 7.0. The last argument must match the length of the array. */
    RValue s = r_call("character", "paste0", (RValue[]){r_str("n="), uast_joined_digits(n), r_str(" half="), uast_joined_float(r_call("arithmetic", "__binary_/", (RValue[]){n, r_num((double)2.0)}, 2))}, 4);
    r_call("runtime", "print", (RValue[]){s}, 1);
    r_call("runtime", "print", (RValue[]){r_call("character", "paste0", (RValue[]){s, r_str("!"), s}, 3)}, 1);
    r_call("runtime", "print", (RValue[]){r_call("character", "paste0", (RValue[]){r_str("big="), uast_joined_digits(r_call("arithmetic", "__binary_+", (RValue[]){r_call("arithmetic", "__binary_*", (RValue[]){n, r_num((double)1000000)}, 2), r_num((double)0)}, 2)), r_str(" d="), uast_joined_float(r_call("arithmetic", "__binary_-", (RValue[]){n, r_num((double)4.0)}, 2)), r_str(" e="), uast_joined_float(r_call("arithmetic", "__binary_*", (RValue[]){n, r_num((double)1.0E7)}, 2))}, 6)}, 1);
    return 0;
}
