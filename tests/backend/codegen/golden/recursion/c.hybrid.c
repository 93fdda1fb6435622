/*
 * Prints 5! and 10! from a recursive double function, as 120 and 3.6288e+06.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>

static double fact(double n) {
if ((n <= 1.0)) {
    return 1.0;
}
return (n * fact((n - 1.0)));
}

int main(void) {
    printf("%g\n", (double)(fact(5.0)));
    printf("%g\n", (double)(fact(10.0)));
    return 0;
}
