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
#include <cstdint>
#include <cstdio>

template <typename T>
void uast_print_one(const T& value) { std::cout << value; }

inline void uast_print_one(double value) {
    if (value != value) { std::cout << "NaN"; return; }
    if (value > 1.7976931348623157e308 || value < -1.7976931348623157e308) {
        std::cout << (value > 0 ? "Inf" : "-Inf");
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value == 0 ? 0.0 : value);
    std::cout << text;
}
inline void uast_print_one(signed char value) { std::cout << static_cast<int>(value); }
inline void uast_print_one(unsigned char value) { std::cout << static_cast<unsigned>(value); }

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
    auto x = 2.0;
    auto y = (x * 3.0);
    uast_print((long long)(y));
    return 0;
}
