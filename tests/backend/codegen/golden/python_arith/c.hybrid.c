/*
 * Multiplies 2 by 3 as doubles and prints the integer 6.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>


int main(void) {
    double x = 2.0;
    double y = (x * 3.0);
    printf("%lld\n", (long long)(y));
    return 0;
}
