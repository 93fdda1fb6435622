/*
 * Runs a fixed sequence of branches, loops, an array walk and multi-name updates, and prints
 * results computed from constants alone.
 */
#include <stdio.h>

int add(int a, int b) {
    return a + b;
}

int main() {
    int x = 10;
    int y = x * 2 + 1;
    if (x > 5) {
        printf("big\n");
    } else if (x > 2) {
        printf("medium\n");
    } else {
        printf("small\n");
    }
    int i = 0;
    while (i < 3) {
        i++;
    }
    for (int k = 0; k < 3; k++) {
        printf("%d\n", k);
    }
    int items[] = {1, 2, 3};
    for (int j = 0; j < 3; j++) {
        printf("%d\n", items[j]);
    }
    int total = 0;
    /* The differences are 9, 7, 5, 3 and 1, so total ends at 25 and r below is 4. */
    for (int lo = 0, hi = 9; lo < hi; lo++, hi--) {
        total += hi - lo;
    }
    printf("%d\n", add(x, y));
    int r = total % 7;
    if (r % 2 == 0) {
        printf("even\n");
    }
    printf("%d%%\n", y % 4);
    int p = 5, q = 2;
    p += q;
    int big = p > q ? p : -q;
    p = 1, q = p + 1;
    printf("%d %d\n", p, q);
    printf("%d\n", (p - 9) / q);
    return 0;
}
