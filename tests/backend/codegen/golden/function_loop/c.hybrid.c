/*
 * Adds the whole numbers 1 to 4 in a loop and prints 10.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>

static double total(double n) {
double s = 0.0;
double i = 0.0;
while ((i < n)) {
    i = (i + 1.0);
    s = (s + i);
}
return s;
}

int main(void) {
    printf("%g\n", (double)(total(4.0)));
    return 0;
}
