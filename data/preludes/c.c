/*
 * Runs programs written in terms of R-like values in C: a tagged value holds null, a number, a
 * truth value, text, a vector or an integer of fixed width. Calls come in through r_call, which
 * picks the operation by function name and falls back on the kernel for some names, and through
 * r_exact, which does the fixed-width integer arithmetic. Both hand the work to helpers that build
 * new values, mostly from r_null and r_alloc. Copying a value copies its pointers, so vectors and
 * texts can be shared and a buffer must not be freed or changed while another value may hold it.
 * Output goes through r_write or r_print_vector, and r_print_digits selects the number layout.
 * Failures print to stderr and exit with status 1, so callers do not check for errors.
 */
#include <inttypes.h>
#include <stdint.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

// The tag says which fields of RValue count: n for R_NUM and R_BOOL, s for R_STR, v and len for
// R_VEC, and raw, bits and sign for R_INT. R_NULL uses none.
typedef enum { R_NULL, R_NUM, R_BOOL, R_STR, R_VEC, R_INT } RType;

typedef struct RValue {
    RType t;
    // R_BOOL keeps its truth here as 1 or 0, so sums and comparisons read it like a number.
    double n;
    const char* s;
    struct RValue* v;
    size_t len;
    // The two's complement pattern of an R_INT. Bits above the width are zero, because r_exact_int
    // masks them; the decimal text and the equality test read raw directly and depend on that.
    uint64_t raw;
    int bits;
    int sign;
} RValue;

// Clearing the whole struct leaves the fields a kind does not use at zero. Code that reads n
// without looking at the tag, such as r_truth, relies on this.
static RValue r_null(void) { RValue r; memset(&r, 0, sizeof r); r.t = R_NULL; return r; }
static RValue r_num(double x) { RValue r = r_null(); r.t = R_NUM; r.n = x; return r; }
static RValue r_bool(int b) { RValue r = r_null(); r.t = R_BOOL; r.n = b ? 1 : 0; return r; }
static RValue r_str(const char* s) { RValue r = r_null(); r.t = R_STR; r.s = s; return r; }

// The Windows C library turns a line feed on a text-mode stdout into carriage return plus line
// feed. Binary mode keeps the written bytes the same as on other platforms, provided it is set
// before the first output.
static void r_output_init(void) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

// Returns NULL for a count of zero and otherwise memory or no return at all, so callers skip the
// null check. The size must not be zero, since the overflow test divides by it.
static void* r_alloc(size_t count, size_t size) {
    void* p;
    if (count == 0) return NULL;
    // Compares by division because count * size could itself wrap round and pass as a small
    // request.
    if (count > (size_t)-1 / size) { fprintf(stderr, "allocation failed\n"); exit(1); }
    p = malloc(count * size);
    if (!p) { fprintf(stderr, "allocation failed\n"); exit(1); }
    return p;
}

// Copies the elements one level deep: a nested vector or a text is still shared with the source.
// Callers use this to get an array they may overwrite. With a count of zero v is NULL and items
// may be NULL too, so memcpy is skipped.
static RValue r_vec(RValue* items, size_t count) {
    RValue r = r_null();
    RValue* copy = (RValue*)r_alloc(count, sizeof(RValue));
    if (count) memcpy(copy, items, count * sizeof(RValue));
    r.t = R_VEC; r.v = copy; r.len = count;
    return r;
}

// Text and vectors leave n at zero and therefore count as false.
static int r_truth(RValue x) { return x.t != R_NULL && x.n != 0; }

// Gives NaN for text, null and vectors. r_number_of is the variant that parses text.
static double r_number(RValue x) {
    if (x.t == R_NUM || x.t == R_BOOL) return x.n;
    if (x.t == R_INT) {
        // Shifting a 64-bit value by 64 is undefined in C, so the full width gets its mask
        // separately.
        uint64_t mask = x.bits >= 64 ? ~(uint64_t)0 : (((uint64_t)1 << x.bits) - 1);
        // Negation is done on the unsigned pattern and then cut to the width. For 8 signed bits
        // and raw 255, ~raw + 1 masked is 1, which gives -1.
        if (x.sign && x.bits > 0 && ((x.raw >> (x.bits - 1)) & 1)) return -(double)((~x.raw + 1) & mask);
        return (double)x.raw;
    }
    return NAN;
}

static uint64_t r_exact_mask(int bits) { return bits >= 64 ? ~(uint64_t)0 : (((uint64_t)1 << bits) - 1); }

static int r_exact_negative(RValue x) { return x.sign && x.bits > 0 && ((x.raw >> (x.bits - 1)) & 1); }

// The magnitude is taken as unsigned, so the smallest value works as well: 8-bit raw 128 gives
// magnitude 128 and the text "-128". The longest result has 20 characters, which fits the 32-byte
// buffers of the callers.
static void r_exact_text(RValue x, char* out, size_t size) {
    if (r_exact_negative(x)) {
        uint64_t magnitude = (~x.raw + 1) & r_exact_mask(x.bits);
        snprintf(out, size, "-%" PRIu64, magnitude);
    } else {
        snprintf(out, size, "%" PRIu64, x.raw);
    }
}

// Builds R's c(): vectors are opened one level, nulls vanish, and the elements are then brought to
// a common kind. c(1, TRUE, "a") becomes the texts "1", "TRUE" and "a", while c(1, TRUE) becomes 1
// and 1.
static RValue r_combine(RValue* a, size_t z) {
    size_t count = 0, i, j, k = 0;
    int text = 0, numbers = 0;
    RValue* items;
    RValue r;
    // This count must follow the same rules as the filling loop below, because it fixes the size
    // of the array that loop writes.
    for (i = 0; i < z; i++) count += a[i].t == R_VEC ? a[i].len : a[i].t == R_NULL ? 0 : 1;
    items = (RValue*)r_alloc(count, sizeof(RValue));
    for (i = 0; i < z; i++) {
        if (a[i].t == R_VEC) {
            for (j = 0; j < a[i].len; j++) items[k++] = a[i].v[j];
        } else if (a[i].t != R_NULL) {
            items[k++] = a[i];
        }
    }
    // The kinds are collected over the flattened elements before any is changed, since one text at
    // the end also decides how the first element is converted.
    for (i = 0; i < count; i++) {
        if (items[i].t == R_STR) text = 1;
        if (items[i].t == R_NUM || items[i].t == R_INT) numbers = 1;
    }
    for (i = 0; i < count; i++) {
        // Text wins over numbers, and numbers over truth values. Nested vectors and null elements
        // stay as they are.
        if (text && items[i].t != R_STR && items[i].t != R_VEC && items[i].t != R_NULL) {
            char* s = (char*)r_alloc(32, 1);
            if (items[i].t == R_NUM) snprintf(s, 32, "%.15g", items[i].n);
            else if (items[i].t == R_BOOL) snprintf(s, 32, "%s", items[i].n != 0 ? "TRUE" : "FALSE");
            else r_exact_text(items[i], s, 32);
            items[i] = r_str(s);
        } else if (!text && numbers && items[i].t == R_BOOL) {
            items[i] = r_num(items[i].n);
        }
    }
    r = r_null();
    r.t = R_VEC; r.v = items; r.len = count;
    return r;
}

