/*
 * Prints 1 to 4, then 30, the sum of their squares.
 */
#include <stdio.h>

int main(void) {
    double s = 0;
    for (int k = 1; k <= 4; k++) {
        s = s + k * k;
        printf("%d\n", k);
    }
    printf("%g\n", s);
    return 0;
}
