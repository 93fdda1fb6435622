/*
 * Places conditions and loops on one line or with their bodies below, printing big, 10, 1, large,
 * done and 2.
 */
#include <stdio.h>

int twice(int v) { return v * 2; }

int main(void) {
    int n = 7;
    int s = 0;
    if (n > 5) printf("%s\n", "big"); else printf("%s\n", "small");
    for (int i = 1; i <= 4; i++) s += i;
    printf("%d\n", s);
    while (s > 3) s -= 3;
    printf("%d\n", s);
    if (n > 10)
        printf("%s\n", "huge");
    else if (n > 6)
        printf("%s\n", "large");
    else
        printf("%s\n", "fair");
    printf("%s\n", "done");
    printf("%d\n", twice(s));
    return 0;
}