/* 7 when the program is an R program: print and cat write a number as R
   does, with at most seven significant digits (the fewest that show it to
   seven), in fixed notation unless the scientific one is narrower; 0 for
   the other programs, whose numbers print with fifteen, as the other
   runtimes print them. */
static int r_print_digits = 0;

// Returns either out or a constant text, so the caller must use the returned pointer and not read
// out.
static const char* r_digits_text(double x, char* out, size_t size) {
    char sci[32];
    int nsig = 7, e = 0, rgt;
    const char* p;
    if (x != x) return "NaN";
    if (x > 1.7976931348623157e308 || x < -1.7976931348623157e308) return x > 0 ? "Inf" : "-Inf";
    if (x == 0) return "0";
    // The layout is fixed: the first digit at index 0, the point at 1, six decimals at 2 to 7, the
    // exponent's sign at 9 and its digits from 10. sci[nsig] is thus the last digit kept while
    // nsig is above 1, and trailing zeros are dropped by lowering nsig.
    snprintf(sci, sizeof sci, "%.6e", x < 0 ? -x : x);
    while (nsig > 1 && sci[nsig] == '0') --nsig;
    for (p = sci + 10; *p; ++p) e = e * 10 + (*p - '0');
    if (sci[9] == '-') e = -e;
    // Decimals needed to show nsig digits in fixed notation. For 0.00012, nsig is 2 and e is -4,
    // so rgt is 5.
    rgt = nsig - e - 1 > 0 ? nsig - e - 1 : 0;
    // Compares the fixed width with the scientific one, leaving out the minus sign, which adds one
    // to both. 100000 needs 6 columns fixed but 5 as "1e+05", so it goes scientific; 123456 needs
    // 6 against 11 and stays fixed. A tie stays fixed.
    if ((e >= 0 ? e + 1 : 1) + (rgt > 0 ? rgt + 1 : 0) <= (nsig > 1 ? nsig + 1 : 1) + (e >= 100 || e <= -100 ? 5 : 4)) {
        snprintf(out, size, "%.*f", rgt, x);
    } else {
        snprintf(out, size, "%.*e", nsig - 1, x);
    }
    return out;
}

// Writes no line end. Vectors are written recursively in brackets, so nested ones show nested
// brackets.
static void r_write(FILE* f, RValue x) {
    size_t i;
    char text[32];
    switch (x.t) {
    case R_NULL: fputs("NULL", f); break;
    case R_NUM:
        if (r_print_digits == 7) fputs(r_digits_text(x.n, text, sizeof text), f);
        else fprintf(f, "%.15g", x.n);
        break;
    case R_BOOL: fputs(x.n != 0 ? "TRUE" : "FALSE", f); break;
    case R_STR: fputs(x.s ? x.s : "", f); break;
    case R_INT: r_exact_text(x, text, sizeof text); fputs(text, f); break;
    case R_VEC:
        fputc('[', f);
        for (i = 0; i < x.len; i++) {
            if (i) fputs(", ", f);
            r_write(f, x.v[i]);
        }
        fputc(']', f);
        break;
    }
}

static void r_print(RValue x) { r_write(stdout, x); fputc('\n', stdout); }

// Counts up or down by one from x and stops before passing y: 1 to 3.5 gives 1, 2, 3, and 3 to 1
// gives 3, 2, 1.
static RValue r_range(double x, double y) {
    RValue r = r_null();
    double distance = fabs(y - x);
    double step = x > y ? -1 : 1;
    size_t count, i;
    // Written as a negated comparison so that NaN fails it as well. Converting NaN or a value out
    // of range to size_t below would be undefined.
    if (!(distance < 4e18)) { fprintf(stderr, "allocation failed\n"); exit(1); }
    count = (size_t)distance + 1;
    r.t = R_VEC; r.len = count;
    r.v = (RValue*)r_alloc(count, sizeof(RValue));
    // Multiplying the step by the index avoids the rounding error that repeated addition would
    // build up.
    for (i = 0; i < count; i++) r.v[i] = r_num(x + step * (double)i);
    return r;
}

// Sets known to 0 when the operator is not in the list, which lets r_call go on to its other
// tests. Operands are read as numbers up front; only the equality and logic operators look at the
// original values.
static RValue r_binary(const char* op, RValue a, RValue b, int* known) {
    double x = r_number(a), y = r_number(b);
    *known = 1;
    if (!strcmp(op, "+")) return r_num(x + y);
    if (!strcmp(op, "-")) return r_num(x - y);
    if (!strcmp(op, "*")) return r_num(x * y);
    if (!strcmp(op, "/")) return r_num(x / y);
    if (!strcmp(op, "^") || !strcmp(op, "**")) return r_num(pow(x, y));
    /* R's remainder takes the sign of the divisor (-7 %% 2 is 1). */
    if (!strcmp(op, "%%")) return r_num(y == 0 || isinf(x) || isnan(x) || isnan(y) ? NAN : x - floor(x / y) * y);
    // Rounds down, to match the remainder above: -7 %/% 2 is -4, and -4 * 2 + 1 gives -7 back.
    if (!strcmp(op, "%/%")) return r_num(floor(x / y));
    if (!strcmp(op, ":")) return r_range(x, y);
    if (!strcmp(op, "==") || !strcmp(op, "!=")) {
        int equal = (a.t == R_STR && b.t == R_STR) ? strcmp(a.s ? a.s : "", b.s ? b.s : "") == 0 : x == y;
        return r_bool(op[0] == '=' ? equal : !equal);
    }
    if (!strcmp(op, "<")) return r_bool(x < y);
    if (!strcmp(op, "<=")) return r_bool(x <= y);
    if (!strcmp(op, ">")) return r_bool(x > y);
    if (!strcmp(op, ">=")) return r_bool(x >= y);
    if (!strcmp(op, "&") || !strcmp(op, "&&")) return r_bool(r_truth(a) && r_truth(b));
    if (!strcmp(op, "|") || !strcmp(op, "||")) return r_bool(r_truth(a) || r_truth(b));
    *known = 0;
    return r_null();
}

// Folds a vector to one number; anything else is returned unchanged. An empty vector gives 0 for
// sum, 1 for prod and NaN for mean, min and max. A name other than the four tested ones is treated
// as max, so the caller has to check the name.
static RValue r_reduce(const char* n, RValue x) {
    size_t i;
    double acc;
    if (x.t != R_VEC) return x;
    if (!strcmp(n, "sum") || !strcmp(n, "mean")) {
        acc = 0;
        for (i = 0; i < x.len; i++) acc += r_number(x.v[i]);
        if (n[0] == 'm') return r_num(x.len ? acc / (double)x.len : NAN);
        return r_num(acc);
    }
    if (!strcmp(n, "prod")) {
        acc = 1;
        for (i = 0; i < x.len; i++) acc *= r_number(x.v[i]);
        return r_num(acc);
    }
    if (x.len == 0) return r_num(NAN);
    acc = r_number(x.v[0]);
    for (i = 1; i < x.len; i++) {
        double e = r_number(x.v[i]);
        if (!strcmp(n, "min") ? e < acc : e > acc) acc = e;
    }
    return r_num(acc);
}

