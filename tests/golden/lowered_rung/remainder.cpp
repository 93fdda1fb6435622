/*
 * Streams remainders that keep the dividend's sign, printing 4, -4 and 2.
 */
#include <iostream>

int twice(int v) { return v * 2; }

int main() {
    int a = 17;
    std::cout << twice(a) % 5 << std::endl;
    std::cout << twice(-a) % 5 << std::endl;
    int r = (a - twice(3)) % (twice(2) - 1);
    std::cout << r << std::endl;
    return 0;
}
