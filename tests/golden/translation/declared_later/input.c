/*
 * The prototype lets main call cube before its definition appears.
 */
#include <stdio.h>

int cube(int x);

int main(void) {
    int k(3);
    puts("cubes");
    fprintf(stdout, "%d\n", cube(k));
    printf("%d\n", cube(k + 1) - 1);
    return 0;
}

int cube(int x) {
    return x * x * x;
}
