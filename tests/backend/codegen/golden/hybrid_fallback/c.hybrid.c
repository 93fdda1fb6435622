<<prelude>>
static double uast_sum_f64(const double* v, size_t n) { double s=0; for(size_t i=0;i<n;++i) s+=v[i]; return s; }

static const char* uast_r_digits(double x) {
    static char ring[64][40];
    static unsigned next = 0;
    /* The slot advances on each call, even when a literal such as NaN is returned, so a pointer
       stays good for 64 further calls. */
    char* out = ring[next++ % 64];
    char sci[40];
    int nsig = 7, e = 0, rgt;
    if (x != x) return "NaN";
    if (x > 1.7976931348623157e308 || x < -1.7976931348623157e308) return x > 0 ? "Inf" : "-Inf";
    if (x == 0) return "0";
    /* Dropping the sign keeps the digits at fixed positions, which the zero trimming and exponent
       parsing below rely on. */
    snprintf(sci, sizeof sci, "%.6e", x < 0 ? -x : x);
    while (nsig > 1 && sci[nsig] == '0') --nsig;
    for (const char* p = sci + 10; *p; ++p) e = e * 10 + (*p - '0');
    if (sci[9] == '-') e = -e;
    rgt = nsig - e - 1 > 0 ? nsig - e - 1 : 0;
    /* Compares the widths of the two forms, and fixed wins a tie. For 100000, nsig is 1 and e is
       5, so 6 against 5 gives 1e+05; 123456 needs 6 against 11 and stays fixed. */
    if ((e >= 0 ? e + 1 : 1) + (rgt > 0 ? rgt + 1 : 0) <= (nsig > 1 ? nsig + 1 : 1) + (e >= 100 || e <= -100 ? 5 : 4)) {
        snprintf(out, 40, "%.*f", rgt, x);
    } else {
        snprintf(out, 40, "%.*e", nsig - 1, x);
    }
    return out;
}

int main(void) {
    RValue x = r_num((double)4);
    RValue y = r_call("arithmetic", "__binary_*", (RValue[]){x, r_num((double)2)}, 2);
    r_call("runtime", "print", (RValue[]){y}, 1);
    RValue m = r_call("reduction", "max", (RValue[]){r_call("runtime", "c", (RValue[]){x, r_num((double)7)}, 2)}, 1);
    r_call("runtime", "print", (RValue[]){m}, 1);
    double v[] = {1.0, 2.0, 3.0};
    /* v is a native array, so its length comes from sizeof and the total, 6, never becomes an
       RValue. */
    printf("%s\n", uast_r_digits((double)(uast_sum_f64(v, sizeof(v)/sizeof(double)))));
    r_call("runtime", "print", (RValue[]){r_call("arithmetic", "__binary_+", (RValue[]){x, y}, 2)}, 1);
    return 0;
}
