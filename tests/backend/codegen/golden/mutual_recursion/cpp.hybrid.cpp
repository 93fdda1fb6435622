/*
 * Prints 7 and 6 from two lambdas that call each other while counting n down to 0.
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

template <typename... Args>
void uast_print(const Args&... args) {
    bool first = true;
    ((std::cout << (first ? "" : " "), uast_print_one(args), first = false), ...);
    std::cout << std::endl;
}


int main() {
    // Declared empty so that ping can capture it by reference. It must be assigned before the
    // first call to ping that recurses, because calling an empty std::function throws.
    std::function<double(double)> pong;
    std::function<double(double)> ping = [&](double n) -> double {
        if ((n <= 0.0)) {
            return 0.0;
        }
        return (1.0 + pong((n - 1.0)));
    };
    pong = [&](double n) -> double {
        // Testing <= also ends the recursion for fractions, which step past 0: 0.5 becomes -0.5.
        if ((n <= 0.0)) {
            return 0.0;
        }
        return (2.0 + ping((n - 1.0)));
    };
    uast_print(ping(5.0));
    uast_print(pong(4.0));
    return 0;
}
