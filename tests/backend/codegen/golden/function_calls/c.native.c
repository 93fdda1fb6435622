/*
 * Prints two sums, 3 and 7, with up to seven significant digits. Helpers bind the arguments to
 * locals and add them, then a formatter picks fixed or scientific text.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>

static double add(double a, double b) {
return (a + b);
}

static double __zdo_bind_3(void) { double __zdo_arg_1 = 1.0; double __zdo_arg_2 = 2.0; return (__zdo_arg_1 + __zdo_arg_2); }
static const char* uast_r_digits(double x) {
    static char ring[64][40];
    static unsigned next = 0;
    /* Results rotate through 64 static buffers, so a returned pointer keeps its text only until 64
       more calls have been made. */
    char* out = ring[next++ % 64];
    char sci[40];
    int nsig = 7, e = 0, rgt;
    if (x != x) return "NaN";
    if (x > 1.7976931348623157e308 || x < -1.7976931348623157e308) return x > 0 ? "Inf" : "-Inf";
    if (x == 0) return "0";
    /* Taking the magnitude fixes the layout: digits at 0 and 2 to 7, exponent sign at 9. */
    snprintf(sci, sizeof sci, "%.6e", x < 0 ? -x : x);
    while (nsig > 1 && sci[nsig] == '0') --nsig;
    for (const char* p = sci + 10; *p; ++p) e = e * 10 + (*p - '0');
    if (sci[9] == '-') e = -e;
    rgt = nsig - e - 1 > 0 ? nsig - e - 1 : 0;
    if ((e >= 0 ? e + 1 : 1) + (rgt > 0 ? rgt + 1 : 0) <= (nsig > 1 ? nsig + 1 : 1) + (e >= 100 || e <= -100 ? 5 : 4)) {
        snprintf(out, 40, "%.*f", rgt, x);
    } else {
        snprintf(out, 40, "%.*e", nsig - 1, x);
    }
    return out;
}

static double __zdo_bind_6(void) { double __zdo_arg_4 = 3.0; double __zdo_arg_5 = 4.0; return (__zdo_arg_4 + __zdo_arg_5); }
int main(void) {
    printf("%s\n", uast_r_digits((double)(__zdo_bind_3())));
    printf("%s\n", uast_r_digits((double)(__zdo_bind_6())));
    return 0;
}
