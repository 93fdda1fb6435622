#include <stdio.h>
#include <stdbool.h>
#include <math.h>


int main(void) {
    double s = 3;
    {
        double __zdo_switch_1 = s;
        if ((__zdo_switch_1 == 1)) {
            printf("%g\n", (double)(1));
        }
        else if ((__zdo_switch_1 == 2) || (__zdo_switch_1 == 3)) {
            printf("%g\n", (double)(2));
        }
        else {
            printf("%g\n", (double)(0));
        }
    }
    return 0;
}
