/*
 * Counts a double from 0 up to 3 and prints it.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>


int main(void) {
    double i = 0.0;
    while ((i < 3.0)) {
        i = (i + 1.0);
    }
    printf("%g\n", (double)(i));
    return 0;
}
