/*
 * Multiplies down to n <= 1, printing 120 and 3.6288e+06.
 */
#include <stdio.h>

double fact(double n) {
    if (n <= 1) {
        return 1;
    }
    return n * fact(n - 1);
}

int main(void) {
    printf("%g\n", fact(5));
    printf("%g\n", fact(10));
    return 0;
}
