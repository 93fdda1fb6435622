/*
 * Prints 2, because s = 3.0 matches the second branch of an if chain that stands in for a switch
 * on doubles.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>


int main(void) {
    double s = 3.0;
    {
        double __zdo_switch_1 = s;
        if ((__zdo_switch_1 == 1.0)) {
            printf("%g\n", (double)(1.0));
        }
        else if ((__zdo_switch_1 == 2.0) || (__zdo_switch_1 == 3.0)) {
            printf("%g\n", (double)(2.0));
        }
        else {
            printf("%g\n", (double)(0.0));
        }
    }
    return 0;
}
