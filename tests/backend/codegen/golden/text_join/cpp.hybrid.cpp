/*
 * Joins strings and doubles into a std::string and prints it. uast_paste turns each argument into
 * text with the uast_text overload for its type, and uast_print writes the result followed by a
 * newline. The two lines are n=7 half=3.5 and that text twice with an exclamation mark between.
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
    // Keeps a negative zero from showing as -0.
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

#include <cstdio>
static std::string uast_text(double v) {
    char out[64];
    // Up to 15 significant digits with no trailing zeros, so 7.0 is written as 7.
    std::snprintf(out, sizeof out, "%.15g", v);
    return out;
}
static std::string uast_text(bool v) { return v ? "TRUE" : "FALSE"; }
// String literals land here and not in the bool overload, because binding the array is an exact
// match while bool would need a conversion.
template <typename T>
std::string uast_text(const T& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}
// The arguments are joined from left to right, with sep before each but the first; no arguments
// give an empty string.
template <typename... Args>
std::string uast_paste(const std::string& sep, const Args&... args) {
    std::string out;
    bool first = true;
    ((out += first ? std::string() : sep, out += uast_text(args), first = false), ...);
    return out;
}

int main() {
    auto n = 7.0;
    auto s = uast_paste(std::string(), "n=", n, " half=", (n / 2.0));
    uast_print(s);
    uast_print(uast_paste(std::string(), s, "!", s));
    return 0;
}
