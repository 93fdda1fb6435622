/*
 * Uses plain numbers as conditions: zero is false and anything else true, even for a double.
 */
#include <stdio.h>

double half(double v) {
    return v / 2;
}

int main(void) {
    int z = 3;
    if (z) printf("yes\n");
    int n = 3;
    while (n) {
        printf("%d\n", n);
        n = n - 1;
    }
    if (!n) printf("zero\n");
    if (z && n == 0) printf("both\n");
    if (n || z > 5) printf("either\n");
    else printf("neither\n");
    int i = 0;
    int count = 0;
    while (i < 10) {
        i = i + 1;
        /* The remainder is zero for 3, 6 and 9, so count ends at 7. */
        if (i % 3) count = count + 1;
    }
    printf("%d\n", count);
    if (half(4) - 2) printf("odd\n");
    else printf("even\n");
    return 0;
}
