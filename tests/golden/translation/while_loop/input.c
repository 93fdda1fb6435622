/*
 * Sums 1 to 5 in doubles; %g prints the total as 15.
 */
#include <stdio.h>

int main(void) {
    double i = 1;
    double total = 0;
    while (i <= 5) {
        total = total + i;
        i = i + 1;
    }
    printf("%g\n", total);
    return 0;
}
