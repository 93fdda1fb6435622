/*
 * Prints negative integers in hex and octal as two's complement bits.
 */
#include <stdio.h>

int main(void) {
    int a = -1;
    int b = 255;
    long big = -2;
    for (int i = 0; i < 2; i++) {
        printf("%x %X %o|%8x|%-6x|%#x\n", a - i, -b, -8 + i, a, b, b);
    }
    printf("%lx %d\n", big, a);
    return 0;
}
