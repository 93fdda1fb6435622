/*
 * Prints and compares C strings; strcmp orders by bytes, so bo comes before bob and letter case
 * matters.
 */
#include <stdio.h>
#include <string.h>

int total(int a, int b) {
    return a + b;
}

int report(void) {
    int first = total(2, 3);
    /* From here the local hides the function total, so the call has to come first; 5 becomes 10. */
    int total = first * 2;
    printf("%d\n", total);
    return total;
}

int main(void) {
    char *name = "bob";
    const char *greeting = "hello";
    int count = 100000;
    printf("%s\n", name);
    printf("%s, %s!\n", greeting, name);
    puts(greeting);
    printf("%d\n", count);
    printf("%d\n", report() + 1);
    if (strcmp(name, greeting) < 0) puts("bob first");
    if (strcmp(greeting, name) > 0) puts("hello after");
    if (strcmp(name, "bob") == 0) puts("same");
    if (strcmp("bo", name) < 0) puts("shorter first");
    if (strcmp(name, "Bob") != 0) puts("case counts");
    return 0;
}
