/*
 * Two functions call each other with n falling by 1, adding 1 or 2 per step, and print 7 and 6.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>

static double pong(double n);

static double ping(double n) {
if ((n <= 0)) {
    return 0;
}
return (1 + pong((n - 1)));
}

static double pong(double n) {
if ((n <= 0)) {
    return 0;
}
return (2 + ping((n - 1)));
}

int main(void) {
    printf("%g\n", (double)(ping(5)));
    printf("%g\n", (double)(pong(4)));
    return 0;
}