// Computes the two neighbours of x at the wanted number of digits and returns the nearer one, with
// a tie going to the neighbour whose scaled value is even. With digits -1, 25 scales to 2.5 and
// gives 20, while 35 scales to 3.5 and gives 40.
static double r_round_digits(double x, double digits) {
    double d = floor(digits + 0.5), p, y, lo, hi;
    if (!isfinite(x) || isnan(d) || d > 15) return x;
    if (d == 0) return nearbyint(x);
    // Beyond this the power of ten would overflow, and the rounded result is zero anyway.
    // Multiplying by zero keeps the sign of x.
    if (d < -308) return x * 0;
    if (d > 0) {
        p = pow(10, d);
        y = x * p;
        // A large x can overflow when scaled, such as 1e300 with 15 digits. Rounding at that place
        // would not alter it, so x is returned.
        if (!isfinite(y)) return x;
        lo = floor(y) / p;
        hi = ceil(y) / p;
    } else {
        p = pow(10, -d);
        y = x / p;
        lo = floor(y) * p;
        hi = ceil(y) * p;
    }
    if (x - lo < hi - x) return lo;
    if (hi - x < x - lo) return hi;
    return fmod(floor(y), 2) == 0 ? lo : hi;
}

// Works on the absolute value and puts the sign back at the end. Zero has to leave early because
// its logarithm is minus infinity.
static double r_signif(double x, double digits) {
    double d = floor(digits + 0.5), e, p, ax = fabs(x), s = x < 0 ? -1 : 1;
    if (isnan(d)) return x;
    if (d < 1) d = 1;
    if (!isfinite(x) || x == 0 || d > 15) return x;
    // The power of ten that brings the wanted digits in front of the point. For 1234.5 and 2
    // digits it is 2 - 1 - 3 = -2, so 12.345 is rounded to 12 and scaled back to 1200.
    e = d - 1 - floor(log10(ax));
    if (e > 308) return x;
    if (e > 0) {
        p = pow(10, e);
        return s * nearbyint(ax * p) / p;
    }
    p = pow(10, -e);
    return s * nearbyint(ax / p) * p;
}

// Reduces the argument by the period 2 before multiplying by pi and returns the exact values at
// multiples of one half. cos of a rounded pi / 2 would give a tiny non-zero number instead of 0.
static double r_cospi(double x) {
    double r = fmod(fabs(x), 2);
    if (isnan(r)) return NAN;
    if (r == 0.5 || r == 1.5) return 0;
    if (r == 1) return -1;
    if (r == 0) return 1;
    return cos(3.141592653589793 * r);
}

static double r_sinpi(double x) {
    double r = fmod(x, 2);
    if (isnan(r)) return NAN;
    // Brings r into the range above -1 up to 1, where the exact cases are tested: 1.5 becomes -0.5
    // and gives -1.
    if (r <= -1) r += 2;
    else if (r > 1) r -= 2;
    if (r == 0 || r == 1) return 0;
    if (r == 0.5) return 1;
    if (r == -0.5) return -1;
    return sin(3.141592653589793 * r);
}

static double r_tanpi(double x) {
    double r = fmod(x, 1);
    if (isnan(r)) return NAN;
    // The period is 1 here, so r is brought above -0.5 and up to 0.5: 0.75 becomes -0.25 and gives
    // -1. At one half the tangent has a pole, and the result is NaN.
    if (r <= -0.5) r += 1;
    else if (r > 0.5) r -= 1;
    if (r == 0) return 0;
    if (r == 0.5) return NAN;
    if (r == 0.25) return 1;
    if (r == -0.25) return -1;
    return tan(3.141592653589793 * r);
}

/* digamma and trigamma: the recurrence lifts x to 10 or more, where the
   asymptotic series is accurate to the last digits; a negative x goes
   through the reflection formula. */
static double r_digamma(double x) {
    double r = 0, f;
    if (isnan(x)) return x;
    // Zero and the negative whole numbers are poles. They must leave before the reflection, which
    // would divide by a tangent near zero.
    if (x <= 0 && x == floor(x)) return NAN;
    if (x < 0) {
        // Reflection: digamma(x) = digamma(1 - x) - pi / tan(pi * x). The second term starts the
        // sum and the rest runs on 1 - x, which is above 1.
        r = -3.141592653589793 / tan(3.141592653589793 * x);
        x = 1 - x;
    }
    // Uses digamma(x) = digamma(x + 1) - 1 / x. For x = 1 this subtracts 1/1 to 1/9 and leaves x
    // at 10 for the series.
    for (; x < 10; x += 1) r -= 1 / x;
    f = 1 / (x * x);
    return r + log(x) - 0.5 / x -
           f * (1.0 / 12 - f * (1.0 / 120 - f * (1.0 / 252 - f * (1.0 / 240 - f * (1.0 / 132 - f * (691.0 / 32760))))));
}

static double r_trigamma(double x) {
    double r = 0, sign = 1, a = 0, f, s;
    if (isnan(x)) return x;
    if (x <= 0 && x == floor(x)) return INFINITY;
    if (x < 0) {
        s = sin(3.141592653589793 * x);
        // Reflection: trigamma(x) = pi^2 / sin(pi * x)^2 - trigamma(1 - x). Hence sign becomes -1,
        // and the part for 1 - x is collected in a, apart from r.
        r = 3.141592653589793 * 3.141592653589793 / (s * s);
        sign = -1;
        x = 1 - x;
    }
    for (; x < 10; x += 1) a += 1 / (x * x);
    f = 1 / (x * x);
    a += 1 / x + f / 2 +
         f / x * (1.0 / 6 - f * (1.0 / 30 - f * (1.0 / 42 - f * (1.0 / 30 - f * (5.0 / 66 - f * (691.0 / 2730))))));
    return r + sign * a;
}

/* The numeric functions of one argument (round, signif and log take an
   optional second: digits or base). */
static const char* const r_math_names[] = {
    "round", "signif", "log", "log10", "log2", "abs", "floor", "ceiling", "sqrt", "sign", "trunc",
    "exp", "expm1", "log1p", "cos", "sin", "tan", "acos", "asin", "atan", "cosh", "sinh", "tanh",
    "acosh", "asinh", "atanh", "lgamma", "gamma", "digamma", "trigamma", "cospi", "sinpi", "tanpi", NULL};

// Guards r_math, which does not report unknown names. A name added to the table needs its own
// branch there as well.
static int r_math_known(const char* n) {
    size_t i;
    for (i = 0; r_math_names[i]; i++) {
        if (!strcmp(n, r_math_names[i])) return 1;
    }
    return 0;
}

