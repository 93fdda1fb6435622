#include <stdio.h>

int main(void) {
    char *name = "bob";
    const char *greeting = "hello";
    int count = 100000;
    printf("%s\n", name);
    printf("%s, %s!\n", greeting, name);
    puts(greeting);
    printf("%d\n", count);
    return 0;
}
