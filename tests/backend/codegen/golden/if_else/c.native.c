/*
 * Classifies 3.0 with strict comparisons and prints medium; a value of exactly 2 would be small.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>


int main(void) {
    double x = 3.0;
    if ((x > 5.0)) {
        printf("%s\n", "big");
    }
    else {
        if ((x > 2.0)) {
            printf("%s\n", "medium");
        }
        else {
            printf("%s\n", "small");
        }
    }
    return 0;
}