// The last return takes whatever name is left as tanpi, so call this only with names that
// r_math_known accepts. y is read only when has_y is set.
static double r_math(const char* n, double x, int has_y, double y) {
    if (!strcmp(n, "round")) return r_round_digits(x, has_y ? y : 0);
    if (!strcmp(n, "signif")) return r_signif(x, has_y ? y : 6);
    if (!strcmp(n, "log")) {
        if (!has_y) return log(x);
        // The dedicated functions are used because a quotient of logarithms can miss whole
        // results: log(1000) / log(10) comes out just below 3.
        if (y == 10) return log10(x);
        if (y == 2) return log2(x);
        return log(x) / log(y);
    }
    if (!strcmp(n, "log10")) return log10(x);
    if (!strcmp(n, "log2")) return log2(x);
    if (!strcmp(n, "abs")) return fabs(x);
    if (!strcmp(n, "floor")) return floor(x);
    if (!strcmp(n, "ceiling")) return ceil(x);
    if (!strcmp(n, "sqrt")) return sqrt(x);
    // Zero and NaN fail both comparisons and come back as they are.
    if (!strcmp(n, "sign")) return x > 0 ? 1 : x < 0 ? -1 : x;
    if (!strcmp(n, "trunc")) return trunc(x);
    if (!strcmp(n, "exp")) return exp(x);
    if (!strcmp(n, "expm1")) return expm1(x);
    if (!strcmp(n, "log1p")) return log1p(x);
    if (!strcmp(n, "cos")) return cos(x);
    if (!strcmp(n, "sin")) return sin(x);
    if (!strcmp(n, "tan")) return tan(x);
    if (!strcmp(n, "acos")) return acos(x);
    if (!strcmp(n, "asin")) return asin(x);
    if (!strcmp(n, "atan")) return atan(x);
    if (!strcmp(n, "cosh")) return cosh(x);
    if (!strcmp(n, "sinh")) return sinh(x);
    if (!strcmp(n, "tanh")) return tanh(x);
    if (!strcmp(n, "acosh")) return acosh(x);
    if (!strcmp(n, "asinh")) return asinh(x);
    if (!strcmp(n, "atanh")) return atanh(x);
    if (!strcmp(n, "lgamma")) return lgamma(x);
    if (!strcmp(n, "gamma")) return tgamma(x);
    if (!strcmp(n, "digamma")) return r_digamma(x);
    if (!strcmp(n, "trigamma")) return r_trigamma(x);
    if (!strcmp(n, "cospi")) return r_cospi(x);
    if (!strcmp(n, "sinpi")) return r_sinpi(x);
    return r_tanpi(x);
}

/* Element by element over a vector. */
static RValue r_math_apply(const char* n, RValue x, int has_y, double y) {
    size_t i;
    if (x.t == R_VEC) {
        // r_vec makes a fresh array, so writing the results does not change the caller's vector.
        RValue r = r_vec(x.v, x.len);
        for (i = 0; i < x.len; i++) r.v[i] = r_math_apply(n, x.v[i], has_y, y);
        return r;
    }
    return r_num(r_math(n, r_number(x), has_y, y));
}

/* The number of characters R writes for a number: up to fifteen significant
   digits, in fixed notation unless the scientific one is shorter. */
static double r_number_chars(double x) {
    char text[48];
    char *e, *p, *q;
    int digits = 0, exponent, negative = x < 0, whole, decimals, fixed, sci;
    if (isnan(x)) return 3;
    if (isinf(x)) return negative ? 4 : 3;
    if (x == 0) return 1;
    // One digit before the point and fourteen after it make the fifteen significant digits. The
    // scan below steps back over trailing zeros and then counts the digits that remain.
    snprintf(text, sizeof text, "%.14e", fabs(x));
    e = strchr(text, 'e');
    if (!e) return 0;
    exponent = atoi(e + 1);
    p = e - 1;
    while (p > text && (*p == '0' || *p == '.')) p--;
    for (q = text; q <= p; q++) {
        if (*q >= '0' && *q <= '9') digits++;
    }
    // For 1200 there are 2 digits and the exponent is 3: whole is 4, decimals falls to 0, and
    // fixed is 4 against 7 for the scientific form. For 100000 the scientific form wins with 5
    // against 6.
    whole = exponent >= 0 ? exponent + 1 : 1;
    decimals = digits - exponent - 1;
    if (decimals < 0) decimals = 0;
    fixed = negative + whole + (decimals > 0 ? decimals + 1 : 0);
    sci = negative + digits + (digits > 1 ? 1 : 0) + (exponent >= 100 || exponent <= -100 ? 5 : 4);
    return fixed <= sci ? fixed : sci;
}


/* nchar: the characters (Unicode code points of UTF-8 text) of each element's text. */
static RValue r_nchar(RValue x) {
    size_t i, count = 0;
    const char* s;
    char text[32];
    switch (x.t) {
    case R_VEC: {
        RValue r = r_vec(x.v, x.len);
        for (i = 0; i < x.len; i++) r.v[i] = r_nchar(x.v[i]);
        return r;
    }
    case R_STR:
        for (s = x.s ? x.s : ""; *s; s++) {
            // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
            // code points. The two bytes C3 A9 count as one character.
            if (((unsigned char)*s & 0xC0) != 0x80) count++;
        }
        return r_num((double)count);
    case R_NUM: return r_num(r_number_chars(x.n));
    case R_BOOL: return r_num(x.n != 0 ? 4 : 5);
    case R_INT: r_exact_text(x, text, sizeof text); return r_num((double)strlen(text));
    case R_NULL: break;
    }
    return r_vec(NULL, 0);
}

/* A number as as.character writes it: up to fifteen significant digits (the
   fewest that show it to fifteen), in fixed notation unless the scientific
   one is narrower. */
static const char* r_number_text15(double x, char* out, size_t size) {
    char sci[40];
    int nsig = 15, e, rgt, fixed, width;
    if (x != x) return "NaN";
    if (isinf(x)) return x > 0 ? "Inf" : "-Inf";
    if (x == 0) return "0";
    snprintf(sci, sizeof sci, "%.14e", fabs(x));
    // The same index layout as in r_digits_text, with fourteen decimals. The sum 0.1 + 0.2 leaves
    // one significant digit and exponent -1 here, and so becomes "0.3".
    e = atoi(strchr(sci, 'e') + 1);
    while (nsig > 1 && sci[nsig] == '0') --nsig;
    rgt = nsig - e - 1 > 0 ? nsig - e - 1 : 0;
    fixed = (e >= 0 ? e + 1 : 1) + (rgt > 0 ? rgt + 1 : 0);
    width = (nsig > 1 ? nsig + 1 : 1) + (e >= 100 || e <= -100 ? 5 : 4);
    if (fixed <= width) snprintf(out, size, "%.*f", rgt, x);
    else snprintf(out, size, "%.*e", nsig - 1, x);
    return out;
}

// Moves a text out of a caller's local buffer into memory that outlives the call.
static const char* r_copy_text(const char* s) {
    size_t n = strlen(s) + 1;
    char* out = (char*)r_alloc(n, 1);
    memcpy(out, s, n);
    return out;
}

