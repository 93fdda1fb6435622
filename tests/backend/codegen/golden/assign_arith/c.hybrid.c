#include <stdio.h>
#include <stdbool.h>
#include <math.h>


int main(void) {
    double x = 10;
    double y = 4;
    double z = ((x + y) / y);
    printf("%g\n", (double)(z));
    double w = ((x * y) - 3);
    printf("%g\n", (double)(w));
    return 0;
}
