#include <stdio.h>
#include <string.h>

int main(void) {
    int n = 3;
    const char *s = "zz";
    if (strcmp("cd", s) == 0) {
    } else if (n == 9) {
        n = n + 1;
    } else {
    }
    if (n > 2) {
    }
    printf("%d\n", n);
    return 0;
}
