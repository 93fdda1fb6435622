<<prelude>>
static RValue uast_joined_digits(const RValue& v) {
    // The number may sit directly in v or be the only element of a vector. get_if gives null for
    // any other type, so p stays null for text, for longer or empty vectors and for a single
    // element that isn't a double.
    const double* p = std::get_if<double>(&v.v);
    if (auto items = std::get_if<std::vector<RValue>>(&v.v)) {
        if (items->size() == 1) p = std::get_if<double>(&(*items)[0].v);
    }
    if (p == nullptr) return v;
    const double x = *p;
    // The limit lies just under 2^63, about 9.22e18, beyond which the cast to long long is
    // undefined. NaN fails each comparison, so the negated test sends it back unchanged too.
    if (!(std::fabs(x) < 9.2e18)) return v;
    // The cast drops the fraction toward zero, so 6.9 would give the text 6.
    return RValue(std::string(std::to_string(static_cast<long long>(x))));
}

#include <charconv>
#include <cmath>
#include <string>
// Formats a double with the fewest digits that read back to the same value. NaN, infinities and
// zeros are answered first, because the code below expects a mantissa, an 'e' and an exponent.
inline std::string py_float_text(double v) {
    if (v != v) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
    char buf[48];
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const std::string s(buf, written.ptr);
    // For 0.375 the text is 3.75e-01, which splits into the digits 375 and the exponent -1.
    const std::size_t e = s.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (s[i] != '.') digits += s[i];
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exp = std::stoi(s.substr(e + 1));
    const int n = static_cast<int>(digits.size());
    std::string out = v < 0 ? "-" : "";
    if (exp < -4 || exp >= 16) {
        out += digits[0];
        if (n > 1) out += "." + digits.substr(1);
        const int magnitude = exp < 0 ? -exp : exp;
        return out + "e" + (exp < 0 ? "-" : "+") + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
    }
    // The zeros fill the gap after the point: exponent -1 needs none, -3 needs two.
    if (exp < 0) return out + "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    if (n <= exp + 1) return out + digits + std::string(static_cast<std::size_t>(exp + 1 - n), '0') + ".0";
    return out + digits.substr(0, static_cast<std::size_t>(exp + 1)) + "." + digits.substr(static_cast<std::size_t>(exp + 1));
}

// Unwraps its argument like uast_joined_digits but has no range check, because py_float_text has a
// text for infinity and NaN. Whatever isn't a number is returned as it came.
static RValue uast_joined_float(const RValue& v) {
    const double* p = std::get_if<double>(&v.v);
    if (auto items = std::get_if<std::vector<RValue>>(&v.v)) {
        if (items->size() == 1) p = std::get_if<double>(&(*items)[0].v);
    }
    if (p == nullptr) return v;
    const double x = *p;
    return RValue(std::string(py_float_text(x)));
}

int main() {
    auto x = RValue((double)2);
    auto y = r_call("arithmetic", "__binary_+", {r_call("arithmetic", "__binary_*", {x, RValue((double)3)}), RValue((double)0)});
    r_call("runtime", "print", {uast_joined_digits(y)});
    auto d = RValue((double)3.0);
    r_call("runtime", "print", {uast_joined_float(d)});
    r_call("runtime", "print", {uast_joined_float(r_call("arithmetic", "__binary_/", {x, RValue((double)2)}))});
    r_call("runtime", "print", {uast_joined_float(r_call("arithmetic", "__binary_/", {x, RValue((double)3)}))});
    r_call("runtime", "print", {uast_joined_float(r_call("arithmetic", "__binary_*", {d, RValue((double)1e16)}))});
    r_call("runtime", "print", {uast_joined_float(r_call("arithmetic", "__binary_/", {RValue((double)1e-7), RValue((double)2)}))});
    // The sign is flipped by multiplying by -1; py_float_text writes a negative zero as -0.0.
    r_call("runtime", "print", {uast_joined_float(r_call("arithmetic", "__binary_*", {r_call("arithmetic", "__binary_*", {RValue((double)-1), d}), RValue((double)0.0)}))});
    auto big = r_call("arithmetic", "__binary_*", {RValue((double)1e308), RValue((double)10)});
    r_call("runtime", "print", {uast_joined_float(big)});
    r_call("runtime", "print", {uast_joined_float(r_call("arithmetic", "__binary_-", {big, big}))});
    r_call("runtime", "print", {uast_joined_float(r_call("arithmetic", "__binary_/", {d, RValue((double)8)}))});
    r_call("runtime", "print", {uast_joined_digits(r_call("arithmetic", "__binary_+", {r_call("arithmetic", "__binary_*", {y, RValue((double)1000000)}), RValue((double)0)}))});
    return 0;
}
