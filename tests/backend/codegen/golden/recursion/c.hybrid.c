#include <stdio.h>
#include <stdbool.h>
#include <math.h>

static double fact(double n) {
if ((n <= 1)) {
    return 1;
}
return (n * fact((n - 1)));
}

int main(void) {
    printf("%g\n", (double)(fact(5)));
    printf("%g\n", (double)(fact(10)));
    return 0;
}
