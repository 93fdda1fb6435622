/*
 * Writes x=4 on one line, then sum 6.5 and a trailing space on the next.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>


int main(void) {
    double x = 4.0;
    printf("%s", "x=");
    printf("%g", (double)(x));
    printf("%s", "\n");
    printf("%s %g %s", "sum", (double)((x + 2.5)), "\n");
    return 0;
}
