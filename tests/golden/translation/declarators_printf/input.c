/*
 * Prints integer results; division truncates, so -7 / 2 gives -3.
 */
#include <stdio.h>

int main(void) {
    int a = 3, b = 4;
    int total = a * b + 2;
    printf("%d %d\n", a, b);
    printf("total=%d\n", total);
    printf("%d %d\n", 23 / 4, -7 / 2);
    return 0;
}
