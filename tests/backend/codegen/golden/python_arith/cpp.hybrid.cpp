/*
 * Works out a few double expressions and prints each result on its own line. main does the
 * arithmetic in plain doubles, turns a result into text with py_float_text or cuts it to a long
 * long, and hands it to uast_print. That picks a uast_print_one overload by argument type, so
 * finished text and integers go through the general template.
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
    // Both limits are the largest finite double, so only the infinities get in here.
    if (value > 1.7976931348623157e308 || value < -1.7976931348623157e308) {
        std::cout << (value > 0 ? "Inf" : "-Inf");
        return;
    }
    char text[32];
    // Negative zero compares equal to 0 and is swapped for 0.0, since %g would print it as -0.
    std::snprintf(text, sizeof text, "%.15g", value == 0 ? 0.0 : value);
    std::cout << text;
}
// Without the cast std::cout would write the byte as a character, not a number.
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

#include <charconv>
#include <cmath>
#include <string>
inline std::string py_float_text(double v) {
    if (v != v) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
    char buf[48];
    // With no precision given, to_chars writes the fewest digits that read back as the same
    // double. It adds no terminator, so the string below is cut at written.ptr.
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const std::string s(buf, written.ptr);
    const std::size_t e = s.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (s[i] != '.') digits += s[i];
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exp = std::stoi(s.substr(e + 1));
    const int n = static_cast<int>(digits.size());
    std::string out = v < 0 ? "-" : "";
    // Exponents from -4 to 15 are written out in full; 3e16 has exponent 16 and becomes 3e+16.
    if (exp < -4 || exp >= 16) {
        out += digits[0];
        if (n > 1) out += "." + digits.substr(1);
        const int magnitude = exp < 0 ? -exp : exp;
        // The exponent has at least two digits, as in 5e-08.
        return out + "e" + (exp < 0 ? "-" : "+") + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
    }
    if (exp < 0) return out + "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    // Whole numbers are padded with zeros up to the point and keep a .0 tail: 3 gives 3.0.
    if (n <= exp + 1) return out + digits + std::string(static_cast<std::size_t>(exp + 1 - n), '0') + ".0";
    return out + digits.substr(0, static_cast<std::size_t>(exp + 1)) + "." + digits.substr(static_cast<std::size_t>(exp + 1));
}

int main() {
    auto x = 2.0;
    auto y = ((x * 3.0) + 0.0);
    uast_print((long long)(y));
    auto d = 3.0;
    uast_print(py_float_text(d));
    uast_print(py_float_text((x / 2.0)));
    uast_print(py_float_text((x / 3.0)));
    uast_print(py_float_text((d * 1e16)));
    uast_print(py_float_text((1e-7 / 2.0)));
    uast_print(py_float_text(((-d) * 0.0)));
    // The product exceeds the double range and becomes infinity, so big - big below is NaN.
    auto big = (1e308 * 10.0);
    uast_print(py_float_text(big));
    uast_print(py_float_text((big - big)));
    uast_print(py_float_text((d / 8.0)));
    uast_print((long long)(((y * 1000000.0) + 0.0)));
    return 0;
}
