/*
 * Builds three lines of text from strings, integers and doubles and prints them. main cuts whole
 * values to long long and passes the others through uast_float_styled, which reworks the digits
 * found by go_float_text. uast_paste then joins the pieces with uast_text, and uast_print writes
 * the line.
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
    // True only for the infinities, as the bounds are the largest finite doubles.
    if (value > 1.7976931348623157e308 || value < -1.7976931348623157e308) {
        std::cout << (value > 0 ? "Inf" : "-Inf");
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value == 0 ? 0.0 : value);
    std::cout << text;
}
// Byte-sized integers are widened, or they would print as characters.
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
// Gets the shortest digits that read back as v from to_chars and lays them out, with an exponent
// below -4 or from 6 up. A whole number gets no point: 3.0 gives 3.
inline std::string go_float_text(double v) {
    if (v != v) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char buf[48];
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    // to_chars doesn't terminate its output, so the length comes from written.ptr.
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
    if (exp < -4 || exp >= 6) {
        out += digits[0];
        if (n > 1) out += "." + digits.substr(1);
        const int magnitude = exp < 0 ? -exp : exp;
        return out + "e" + (exp < 0 ? "-" : "+") + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
    }
    if (exp < 0) return out + "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    if (n <= exp + 1) return out + digits + std::string(static_cast<std::size_t>(exp + 1 - n), '0');
    // The point goes after exp + 1 digits: 35 with exponent 0 gives 3.5.
    return out + digits.substr(0, static_cast<std::size_t>(exp + 1)) + "." + digits.substr(static_cast<std::size_t>(exp + 1));
}

#include <algorithm>
#include <cmath>
#include <string>
// Takes the text of go_float_text apart and writes its digits in another layout. With java set,
// large and small values use the E form and whole numbers end in .0; otherwise all digits are
// written out.
inline std::string uast_float_styled(double v, bool java) {
    if (v != v) return "NaN";
    if (std::isinf(v)) return std::string(v > 0 ? "" : "-") + (java ? "Infinity" : "inf");
    // Taken from signbit so that negative zero keeps its sign.
    const std::string sign = std::signbit(v) ? "-" : "";
    std::string digits = "0";
    int exp = 0;
    if (v != 0) {
        const std::string t = go_float_text(std::fabs(v));
        const std::size_t e = t.find('e');
        // Without an e the position is npos, and substr then takes the whole text; the search for
        // the point below relies on the same rule.
        const std::string mantissa = t.substr(0, e);
        const std::size_t point = mantissa.find('.');
        const std::string whole = mantissa.substr(0, point);
        const std::string written = whole + (point == std::string::npos ? "" : mantissa.substr(point + 1));
        // Counts the leading zeros but leaves at least one digit: 0.05 is written as 005, so z is
        // 2.
        const std::size_t z = std::min(written.find_first_not_of('0'), written.size() - 1);
        // The exponent now belongs to the first nonzero digit: 7e+07 gives 7 + 1 - 1 - 0 = 7, and
        // 0.05 gives 0 + 1 - 1 - 2 = -2.
        exp = (e == std::string::npos ? 0 : std::stoi(t.substr(e + 1))) + static_cast<int>(whole.size()) - 1 -
              static_cast<int>(z);
        digits = written.substr(z);
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    }
    const int n = static_cast<int>(digits.size());
    if (java && (exp < -3 || exp >= 7)) {
        // The E form has at least one digit after the point, so 7e7 becomes 7.0E7.
        return sign + digits[0] + "." + (n > 1 ? digits.substr(1) : "0") + "E" + std::to_string(exp);
    }
    if (exp < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    if (n <= exp + 1) {
        return sign + digits + std::string(static_cast<std::size_t>(exp + 1 - n), '0') + (java ? ".0" : "");
    }
    return sign + digits.substr(0, static_cast<std::size_t>(exp + 1)) + "." + digits.substr(static_cast<std::size_t>(exp + 1));
}

#include <cstdio>
static std::string uast_text(double v) {
    char out[64];
    std::snprintf(out, sizeof out, "%.15g", v);
    return out;
}
static std::string uast_text(bool v) { return v ? "TRUE" : "FALSE"; }
// Takes what isn't exactly a double or bool; a long long comes here and is written without a
// point.
template <typename T>
std::string uast_text(const T& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}
template <typename... Args>
std::string uast_paste(const std::string& sep, const Args&... args) {
    std::string out;
    bool first = true;
    ((out += first ? std::string() : sep, out += uast_text(args), first = false), ...);
    return out;
}

int main() {
    auto n = 7.0;
    // The cast gives 7 while the styled half gives 3.5, so s is n=7 half=3.5.
    auto s = uast_paste(std::string(), "n=", (long long)(n), " half=", uast_float_styled((n / 2.0), true));
    uast_print(s);
    uast_print(uast_paste(std::string(), s, "!", s));
    // Prints big=7000000 d=3.0 e=7.0E7, showing the integer, the whole double and the E form.
    uast_print(uast_paste(std::string(), "big=", (long long)(((n * 1000000.0) + 0.0)), " d=", uast_float_styled((n - 4.0), true), " e=", uast_float_styled((n * 1.0E7), true)));
    return 0;
}