/* One value as as.character writes it. */
static const char* r_char_text(RValue x) {
    // A local buffer, so the number cases return a heap copy of it. The other cases return
    // constants or the value's own text, which means the result must not be modified or freed.
    char text[48];
    switch (x.t) {
    case R_STR: return x.s ? x.s : "";
    case R_BOOL: return x.n != 0 ? "TRUE" : "FALSE";
    case R_NUM: return r_copy_text(r_number_text15(x.n, text, sizeof text));
    case R_INT: r_exact_text(x, text, sizeof text); return r_copy_text(text);
    case R_NULL: return "NULL";
    case R_VEC: break;
    }
    return "list";
}

static int r_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

/* A text as as.numeric reads it: blanks around a number strtod reads
   whole (a decimal or hexadecimal number, Inf, Infinity, NaN); anything
   else is NA, held as NaN. */
static double r_text_number(const char* s) {
    const char* p = s ? s : "";
    char* end;
    double x;
    while (r_blank(*p)) p++;
    if (!*p) return NAN;
    x = strtod(p, &end);
    // No character was consumed, so there is no number. The test at the end refuses leftovers: "
    // 12 " gives 12, but "12abc" gives NaN.
    if (end == p) return NAN;
    while (r_blank(*end)) end++;
    return *end ? NAN : x;
}

static double r_number_of(RValue x) { return x.t == R_STR ? r_text_number(x.s) : r_number(x); }

/* The other case of a code point: ASCII, Latin-1, Latin Extended-A, Greek
   and Cyrillic letters; any other code point is itself. */
static unsigned long r_case_point(unsigned long c, int upper) {
    if (upper) {
        // Upper and lower case lie 32 apart in these ranges. 0xF7 and 0xD7 are the division and
        // multiplication signs, and 0x3C2 is the final sigma with no capital 32 below it, so they
        // are left out.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
            (c >= 0x430 && c <= 0x44F)) return c - 32;
        if (c == 0xFF) return 0x178;
        if (c >= 0x450 && c <= 0x45F) return c - 80;
    } else {
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
            (c >= 0x410 && c <= 0x42F)) return c + 32;
        if (c == 0x178) return 0xFF;
        if (c >= 0x400 && c <= 0x40F) return c + 80;
    }
    // In these ranges a capital is even and its small letter is the next odd number, so clearing
    // or setting the last bit changes the case: 0x101 becomes 0x100.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return upper ? c & ~1UL : c | 1UL;
    // Here the capitals are odd, so the step goes the other way: 0x13A becomes 0x139.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
        if (upper) return c % 2 == 0 ? c - 1 : c;
        return c % 2 == 1 ? c + 1 : c;
    }
    return c;
}

/* toupper and tolower of UTF-8 text, one code point at a time (bytes of no
   code point are kept). */
static const char* r_case_text(const char* s, int upper) {
    size_t n = strlen(s), i = 0, k = 0;
    char* out = (char*)r_alloc(n + 1, 1);
    while (i < n) {
        unsigned char b = (unsigned char)s[i];
        // The lead byte gives the sequence length; 0 marks a byte that cannot start one.
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        unsigned long c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        size_t j;
        for (j = 1; len > 1 && j < len; j++) {
            if (i + j >= n || ((unsigned char)s[i + j] & 0xC0) != 0x80) break;
            c = (c << 6) | ((unsigned char)s[i + j] & 0x3F);
        }
        // A stray byte or a broken sequence is copied one byte at a time, and decoding starts
        // again at the next byte. The output therefore never outgrows the input, which is what the
        // buffer size rests on.
        if (len == 0 || j < len) {
            out[k++] = s[i++];
            continue;
        }
        c = r_case_point(c, upper);
        /* The mapped code points keep their encoded length. */
        if (len == 1) out[k++] = (char)c;
        else if (len == 2) {
            // Packs the upper bits into the lead byte and the lower six into the second. 0xFF
            // turned into 0x178 goes from C3 BF to C5 B8, still two bytes.
            out[k++] = (char)(0xC0 | (c >> 6));
            out[k++] = (char)(0x80 | (c & 0x3F));
        } else {
            memcpy(out + k, s + i, len);
            k += len;
        }
        i += len;
    }
    out[k] = 0;
    return out;
}

/* as.character, as.numeric, as.integer, toupper and tolower of one value. */
static RValue r_convert_one(const char* n, RValue x) {
    if (!strcmp(n, "as.character")) return r_str(r_char_text(x));
    if (!strcmp(n, "toupper")) return r_str(r_case_text(r_char_text(x), 1));
    if (!strcmp(n, "tolower")) return r_str(r_case_text(r_char_text(x), 0));
    // Cuts toward zero, so -2.7 becomes -2; NaN stays NaN.
    if (!strcmp(n, "as.integer")) return r_num(trunc(r_number_of(x)));
    return r_num(r_number_of(x));
}

/* Element by element over a vector; of null, an empty vector. */
static RValue r_convert(const char* n, RValue x) {
    size_t i;
    if (x.t == R_NULL) return r_vec(NULL, 0);
    if (x.t == R_VEC) {
        RValue r = r_vec(x.v, x.len);
        for (i = 0; i < x.len; i++) r.v[i] = x.v[i].t == R_VEC ? r_str(r_char_text(x.v[i])) : r_convert_one(n, x.v[i]);
        return r;
    }
    return r_convert_one(n, x);
}

