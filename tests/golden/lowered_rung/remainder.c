/*
 * Takes remainders of call results, printing 4, -4 and 2.
 */
#include <stdio.h>

int twice(int v) { return v * 2; }

int main(void) {
    int a = 17;
    printf("%d\n", twice(a) % 5);
    printf("%d\n", twice(-a) % 5);
    int r = (a - twice(3)) % (twice(2) - 1);
    printf("%d\n", r);
    return 0;
}
