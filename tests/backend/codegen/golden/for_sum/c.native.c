/*
 * Sums a fixed array of doubles by index and prints 6.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>


int main(void) {
    double v[] = {1.0, 2.0, 3.0};
    double s = 0.0;
    double *__sequence_1 = v;
    /* Must be taken from the array v; sizeof on the pointer would give the pointer's size. */
    size_t __sequence_1_len = sizeof(v) / sizeof(double);
    for (size_t __index_1 = 0; __index_1 < __sequence_1_len; ++__index_1) {
        double x = __sequence_1[__index_1];
        s = (s + x);
    }
    printf("%g\n", (double)(s));
    return 0;
}
