/*
 * Builds each line from several calls that mostly print no line end, so the first reads i=1 sum:
 * 2.5 odd, plus a trailing blank.
 */
#include <stdio.h>

int main(void) {
    double total = 0;
    for (int i = 1; i <= 4; i++) {
        total = total + i * 2.5;
        printf("i=");
        printf("%d", i);
        putchar(' ');
        printf("sum: %g ", total);
        if (i % 2 == 0) {
            printf("even\n");
        } else {
            printf("odd ");
            putchar('\n');
        }
    }
    int n = 7;
    printf("%d", n);
    putchar('/');
    printf("%d", n * 3);
    printf("\n");
    printf("done %d \n", 3);
    return 0;
}