// NaN would compare equal to everything and break the ordering qsort needs, so r_sort removes it
// first.
static int r_order_numbers(const void* a, const void* b) {
    double x = r_number_of(*(const RValue*)a), y = r_number_of(*(const RValue*)b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Needs a non-null s on both sides. r_sort passes each element through r_char_text, which turns a
// null pointer into an empty text.
static int r_order_texts(const void* a, const void* b) {
    return strcmp(((const RValue*)a)->s, ((const RValue*)b)->s);
}

/* sort: numbers (truth values as 0 and 1) by value; when any element is a
   text, every element's text by its bytes (code points). NaN is dropped as
   R drops NA. A true second argument (R's decreasing, passed by position)
   sorts from the largest. A single value is itself. */
static RValue r_sort(RValue* a, size_t z) {
    RValue x = a[0], r;
    size_t i, k = 0, count;
    int texts = 0;
    if (x.t == R_NULL) return r_vec(NULL, 0);
    count = x.t == R_VEC ? x.len : 1;
    r = r_vec(x.t == R_VEC ? x.v : &x, count);
    for (i = 0; i < count; i++) texts = texts || r.v[i].t == R_STR;
    for (i = 0; i < count; i++) {
        // Only NaN differs from itself. The kept elements are packed to the front of the same
        // array, which works because k never runs ahead of i.
        if (r.v[i].t == R_NULL || (!texts && r_number_of(r.v[i]) != r_number_of(r.v[i]))) continue;
        r.v[k++] = texts ? r_str(r_char_text(r.v[i])) : r.v[i];
    }
    r.len = k;
    if (k > 1) qsort(r.v, k, sizeof(RValue), texts ? r_order_texts : r_order_numbers);
    if (z > 1 && r_truth(a[1])) {
        // Decreasing order is the ascending result reversed by swapping from both ends.
        for (i = 0; i < k / 2; i++) {
            RValue t = r.v[i];
            r.v[i] = r.v[k - 1 - i];
            r.v[k - 1 - i] = t;
        }
    }
    if (x.t != R_VEC && k == 1) return r.v[0];
    return r;
}

/* rev: the elements last first; a single value is itself; of null, an
   empty vector. */
static RValue r_rev(RValue x) {
    RValue r;
    size_t i;
    if (x.t == R_NULL) return r_vec(NULL, 0);
    if (x.t != R_VEC) return x;
    r = r_vec(x.v, x.len);
    for (i = 0; i < x.len; i++) r.v[i] = x.v[x.len - 1 - i];
    return r;
}

/* paste and paste0: every element of every argument as as.character writes
   it, joined by one blank or nothing; a null or empty argument is one empty
   text, as R takes a zero-length argument. */
static RValue r_paste(RValue* a, size_t z, const char* sep) {
    // total starts at 1 for the terminating zero. Joining "a" with the vector 1, 2 by a blank
    // takes 1 + 1 + 2 + 2 = 6 bytes for "a 1 2".
    size_t i, j, total = 1, count = 0, at = 0;
    const char** parts;
    char* out;
    for (i = 0; i < z; i++) count += a[i].t == R_VEC && a[i].len ? a[i].len : 1;
    parts = (const char**)r_alloc(count ? count : 1, sizeof(const char*));
    count = 0;
    for (i = 0; i < z; i++) {
        if (a[i].t == R_NULL || (a[i].t == R_VEC && a[i].len == 0)) parts[count++] = "";
        else if (a[i].t == R_VEC) for (j = 0; j < a[i].len; j++) parts[count++] = r_char_text(a[i].v[j]);
        else parts[count++] = r_char_text(a[i]);
    }
    for (i = 0; i < count; i++) total += strlen(parts[i]) + (i ? strlen(sep) : 0);
    out = (char*)r_alloc(total, 1);
    for (i = 0; i < count; i++) {
        if (i) {
            memcpy(out + at, sep, strlen(sep));
            at += strlen(sep);
        }
        memcpy(out + at, parts[i], strlen(parts[i]));
        at += strlen(parts[i]);
    }
    out[at] = 0;
    // Frees just the array of pointers: the texts may be constants or belong to the arguments.
    free((void*)parts);
    return r_str(out);
}

// Does not come back. The return value lets callers write it as the result of their own function.
static RValue r_unsupported(const char* n) {
    fprintf(stderr, "unsupported runtime operation: %s\n", n);
    exit(1);
    return r_null();
}

/* R prints a vector of numbers with one layout for all its elements: the
   fewest decimals (or significant digits, in scientific notation) that show
   each element to seven significant digits, the scientific notation when
   the fixed one would be wider, every element right-aligned to one width,
   lines of at most 80 columns, each headed by its first element's index. */
static void r_print_vector(RValue x) {
    int neg = 0, finite = 0, nan = 0, neg_inf = 0, sci = 0, w = 0, d = 0, label, width;
    int rgt = 0, mxsl = 1, mxl = -999, mxns = 1, mxe = -999, mne = 999;
    char text[48];
    size_t i;
    for (i = 0; i < x.len; i++) {
        double v = x.v[i].n, m = fabs(v);
        int kp = 0, nsig = 1, left, sleft;
        // Positive infinity shares the flag with NaN because both print three characters wide;
        // negative infinity needs four.
        if (v != v || v == HUGE_VAL) { nan = 1; continue; }
        if (v == -HUGE_VAL) { neg_inf = 1; continue; }
        finite = 1;
        if (v < 0) neg = 1;
        if (m != 0) {
            char s[32];
            const char* p;
            snprintf(s, sizeof s, "%.6e", m);
            nsig = 7;
            while (nsig > 1 && s[nsig] == '0') --nsig;
            for (p = s + 10; *p; ++p) kp = kp * 10 + (*p - '0');
            if (s[9] == '-') kp = -kp;
        }
        left = kp + 1;
        sleft = (v < 0) + (left <= 0 ? 1 : left);
        // Decimals this element needs: 1.25 has three digits, one of them before the point, so it
        // needs 2. The maxima gathered here make one layout that suits every finite element.
        if (nsig - left > rgt) rgt = nsig - left;
        if (left > mxl) mxl = left;
        if (sleft > mxsl) mxsl = sleft;
        if (nsig > mxns) mxns = nsig;
        if (kp > mxe) mxe = kp;
        if (kp < mne) mne = kp;
    }
    if (finite) {
        int fixed;
        if (mxl < 0) mxsl = 1 + neg;
        fixed = mxsl + rgt + (rgt != 0);
        d = mxns - 1;
        // Sign, point, decimals, and then the leading digit, the e, the exponent's sign and its
        // digits.
        w = neg + (d > 0) + d + 4 + (mxe >= 100 || mne <= -99 ? 2 : 1);
        // For 1 and 100000 the fixed width is 6 and the scientific one 5, so both print in
        // scientific notation, as "1e+00 1e+05".
        sci = fixed > w;
        if (!sci) { d = rgt; w = fixed; }
    }
    if (nan && w < 3) w = 3;
    if (neg_inf && w < 4) w = 4;
    snprintf(text, sizeof text, "%zu", x.len);
    // The index labels are as wide as the one for the last element could be, so "[1]" is padded
    // and the columns line up across lines.
    label = (int)strlen(text) + 2;
    printf("%*s", label, "[1]");
    width = label;
    for (i = 0; i < x.len; i++) {
        double v = x.v[i].n == 0 ? 0.0 : x.v[i].n;
        // An element takes its width plus one blank. For 1 to 100 the label has 5 columns and an
        // element 4, so 18 fit on a line and the second starts with "[19]".
        if (i > 0 && width + w + 1 > 80) {
            snprintf(text, sizeof text, "[%zu]", i + 1);
            printf("\n%*s", label, text);
            width = label;
        }
        if (v != v || v == HUGE_VAL || v == -HUGE_VAL) printf(" %*s", w, r_digits_text(v, text, sizeof text));
        else if (sci) printf(" %*.*e", w, d, v);
        else printf(" %*.*f", w, d, v);
        width += w + 1;
    }
    putchar('\n');
}

/* R's x[i] <- v: a new vector, x's elements with the one at i replaced (or
   added after the last); the other names bound to x keep theirs. A position
   past that, below 1 or not one number (a truth value too: R's TRUE picks
   every element), a value of another kind than the
   elements (R would convert them all) or of several elements fails. */
static int r_store_kind(RValue x) { return x.t == R_INT ? (int)R_NUM : (int)x.t; }

// The arguments are the vector, the position and the new value. Storing at position 3 of a
// two-element vector gives three elements; position 4 is refused.
static RValue r_element_store(RValue* a) {
    RValue base = a[0], at = a[1], value = a[2], out = r_null();
    const RValue* items = base.t == R_VEC ? base.v : &base;
    size_t count = base.t == R_VEC ? base.len : base.t == R_NULL ? 0 : 1, i, position;
    double p;
    if (at.t == R_VEC && at.len == 1) at = at.v[0];
    if (value.t == R_VEC && value.len == 1) value = value.v[0];
    p = r_number(at);
    // The negated test also refuses a NaN position. A fraction is cut off later, so 2.9 addresses
    // element 2.
    if (r_store_kind(at) != R_NUM || value.t == R_VEC || value.t == R_NULL || !(p >= 1) ||
        p >= (double)count + 2) {
        return r_unsupported("[<-");
    }
    for (i = 0; i < count; i++) {
        // Numbers and fixed-width integers count as one kind here, so they may stand side by side.
        if (r_store_kind(items[i]) != r_store_kind(value)) return r_unsupported("[<-");
    }
    position = (size_t)p;
    out.t = R_VEC;
    out.len = position > count ? position : count;
    out.v = (RValue*)r_alloc(out.len, sizeof(RValue));
    if (count) memcpy(out.v, items, count * sizeof(RValue));
    out.v[position - 1] = value;
    return out;
}

// The order of the tests matters: built-in names come first, the kernel decides for names not
// handled by then, and what is left ends in r_unsupported. a holds z arguments and may be empty,
// so branches check z before reading.
static RValue r_call(const char* kernel, const char* n, RValue* a, size_t z) {
    // The nine characters of the prefix are skipped, so "__binary_+" reaches r_binary as "+".
    if (!strncmp(n, "__binary_", 9) && z >= 2) {
        int known;
        RValue r = r_binary(n + 9, a[0], a[1], &known);
        if (known) return r;
    }
    if (!strcmp(n, "c")) return r_combine(a, z);
    if (!strcmp(n, "list")) return r_vec(a, z);
    if (!strcmp(n, "print")) {
        RValue x = z ? a[0] : r_null();
        // In R mode a vector made up of numbers gets R's column layout; one with other elements is
        // joined into a line of text.
        if (r_print_digits == 7 && z == 1 && x.t == R_VEC && x.len > 0) {
            size_t i, numbers = 0;
            for (i = 0; i < x.len; i++) numbers += x.v[i].t == R_NUM;
            if (numbers == x.len) r_print_vector(x);
            else r_print(r_paste(a, z, " "));
            return x;
        }
        if (z < 2) {
            r_print(x);
            return x;
        }
        for (size_t i = 0; i < z; ++i) {
            if (i) fputc(' ', stdout);
            r_write(stdout, a[i]);
        }
        fputc('\n', stdout);
        return x;
    }
    if (!strcmp(n, "cat")) {
        for (size_t i = 0; i < z; ++i) {
            if (i) fputc(' ', stdout);
            r_write(stdout, a[i]);
        }
        return r_null();
    }
    if (!strcmp(n, "length")) {
        if (z == 0) return r_num(0);
        return r_num(a[0].t == R_VEC ? (double)a[0].len : 1);
    }
    if ((!strcmp(n, "[") || !strcmp(n, "[[")) && z >= 2) {
        // The range is checked on the double before the cast. Position 0, one past the end or NaN
        // gives null, and a fraction is cut off.
        double at = r_number(a[1]);
        if (a[0].t == R_VEC && at >= 1 && at <= (double)a[0].len) return a[0].v[(size_t)at - 1];
        return r_null();
    }
    if (!strcmp(n, "sum") || !strcmp(n, "prod") || !strcmp(n, "mean") || !strcmp(n, "min") || !strcmp(n, "max")) {
        // sum, prod, min and max take every value of every argument; mean
        // reads its first argument only.
        if (z > 1 && strcmp(n, "mean")) return r_reduce(n, r_combine(a, z));
        return z ? r_reduce(n, a[0]) : r_null();
    }
    if (!strcmp(n, "any") || !strcmp(n, "all")) {
        /* any and all read every value of every argument: any is TRUE when
           one is true, all when none is false (of no value FALSE and TRUE). */
        const int every = n[1] == 'l';
        const RValue items = r_combine(a, z);
        for (size_t i = 0; i < items.len; i++) {
            const RValue x = items.v[i];
            // A fixed-width integer keeps its value in raw and leaves n at zero, so r_truth cannot
            // tell its truth.
            const int truth = x.t == R_INT ? r_number(x) != 0 : r_truth(x);
            // The first value that goes against the default settles the answer: a true one makes
            // any TRUE, a false one makes all FALSE.
            if (truth != every) return r_bool(!every);
        }
        return r_bool(every);
    }
    if (z && r_math_known(n)) return r_math_apply(n, a[0], z > 1, z > 1 ? r_number(a[1]) : 0);
    if (!strcmp(n, "nchar") && z) return r_nchar(a[0]);
    if ((!strcmp(n, "identity") || !strcmp(n, "invisible") || !strcmp(n, "force")) && z) return a[0];
    if ((!strcmp(n, "as.character") || !strcmp(n, "as.numeric") || !strcmp(n, "as.double") ||
         !strcmp(n, "as.integer") || !strcmp(n, "toupper") || !strcmp(n, "tolower")) && z) {
        return r_convert(n, a[0]);
    }
    if (!strcmp(n, "sort") && z) return r_sort(a, z);
    if (!strcmp(n, "rev") && z) return r_rev(a[0]);
    // Index 5 is the terminating zero in "paste" and the '0' in "paste0".
    if (!strcmp(n, "paste") || !strcmp(n, "paste0")) return r_paste(a, z, n[5] == '0' ? "" : " ");
    if (!strcmp(kernel, "predicate") || !strcmp(kernel, "numeric-predicate") || !strcmp(kernel, "missingness")) {
        return r_bool(0);
    }
    if (!strcmp(kernel, "random")) return r_num(0.5);
    if (!strcmp(kernel, "datetime")) return r_num(0);
    // Has to stand before the replacement kernel, which would return the new value alone instead
    // of the updated vector.
    if (!strcmp(n, "[<-") && z == 3) return r_element_store(a);
    if (!strcmp(kernel, "replacement") && z) return a[z - 1];
    return r_unsupported(n);
}

// r_exact counts on this not returning: the lines after its checks use the operands without
// testing them again.
static void r_exact_refuse(void) {
    fprintf(stderr, "invalid exact integer operand\n");
    exit(1);
}

// The mask makes results wrap at the width. In 8 unsigned bits 200 + 100 is 300 and is stored as
// 44.
static RValue r_exact_int(uint64_t raw, int bits, int sign) {
    RValue r = r_null();
    r.t = R_INT; r.raw = raw & r_exact_mask(bits); r.bits = bits; r.sign = sign ? 1 : 0;
    return r;
}

// Fills the bits above the width with ones for a negative value, so that 8-bit raw 255 reads as -1
// in 64 bits.
static int64_t r_exact_signed(RValue x) {
    if (r_exact_negative(x)) return (int64_t)(x.raw | ~r_exact_mask(x.bits));
    return (int64_t)x.raw;
}

// Runs one named operation at a width of 1 to 64 bits. Literals read text and ignore values; other
// operations read values, whose entries may be replaced by converted ones. Bad operands and
// unknown names end the program through r_exact_refuse.
static RValue r_exact(const char* name, int bits, int sign, const char* text, RValue* values, size_t count) {
    RValue a, b;
    size_t i;
    int less, equal;
    sign = sign ? 1 : 0;
    if (bits < 1 || bits > 64) r_exact_refuse();
    if (!strcmp(name, "integer.literal")) {
        const char* p = text;
        uint64_t raw = 0;
        int negative = 0;
        if (!p) r_exact_refuse();
        if (*p == '-') { negative = 1; p++; }
        if (!*p) r_exact_refuse();
        for (; *p; p++) {
            if (*p < '0' || *p > '9') r_exact_refuse();
            raw = raw * 10 + (uint64_t)(*p - '0');
        }
        // The digits are gathered without sign and negated in two's complement afterwards, so "-1"
        // at 8 bits is stored as 255.
        return r_exact_int(negative ? ~raw + 1 : raw, bits, sign);
    }
    for (i = 0; i < count; i++) {
        /* integer.value takes in a whole runtime number; integer.convert any
           number, truncated toward zero. */
        if (values[i].t == R_NUM && (!strcmp(name, "integer.value") || !strcmp(name, "integer.convert")) &&
            isfinite(values[i].n) && (values[i].n == floor(values[i].n) || !strcmp(name, "integer.convert")) &&
            fabs(values[i].n) < 9.2e18) {
            // Goes through int64_t because converting a negative double straight to an unsigned
            // type is undefined. The limit of 9.2e18 above keeps the value below 2^63.
            values[i] = r_exact_int((uint64_t)(int64_t)values[i].n, bits, sign);
        }
        if (values[i].t != R_INT) r_exact_refuse();
        /* A shift count may be of any integer type: its bits are read without sign. */
        if (i == 1 && (!strcmp(name, "integer.shift_left") || !strcmp(name, "integer.shift_right"))) continue;
        // strcmp is non-zero for names other than integer.convert, so those need operands of
        // exactly the requested width and sign. Conversion is the one way from one type to
        // another.
        if (strcmp(name, "integer.convert") && (values[i].bits != bits || values[i].sign != sign)) r_exact_refuse();
    }
    if (count < 1) r_exact_refuse();
    a = values[0];
    if (!strcmp(name, "integer.value")) return a;
    // A signed source is sign-extended before it is cut to the new width: 8-bit 255 becomes 65535
    // at 16 bits when signed and 255 when unsigned.
    if (!strcmp(name, "integer.convert")) return r_exact_int(a.sign ? (uint64_t)r_exact_signed(a) : a.raw, bits, sign);
    if (!strcmp(name, "integer.format")) {
        char* out = (char*)r_alloc(32, 1);
        r_exact_text(a, out, 32);
        return r_str(out);
    }
    if (!strcmp(name, "integer.negate")) return r_exact_int(~a.raw + 1, bits, sign);
    if (!strcmp(name, "integer.complement")) return r_exact_int(~a.raw, bits, sign);
    if (count < 2) r_exact_refuse();
    b = values[1];
    if (!strcmp(name, "integer.shift_left") || !strcmp(name, "integer.shift_right")) {
        // "integer.shift_" has 14 characters, so the next one tells right from left.
        int right = name[14] == 'r';
        // C leaves a shift by the operand's width or more undefined, so the result is given
        // directly: all ones for a negative value shifted right, otherwise 0.
        if (b.raw >= (uint64_t)bits) {
            if (right && sign && r_exact_signed(a) < 0) return r_exact_int(~(uint64_t)0, bits, sign);
            return r_exact_int(0, bits, sign);
        }
        if (!right) return r_exact_int(a.raw << b.raw, bits, sign);
        if (sign) {
            int64_t v = r_exact_signed(a);
            // Shifting a negative number right is implementation-defined in C, so its complement
            // is shifted instead. For -5 by 1 the complement 4 becomes 2, and complementing again
            // gives -3.
            uint64_t shifted = v < 0 ? ~(~(uint64_t)v >> b.raw) : (uint64_t)v >> b.raw;
            return r_exact_int(shifted, bits, sign);
        }
        return r_exact_int(a.raw >> b.raw, bits, sign);
    }
    if (!strcmp(name, "integer.divide") || !strcmp(name, "integer.remainder")) {
        int divide = name[8] == 'd';
        if (b.raw == 0) r_exact_refuse();
        if (sign) {
            int64_t x = r_exact_signed(a), y = r_exact_signed(b);
            // The smallest 64-bit value divided by -1 overflows in C. Negating the unsigned
            // pattern wraps instead, and the remainder is 0.
            if (y == -1) return r_exact_int(divide ? ~(uint64_t)x + 1 : 0, bits, sign);
            // C division cuts toward zero: -7 by 2 gives -3 and remainder -1, unlike the %/% and
            // %% of r_binary.
            return r_exact_int(divide ? (uint64_t)(x / y) : (uint64_t)(x % y), bits, sign);
        }
        return r_exact_int(divide ? a.raw / b.raw : a.raw % b.raw, bits, sign);
    }
    // Addition, subtraction and multiplication give the same low bits for signed and unsigned
    // operands, so one formula on raw covers both.
    if (!strcmp(name, "integer.add")) return r_exact_int(a.raw + b.raw, bits, sign);
    if (!strcmp(name, "integer.subtract")) return r_exact_int(a.raw - b.raw, bits, sign);
    if (!strcmp(name, "integer.multiply")) return r_exact_int(a.raw * b.raw, bits, sign);
    if (!strcmp(name, "integer.and")) return r_exact_int(a.raw & b.raw, bits, sign);
    if (!strcmp(name, "integer.or")) return r_exact_int(a.raw | b.raw, bits, sign);
    if (!strcmp(name, "integer.xor")) return r_exact_int(a.raw ^ b.raw, bits, sign);
    if (!strcmp(name, "integer.and_not")) return r_exact_int(a.raw & ~b.raw, bits, sign);
    // Comparing raw is enough, since both operands passed the type check and carry no bits above
    // the width. The order does depend on the sign: raw 255 is below 0 in signed 8 bits and above
    // it in unsigned.
    equal = a.raw == b.raw;
    less = sign ? r_exact_signed(a) < r_exact_signed(b) : a.raw < b.raw;
    if (!strcmp(name, "integer.equal")) return r_bool(equal);
    if (!strcmp(name, "integer.not_equal")) return r_bool(!equal);
    if (!strcmp(name, "integer.less")) return r_bool(less);
    if (!strcmp(name, "integer.less_equal")) return r_bool(less || equal);
    if (!strcmp(name, "integer.greater")) return r_bool(!less && !equal);
    if (!strcmp(name, "integer.greater_equal")) return r_bool(!less);
    r_exact_refuse();
    return r_null();
}
