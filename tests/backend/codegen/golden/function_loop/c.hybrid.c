#include <stdio.h>
#include <stdbool.h>
#include <math.h>

static double total(double n) {
double s = 0;
double i = 0;
while ((i < n)) {
    i = (i + 1);
    s = (s + i);
}
return s;
}

int main(void) {
    printf("%g\n", (double)(total(4)));
    return 0;
}
