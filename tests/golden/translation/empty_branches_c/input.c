#include <stdio.h>

int main(void) {
    int n = 3;
    if (n == 4) {
    } else if (n == 9) {
        n = n + 1;
    } else {
    }
    if (n > 2) {
    }
    printf("%d\n", n);
    return 0;
}
