/*
 * Prints integer divisions, remainders and casts over array elements, variables and negative call
 * results.
 */
#include <stdio.h>

int twice(int a) {
    return a * 2;
}

int main(void) {
    int xs[] = {24, 11, 19};
    int n = 5;
    printf("%d\n", xs[1] / 5);
    printf("%d\n", xs[2] / n);
    printf("%d\n", (twice(n) + 3) % 4);
    printf("%d\n", (twice(-n) - 1) / 4);
    printf("%d\n", (int) -2.5 + n / -7);
    return 0;
}
