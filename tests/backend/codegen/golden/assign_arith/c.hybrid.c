/*
 * Combines 10 and 4 as plain doubles and prints 3.5, then 37.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>


int main(void) {
    double x = 10.0;
    double y = 4.0;
    double z = ((x + y) / y);
    printf("%g\n", (double)(z));
    double w = ((x * y) - 3.0);
    printf("%g\n", (double)(w));
    return 0;
}
