#include <stdio.h>
#include <stdbool.h>
#include <math.h>

static double add(double a, double b) {
return (a + b);
}

static double __zdo_bind_3(void) { double __zdo_arg_1 = 1.0; double __zdo_arg_2 = 2.0; return (__zdo_arg_1 + __zdo_arg_2); }
static double __zdo_bind_6(void) { double __zdo_arg_4 = 3.0; double __zdo_arg_5 = 4.0; return (__zdo_arg_4 + __zdo_arg_5); }
int main(void) {
    printf("%g\n", (double)(__zdo_bind_3()));
    printf("%g\n", (double)(__zdo_bind_6()));
    return 0;
}
