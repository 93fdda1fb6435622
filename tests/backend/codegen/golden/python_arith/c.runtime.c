<<prelude>>
static RValue uast_joined_digits(RValue v) {
    /* A one-element numeric vector is treated as its number; other non-numbers are returned
       unchanged below. */
    if (v.t == R_VEC && v.len == 1 && v.v[0].t == R_NUM) v = v.v[0];
    if (v.t != R_NUM) return v;
    const double x = v.n;
    char digits[32];
    /* The negated test also catches NaN. Converting a value outside the range of long long is
       undefined, and 9.2e18 lies just below that limit. */
    if (!(fabs(x) < 9.2e18)) return v;
    /* The cast drops any fraction, so 6.0 becomes 6. */
    const char* t = (snprintf(digits, sizeof digits, "%lld", (long long)x), digits);
    /* digits is gone once the function returns, so the text is moved to allocated memory, with one
       extra byte for the terminator. */
    char* out = (char*)r_alloc(strlen(t) + 1, 1);
    strcpy(out, t);
    return r_str(out);
}

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>
static const char* py_float_text(char* out, double v) {
    if (v != v) return "nan";
    if (isinf(v)) return v > 0 ? "inf" : "-inf";
    /* Zero is handled here because the digit search skips zero candidates; signbit is needed since
       -0.0 == 0 holds. */
    if (v == 0) return signbit(v) ? "-0.0" : "0.0";
    const double a = fabs(v);
    char digits[24] = "0";
    int exp = 0;
    /* Starting from one digit makes the first match the shortest, and 17 digits are enough to
       identify any double. */
    for (int p = 1; p <= 17; ++p) {
        char buf[48];
        snprintf(buf, sizeof buf, "%.*e", p - 1, a);
        unsigned long long m = 0;
        const char* q = buf;
        for (; *q != 'e'; ++q) {
            if (*q != '.') m = m * 10 + (unsigned long long)(*q - '0');
        }
        const int e = atoi(q + 1) - (p - 1);
        /* The rounded value is tried first, then its neighbours, since just above or below may
           read back correctly when it does not. */
        const unsigned long long tries[3] = {m, m - 1, m + 1};
        int found = 0;
        for (int k = 0; k < 3 && !found; ++k) {
            /* m - 1 is 0 when m is 1, and zero can't match a positive a. */
            if (tries[k] == 0) continue;
            snprintf(buf, sizeof buf, "%llue%d", tries[k], e);
            /* Only an exact match after reading the text back is accepted. */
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
        /* The exponent has at least two digits, so 5e-8 prints as 5e-08. */
        sprintf(w, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
        return out;
    }
    if (exp < 0) {
        *w++ = '0';
        *w++ = '.';
        /* The first digit sits -exp places after the point, so exp = -3 needs two zeros: 0.00 and
           then the digits. */
        for (int i = 0; i < -exp - 1; ++i) *w++ = '0';
        /* Copies n + 1 bytes to bring the terminator along, which allows the early return. */
        memcpy(w, digits, (size_t)n + 1);
        return out;
    }
    for (int i = 0; i <= exp; ++i) *w++ = i < n ? digits[i] : '0';
    *w++ = '.';
    /* Digits beyond the units place become the fraction; otherwise a single 0 keeps the text
       recognisable as a float. */
    if (n > exp + 1) {
        memcpy(w, digits + exp + 1, (size_t)(n - exp - 1));
        w += n - exp - 1;
    } else {
        *w++ = '0';
    }
    *w = '\0';
    return out;
}

static RValue py_float_printed(RValue v) {
    /* Unwraps a one-element numeric vector, so it prints like a plain number. */
    if (v.t == R_VEC && v.len == 1 && v.v[0].t == R_NUM) v = v.v[0];
    if (v.t != R_NUM) return v;
    /* The buffer comes from r_alloc so the text outlives this call. Forty bytes cover the longest
       form, a sign, 17 digits, a point and a three-digit exponent. */
    return r_str(py_float_text((char*)r_alloc(40, 1), v.n));
}

int main(void) {
    RValue x = r_num((double)2);
    RValue y = r_call("arithmetic", "__binary_+", (RValue[]){r_call("arithmetic", "__binary_*", (RValue[]){x, r_num((double)3)}, 2), r_num((double)0)}, 2);
    r_call("runtime", "print", (RValue[]){uast_joined_digits(y)}, 1);
    RValue d = r_num((double)3.0);
    r_call("runtime", "print", (RValue[]){py_float_printed(d)}, 1);
    r_call("runtime", "print", (RValue[]){py_float_printed(r_call("arithmetic", "__binary_/", (RValue[]){x, r_num((double)2)}, 2))}, 1);
    r_call("runtime", "print", (RValue[]){py_float_printed(r_call("arithmetic", "__binary_/", (RValue[]){x, r_num((double)3)}, 2))}, 1);
    r_call("runtime", "print", (RValue[]){py_float_printed(r_call("arithmetic", "__binary_*", (RValue[]){d, r_num((double)1e16)}, 2))}, 1);
    r_call("runtime", "print", (RValue[]){py_float_printed(r_call("arithmetic", "__binary_/", (RValue[]){r_num((double)1e-7), r_num((double)2)}, 2))}, 1);
    /* Negation is written as multiplication by -1; the zero's sign then decides between 0.0 and
       -0.0. */
    r_call("runtime", "print", (RValue[]){py_float_printed(r_call("arithmetic", "__binary_*", (RValue[]){r_call("arithmetic", "__binary_*", (RValue[]){r_num((double)-1), d}, 2), r_num((double)0.0)}, 2))}, 1);
    /* 1e309 is beyond the largest double, so double arithmetic gives infinity, and subtracting it
       from itself gives NaN. */
    RValue big = r_call("arithmetic", "__binary_*", (RValue[]){r_num((double)1e308), r_num((double)10)}, 2);
    r_call("runtime", "print", (RValue[]){py_float_printed(big)}, 1);
    r_call("runtime", "print", (RValue[]){py_float_printed(r_call("arithmetic", "__binary_-", (RValue[]){big, big}, 2))}, 1);
    r_call("runtime", "print", (RValue[]){py_float_printed(r_call("arithmetic", "__binary_/", (RValue[]){d, r_num((double)8)}, 2))}, 1);
    /* Goes through the integer formatter, so 6000000 is written without a decimal point or
       exponent. */
    r_call("runtime", "print", (RValue[]){uast_joined_digits(r_call("arithmetic", "__binary_+", (RValue[]){r_call("arithmetic", "__binary_*", (RValue[]){y, r_num((double)1000000)}, 2), r_num((double)0)}, 2))}, 1);
    return 0;
}
