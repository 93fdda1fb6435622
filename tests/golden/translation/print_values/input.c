/*
 * Prints doubles with %g, which drops trailing zeros: 42, 3.5, 50.
 */
#include <stdio.h>

int main(void) {
    double x = 42;
    printf("%g\n", x);
    printf("%g\n", 3.5);
    printf("%s\n", "hello");
    double y = x + 8;
    printf("%g\n", y);
    return 0;
}
