<<prelude>>
template <typename T>
void uast_print_one(const T& value) { std::cout << value; }

// Being a non-template, this overload beats the generic one for doubles and fixes the spelling of
// NaN and the infinities itself.
inline void uast_print_one(double value) {
    if (value != value) { std::cout << "NaN"; return; }
    if (value > 1.7976931348623157e308 || value < -1.7976931348623157e308) {
        std::cout << (value > 0 ? "Inf" : "-Inf");
        return;
    }
    char text[32];
    // Negative zero compares equal to 0, so it is replaced and prints without a sign. Fifteen
    // digits hide rounding noise: 0.1 + 0.2 shows as 0.3.
    std::snprintf(text, sizeof text, "%.15g", value == 0 ? 0.0 : value);
    std::cout << text;
}
// A stream would write this type as a character, so 65 would appear as A without the cast.
inline void uast_print_one(signed char value) { std::cout << static_cast<int>(value); }
inline void uast_print_one(unsigned char value) { std::cout << static_cast<unsigned>(value); }

// Elements go back through the overload set, so nested vectors print as nested brackets.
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

static double uast_sum_f64(const std::vector<double>& v) { double s=0; for (double x : v) s += x; return s; }

// Returns an owning string, so each result stays valid regardless of later calls.
static std::string uast_r_digits(double x) {
    if (x != x) return "NaN";
    if (x > 1.7976931348623157e308 || x < -1.7976931348623157e308) return x > 0 ? "Inf" : "-Inf";
    if (x == 0) return "0";
    char sci[40];
    char out[40];
    std::snprintf(sci, sizeof sci, "%.6e", x < 0 ? -x : x);
    int nsig = 7;
    while (nsig > 1 && sci[nsig] == '0') --nsig;
    int e = 0;
    for (const char* p = sci + 10; *p; ++p) e = e * 10 + (*p - '0');
    if (sci[9] == '-') e = -e;
    // Counts the decimals needed to show each kept digit: 1234.5 has nsig 5 and e 3, giving 1.
    int rgt = nsig - e - 1 > 0 ? nsig - e - 1 : 0;
    // For 0.0001 the fixed form needs 6 characters and the scientific one 5, so the result is
    // 1e-04.
    if ((e >= 0 ? e + 1 : 1) + (rgt > 0 ? rgt + 1 : 0) <= (nsig > 1 ? nsig + 1 : 1) + (e >= 100 || e <= -100 ? 5 : 4)) {
        std::snprintf(out, sizeof out, "%.*f", rgt, x);
    } else {
        std::snprintf(out, sizeof out, "%.*e", nsig - 1, x);
    }
    return out;
}

int main() {
    auto x = RValue((double)4);
    auto y = r_call("arithmetic", "__binary_*", {x, RValue((double)2)});
    r_call("runtime", "print", {y});
    auto m = r_call("reduction", "max", {r_call("runtime", "c", {x, RValue((double)7)})});
    r_call("runtime", "print", {m});
    auto v = std::vector<double>{1.0, 2.0, 3.0};
    uast_print(uast_r_digits(static_cast<double>(uast_sum_f64(v))));
    r_call("runtime", "print", {r_call("arithmetic", "__binary_+", {x, y})});
    return 0;
}
