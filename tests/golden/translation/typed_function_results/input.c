/*
 * Each call prints a line, so the output also shows the order of calls.
 */
#include <stdio.h>

int twice(int a) {
    printf("twice %d\n", a);
    return a * 2;
}

int main(void) {
    int n = 5;
    int r = (twice(n) + 3) % 4;
    printf("%d\n", r);
    int q = (twice(-n) - 1) / 4;
    printf("%d\n", q);
    return 0;
}
