/*
 * Takes one branch per chain: 7 fails the first test and prints medium, 2 fails both and prints
 * small.
 */
#include <stdio.h>

int main(void) {
    double x = 7;
    if (x > 10) {
        printf("%s\n", "big");
    } else if (x > 5) {
        printf("%s\n", "medium");
    } else {
        printf("%s\n", "small");
    }
    double y = 2;
    if (y > 10) {
        printf("%s\n", "big");
    } else if (y > 5) {
        printf("%s\n", "medium");
    } else {
        printf("%s\n", "small");
    }
    return 0;
}
