<<prelude>>
static RValue uast_joined_digits(const RValue& v) {
    const double* p = std::get_if<double>(&v.v);
    // A vector holding exactly one element counts as that element. If the element is not a double,
    // get_if makes p null and v comes back unchanged below.
    if (auto items = std::get_if<std::vector<RValue>>(&v.v)) {
        if (items->size() == 1) p = std::get_if<double>(&(*items)[0].v);
    }
    if (p == nullptr) return v;
    const double x = *p;
    // The negated comparison is also true for NaN, so NaN and infinities are returned as they are.
    // The bound lies just under 2^63, which keeps the cast to long long in range.
    if (!(std::fabs(x) < 9.2e18)) return v;
    return RValue(std::string(std::to_string(static_cast<long long>(x))));
}

#include <charconv>
#include <cmath>
#include <string>
// Takes the shortest digits that read back as v, together with their decimal exponent, and lays
// them out as plain decimals or with an exponent.
inline std::string go_float_text(double v) {
    if (v != v) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char buf[48];
    // Without a precision, to_chars writes the shortest round-trip form, such as 1.25e+01. The
    // sign is left out here and put back through out.
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const std::string s(buf, written.ptr);
    const std::size_t e = s.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (s[i] != '.') digits += s[i];
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // exp is the power of ten of the first digit; stoi accepts the sign, so "+06" gives 6.
    const int exp = std::stoi(s.substr(e + 1));
    const int n = static_cast<int>(digits.size());
    std::string out = v < 0 ? "-" : "";
    // 1234567 has exp 6 and becomes 1.234567e+06, while 123456 has exp 5 and stays plain.
    if (exp < -4 || exp >= 6) {
        out += digits[0];
        if (n > 1) out += "." + digits.substr(1);
        const int magnitude = exp < 0 ? -exp : exp;
        return out + "e" + (exp < 0 ? "-" : "+") + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
    }
    if (exp < 0) return out + "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    // For 1200 the digits are "12" and exp is 3, so two zeros are appended.
    if (n <= exp + 1) return out + digits + std::string(static_cast<std::size_t>(exp + 1 - n), '0');
    return out + digits.substr(0, static_cast<std::size_t>(exp + 1)) + "." + digits.substr(static_cast<std::size_t>(exp + 1));
}

#include <algorithm>
#include <cmath>
#include <string>
// Recovers digits and exponent from the text of go_float_text and lays them out again, with Java's
// spellings when java is set.
inline std::string uast_float_styled(double v, bool java) {
    if (v != v) return "NaN";
    if (std::isinf(v)) return std::string(v > 0 ? "" : "-") + (java ? "Infinity" : "inf");
    const std::string sign = std::signbit(v) ? "-" : "";
    std::string digits = "0";
    int exp = 0;
    if (v != 0) {
        const std::string t = go_float_text(std::fabs(v));
        const std::size_t e = t.find('e');
        const std::string mantissa = t.substr(0, e);
        const std::size_t point = mantissa.find('.');
        const std::string whole = mantissa.substr(0, point);
        const std::string written = whole + (point == std::string::npos ? "" : mantissa.substr(point + 1));
        // Skips leading zeros: 0.05 gives written "005" and z 2, so exp is 0 + 1 - 1 - 2 = -2 and
        // digits is "5".
        const std::size_t z = std::min(written.find_first_not_of('0'), written.size() - 1);
        exp = (e == std::string::npos ? 0 : std::stoi(t.substr(e + 1))) + static_cast<int>(whole.size()) - 1 -
              static_cast<int>(z);
        digits = written.substr(z);
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    }
    const int n = static_cast<int>(digits.size());
    // 70000000 has exp 7 and becomes 7.0E7; 0.001 has exp -3 and stays plain.
    if (java && (exp < -3 || exp >= 7)) {
        return sign + digits[0] + "." + (n > 1 ? digits.substr(1) : "0") + "E" + std::to_string(exp);
    }
    if (exp < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    if (n <= exp + 1) {
        // A whole number keeps a ".0" in the Java style: 3 becomes 3.0.
        return sign + digits + std::string(static_cast<std::size_t>(exp + 1 - n), '0') + (java ? ".0" : "");
    }
    return sign + digits.substr(0, static_cast<std::size_t>(exp + 1)) + "." + digits.substr(static_cast<std::size_t>(exp + 1));
}

static RValue uast_joined_float(const RValue& v) {
    const double* p = std::get_if<double>(&v.v);
    if (auto items = std::get_if<std::vector<RValue>>(&v.v)) {
        if (items->size() == 1) p = std::get_if<double>(&(*items)[0].v);
    }
    if (p == nullptr) return v;
    const double x = *p;
    return RValue(std::string(uast_float_styled(x, true)));
}

int main() {
    auto n = RValue((double)7);
    auto s = r_call("character", "paste0", {RValue("n="), uast_joined_digits(n), RValue(" half="), uast_joined_float(r_call("arithmetic", "__binary_/", {n, RValue((double)2.0)}))});
    r_call("runtime", "print", {s});
    r_call("runtime", "print", {r_call("character", "paste0", {s, RValue("!"), s})});
    // The same kind of value takes two forms: 7000000 through uast_joined_digits is plain digits,
    // while 70000000 through uast_joined_float is 7.0E7.
    r_call("runtime", "print", {r_call("character", "paste0", {RValue("big="), uast_joined_digits(r_call("arithmetic", "__binary_+", {r_call("arithmetic", "__binary_*", {n, RValue((double)1000000)}), RValue((double)0)})), RValue(" d="), uast_joined_float(r_call("arithmetic", "__binary_-", {n, RValue((double)4.0)})), RValue(" e="), uast_joined_float(r_call("arithmetic", "__binary_*", {n, RValue((double)1.0E7)}))})});
    return 0;
}
