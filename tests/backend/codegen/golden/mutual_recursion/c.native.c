/*
 * Counts n down through two functions that call each other and prints 7 and 6.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>

/* Declared early because ping calls it before its definition. */
static double pong(double n);

static double ping(double n) {
if ((n <= 0.0)) {
    return 0.0;
}
return (1.0 + pong((n - 1.0)));
}

static double pong(double n) {
if ((n <= 0.0)) {
    return 0.0;
}
return (2.0 + ping((n - 1.0)));
}

int main(void) {
    printf("%g\n", (double)(ping(5.0)));
    printf("%g\n", (double)(pong(4.0)));
    return 0;
}
