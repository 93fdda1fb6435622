/*
 * Integer arguments convert to double, so the areas print 12 and 5.
 */
#include <stdio.h>

double area(double w, double h) {
    return w * h;
}

int main(void) {
    printf("%g\n", area(3, 4));
    printf("%g\n", area(2.5, 2));
    return 0;
}
