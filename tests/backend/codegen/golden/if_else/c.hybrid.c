/*
 * Prints medium, since 3 is not above 5 but is above 2.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>


int main(void) {
    double x = 3;
    if ((x > 5)) {
        printf("%s\n", "big");
    }
    else {
        if ((x > 2)) {
            printf("%s\n", "medium");
        }
        else {
            printf("%s\n", "small");
        }
    }
    return 0;
}
