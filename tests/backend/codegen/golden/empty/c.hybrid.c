/*
 * Does nothing and exits with status 0, which reports success.
 */
#include <stdio.h>
#include <stdbool.h>
#include <math.h>


int main(void) {
    return 0;
}
