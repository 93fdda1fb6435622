#include <stdio.h>

int main(void) {
    int xs[3] = {7, 9, 11};
    int k = 4;
    printf("%d\n", xs[1] / 2);
    printf("%d\n", xs[2] / k);
    int tenths = (int) (((double) (xs[0])) / 2 * 10);
    printf("%d\n", tenths);
    printf("%d\n", (int) (2.75 * xs[0]));
    return 0;
}
