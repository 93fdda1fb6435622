/*
 * Sums 1000 alternating terms of the Leibniz series, printing 3.14059 for pi.
 */
#include <stdio.h>

int main(void) {
    double total = 0;
    double sign = 1;
    double k = 0;
    while (k < 1000) {
        total = total + sign / (2 * k + 1);
        sign = -sign;
        k = k + 1;
    }
    printf("%g\n", 4 * total);
    return 0;
}
