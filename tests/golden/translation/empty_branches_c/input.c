/*
 * Passes through empty branches that change nothing, so n stays 3 until the last chain makes it 6.
 */
#include <stdio.h>

int main(void) {
    int n = 3;
    if (n == 4) {
    } else if (n == 9) {
        n = n + 1;
    } else {
    }
    if (n > 2) {
    }
    printf("%d\n", n);
    int m = -5;
    printf("%d\n", m / 7);
    if (n != 3) {
        n = 5;
    } else if (n > m) {
        n = 6;
    }
    printf("%d %d\n", m / 2, n);
    return 0;
}
