/*
 * Prints a four-row table and its total, 83.75 over 10 items, then exercises printf widths, flags
 * and conversions.
 */
#include <stdio.h>

int main(void) {
    double total = 0.0;
    int count = 0;
    printf("%-8s|%6s|%10s\n", "item", "qty", "price");
    for (int i = 1; i <= 4; i++) {
        double price = i * 2.75 + 0.125;
        total = total + price * i;
        count = count + i;
        printf("%-8d|%6d|%10.2f\n", i, i * 3, price);
    }
    printf("total %.2f over %d items\n", total, count);
    printf("mean %8.3f, %e, %g, %G\n", total / count, total, total / 7, 0.00001234);
    printf("[%5d] [%-5d] [%05d] [%+d] [% d]\n", 42, 42, 42, -42, 42);
    printf("hex %x %X %#x, octal %o, char %c\n", 255, 255, 255, 8, 65);
    /* The first four values are exact in binary, so ties round to even: 2.5 prints 2, 3.5 prints
       4. */
    printf("ties %.2f %.1f %.0f %.0f %+.3e\n", 1157.625, 0.25, 2.5, 3.5, -0.0001234);
    printf("%s=%5.1f%%\n", "rate", 99.25);
    return 0;
}
