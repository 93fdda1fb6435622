/*
 * Declares first and assigns later; both branches set sign before it is printed, here as 1.
 */
#include <iostream>

int main() {
    int a;
    long total;
    double ratio;
    int sign;
    a = 7;
    total = a * 3;
    ratio = total / 2;
    if (total > 20) {
        sign = 1;
    } else {
        sign = -1;
    }
    std::cout << a / 2 << std::endl;
    std::cout << total << std::endl;
    std::cout << ratio << std::endl;
    std::cout << sign << std::endl;
    return 0;
}
