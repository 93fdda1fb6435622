/*
 * Assigns variables after declaring them; total / 2 divides as integers, so ratio is 10, not 10.5.
 */
#include <stdio.h>

int main(void) {
    int a;
    long total;
    double ratio;
    int sign;
    a = 7;
    total = a * 3;
    ratio = total / 2;
    if (total > 20) {
        sign = 1;
    } else {
        sign = -1;
    }
    printf("%d\n", a / 2);
    printf("%ld\n", total);
    printf("%g\n", ratio);
    printf("%d\n", sign);
    return 0;
}
