/*
 * Counts three steps, then prints the total 25164150, its truncated seventh 3594878 and its
 * negation.
 */
#include <stdio.h>

int main(void) {
    int total = 0;
    int steps = 0;
    for (int i = 1; i <= 3; i++) {
        total = total + i * 4194025;
        steps++;
        printf("%d\n", steps);
    }
    printf("%d\n", total);
    printf("%d\n", total / 7);
    printf("%d\n", -total);
    return 0;
}
