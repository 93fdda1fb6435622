/*
 * Prints 3 and 7 by running two lambdas on the spot, each binding its arguments to locals before
 * adding them. A variadic printer puts spaces between its arguments and ends the line.
 */
#include <iostream>
#include <functional>
#include <vector>
#include <any>
#include <sstream>
#include <string>
#include <iomanip>
#include <cctype>
#include <typeinfo>
#include <cmath>
#include <stdexcept>

template <typename T>
void uast_print_one(const T& value) { std::cout << value; }

template <typename T>
void uast_print_one(const std::vector<T>& values) {
    std::cout << "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) std::cout << ", ";
        uast_print_one(values[i]);
    }
    std::cout << "]";
}

// The fold over the comma operator runs left to right, and first is cleared after each value, so a
// space comes before every argument except the first.
template <typename... Args>
void uast_print(const Args&... args) {
    bool first = true;
    ((std::cout << (first ? "" : " "), uast_print_one(args), first = false), ...);
    std::cout << std::endl;
}


int main() {
    auto add = [&](double a, double b) {
        return (a + b);
    };
    uast_print([&]() -> double { double __zdo_arg_1 = 1.0; double __zdo_arg_2 = 2.0; return (__zdo_arg_1 + __zdo_arg_2); }());
    uast_print([&]() -> double { double __zdo_arg_3 = 3.0; double __zdo_arg_4 = 4.0; return (__zdo_arg_3 + __zdo_arg_4); }());
    return 0;
}
