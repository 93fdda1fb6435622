#include <algorithm>
#include <any>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

struct RInteger {
    uint64_t raw = 0;
    int bits = 64;
    bool sign = true;
};

class RValue;

// A number as R writes it: up to fifteen significant digits, so a whole
// number below 1e15 in full (3628800, not 3.6288e+06); NaN and the
// infinities in R's spelling.
static std::string r_number_text(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Inf" : "-Inf";
    if (d == 0) return "0";
    char out[32];
    std::snprintf(out, sizeof out, "%.15g", d);
    return out;
}

template <class T>
struct r_is_plain_class
    : std::integral_constant<bool, std::is_class<typename std::decay<T>::type>::value &&
                                       !std::is_same<typename std::decay<T>::type, RValue>::value &&
                                       !std::is_same<typename std::decay<T>::type, std::string>::value &&
                                       !std::is_same<typename std::decay<T>::type, RInteger>::value &&
                                       !std::is_same<typename std::decay<T>::type, std::vector<RValue>>::value> {};

class RValue {
public:
    std::variant<std::monostate, double, bool, std::string, std::vector<RValue>, RInteger> v;

    RValue() {}
    RValue(double x) : v(x) {}
    RValue(bool b) : v(b) {}
    RValue(const char* s) : v(std::string(s ? s : "")) {}
    RValue(std::string s) : v(std::move(s)) {}
    RValue(std::vector<RValue> items) : v(std::move(items)) {}
    RValue(RInteger x) : v(x) {}
    template <class T, typename std::enable_if<std::is_arithmetic<T>::value && !std::is_same<T, bool>::value &&
                                                   !std::is_same<T, double>::value, int>::type = 0>
    RValue(T x) : v(static_cast<double>(x)) {}
    // A callable (or any other foreign object) has no runtime value.
    template <class F, typename std::enable_if<r_is_plain_class<F>::value ||
                                                   std::is_function<typename std::remove_pointer<
                                                       typename std::decay<F>::type>::type>::value,
                                               int>::type = 0>
    RValue(F&&) {}

    static RValue null() { return RValue(); }

    operator int64_t() const {
        if (auto d = std::get_if<double>(&v)) return std::isfinite(*d) ? static_cast<int64_t>(*d) : 0;
        if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
        if (auto x = std::get_if<RInteger>(&v)) return static_cast<int64_t>(x->raw);
        return 0;
    }
    operator std::string() const {
        if (auto s = std::get_if<std::string>(&v)) return *s;
        if (auto d = std::get_if<double>(&v)) return r_number_text(*d);
        if (auto b = std::get_if<bool>(&v)) return *b ? "true" : "false";
        return "";
    }
    operator std::vector<std::any>() const {
        std::vector<std::any> out;
        if (auto items = std::get_if<std::vector<RValue>>(&v)) {
            for (const RValue& item : *items) out.push_back(std::any(static_cast<std::string>(item)));
        }
        return out;
    }
    size_t size() const {
        if (auto items = std::get_if<std::vector<RValue>>(&v)) return items->size();
        if (auto s = std::get_if<std::string>(&v)) return s->size();
        return 0;
    }
    void push_back(const RValue& item) {
        if (!std::holds_alternative<std::vector<RValue>>(v)) v = std::vector<RValue>{};
        std::get<std::vector<RValue>>(v).push_back(item);
    }
    void clear() {
        if (auto items = std::get_if<std::vector<RValue>>(&v)) items->clear();
        else if (auto s = std::get_if<std::string>(&v)) s->clear();
    }
    RValue& operator[](size_t i) {
        if (!std::holds_alternative<std::vector<RValue>>(v)) v = std::vector<RValue>{};
        auto& items = std::get<std::vector<RValue>>(v);
        if (items.size() <= i) items.resize(i + 1);
        return items[i];
    }
    const RValue& operator[](size_t i) const {
        static const RValue none;
        if (auto items = std::get_if<std::vector<RValue>>(&v)) {
            if (i < items->size()) return (*items)[i];
        }
        return none;
    }
    RValue NewProc(const RValue&) const { return RValue(); }
    RValue Call(const RValue&) const { return RValue(); }
    RValue RcMonitor(const RValue&) const { return RValue(); }
    RValue operator()(std::initializer_list<RValue>) const { return RValue(); }
};

static void r_output_init() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

static double r_num(const RValue& x) {
    if (auto d = std::get_if<double>(&x.v)) return *d;
    if (auto b = std::get_if<bool>(&x.v)) return *b ? 1 : 0;
    return std::numeric_limits<double>::quiet_NaN();
}

static bool r_truth(const RValue& x) {
    if (std::holds_alternative<std::monostate>(x.v)) return false;
    if (auto b = std::get_if<bool>(&x.v)) return *b;
    if (auto d = std::get_if<double>(&x.v)) return *d != 0 && !std::isnan(*d);
    return true;
}

static std::vector<RValue> r_iter(const RValue& x) {
    if (auto items = std::get_if<std::vector<RValue>>(&x.v)) return *items;
    return std::vector<RValue>{x};
}

static RValue r_bind(const std::vector<RValue>& a, size_t i, RValue d) { return i < a.size() ? a[i] : d; }

static uint64_t r_exact_mask(int bits) { return bits >= 64 ? ~uint64_t(0) : ((uint64_t(1) << bits) - 1); }

static RValue r_exact_make(uint64_t raw, int bits, bool sign) {
    RInteger x;
    x.raw = raw & r_exact_mask(bits);
    x.bits = bits;
    x.sign = sign;
    return RValue(x);
}

static int64_t r_exact_signed(const RInteger& x) {
    if (x.sign && ((x.raw >> (x.bits - 1)) & 1)) return static_cast<int64_t>(x.raw | ~r_exact_mask(x.bits));
    return static_cast<int64_t>(x.raw);
}

static std::string r_exact_text(const RInteger& x) {
    if (x.sign) {
        const int64_t value = r_exact_signed(x);
        if (value < 0) return "-" + std::to_string(0 - static_cast<uint64_t>(value));
    }
    return std::to_string(x.raw);
}

// c(): the elements of each argument in order (a vector's elements, no
// null); with a text among them every element becomes its text, else a
// truth value among numbers becomes a number.
static RValue r_combine(const std::vector<RValue>& a) {
    std::vector<RValue> items;
    for (const RValue& x : a) {
        if (auto inner = std::get_if<std::vector<RValue>>(&x.v)) items.insert(items.end(), inner->begin(), inner->end());
        else if (!std::holds_alternative<std::monostate>(x.v)) items.push_back(x);
    }
    bool text = false, numbers = false;
    for (const RValue& x : items) {
        text = text || std::holds_alternative<std::string>(x.v);
        numbers = numbers || std::holds_alternative<double>(x.v) || std::holds_alternative<RInteger>(x.v);
    }
    for (RValue& x : items) {
        if (text) {
            if (auto d = std::get_if<double>(&x.v)) x = RValue(r_number_text(*d));
            else if (auto b = std::get_if<bool>(&x.v)) x = RValue(std::string(*b ? "TRUE" : "FALSE"));
            else if (auto n = std::get_if<RInteger>(&x.v)) x = RValue(r_exact_text(*n));
        } else if (numbers) {
            if (auto b = std::get_if<bool>(&x.v)) x = RValue(*b ? 1.0 : 0.0);
        }
    }
    return RValue(items);
}

static void r_write(std::ostream& out, const RValue& x) {
    if (auto d = std::get_if<double>(&x.v)) out << r_number_text(*d);
    else if (auto b = std::get_if<bool>(&x.v)) out << (*b ? "TRUE" : "FALSE");
    else if (auto s = std::get_if<std::string>(&x.v)) out << *s;
    else if (auto n = std::get_if<RInteger>(&x.v)) out << r_exact_text(*n);
    else if (auto items = std::get_if<std::vector<RValue>>(&x.v)) {
        out << "[";
        for (size_t i = 0; i < items->size(); ++i) {
            if (i) out << ", ";
            r_write(out, (*items)[i]);
        }
        out << "]";
    }
}

static void r_print(const RValue& x) {
    r_write(std::cout, x);
    std::cout << "\n";
}

static bool r_binary(const std::string& op, const RValue& a, const RValue& b, RValue& out) {
    const double x = r_num(a), y = r_num(b);
    if (op == "+") out = RValue(x + y);
    else if (op == "-") out = RValue(x - y);
    else if (op == "*") out = RValue(x * y);
    else if (op == "/") out = RValue(x / y);
    else if (op == "^" || op == "**") out = RValue(std::pow(x, y));
    else if (op == "%%") out = RValue(std::fmod(x, y));
    else if (op == "%/%") out = RValue(std::floor(x / y));
    else if (op == ":") {
        std::vector<RValue> items;
        const double step = x > y ? -1 : 1;
        if (std::isfinite(x) && std::isfinite(y)) {
            for (double value = x; step > 0 ? value <= y : value >= y; value += step) items.push_back(RValue(value));
        }
        out = RValue(items);
    } else if (op == "==" || op == "!=") {
        auto s = std::get_if<std::string>(&a.v);
        auto t = std::get_if<std::string>(&b.v);
        const bool equal = (s && t) ? *s == *t : x == y;
        out = RValue(op == "==" ? equal : !equal);
    } else if (op == "<") out = RValue(x < y);
    else if (op == "<=") out = RValue(x <= y);
    else if (op == ">") out = RValue(x > y);
    else if (op == ">=") out = RValue(x >= y);
    else return false;
    return true;
}

static RValue r_call(const std::string& kernel, const std::string& n, std::initializer_list<RValue> list) {
    const std::vector<RValue> a(list);
    const RValue first = a.empty() ? RValue() : a[0];
    if (n.rfind("__binary_", 0) == 0 && a.size() >= 2) {
        RValue out;
        if (r_binary(n.substr(9), a[0], a[1], out)) return out;
    }
    if (n == "c") return r_combine(a);
    if (n == "list") return RValue(a);
    if (n == "print") {
        if (a.size() < 2) {
            r_print(first);
            return first;
        }
        for (size_t i = 0; i < a.size(); ++i) {
            if (i) std::cout << " ";
            r_write(std::cout, a[i]);
        }
        std::cout << "\n";
        return first;
    }
    if (n == "cat") {
        for (size_t i = 0; i < a.size(); ++i) {
            if (i) std::cout << " ";
            r_write(std::cout, a[i]);
        }
        return RValue();
    }
    if (n == "length") return RValue(static_cast<double>(a.empty() ? 0 : r_iter(first).size()));
    if (n == "sum" || n == "prod" || n == "mean" || n == "min" || n == "max") {
        const std::vector<RValue> items = a.empty() ? std::vector<RValue>{} : r_iter(first);
        if (items.empty()) return RValue(std::numeric_limits<double>::quiet_NaN());
        double acc = n == "prod" ? 1 : (n == "min" || n == "max") ? r_num(items[0]) : 0;
        for (const RValue& item : items) {
            const double e = r_num(item);
            if (n == "sum" || n == "mean") acc += e;
            else if (n == "prod") acc *= e;
            else if (n == "min") acc = std::min(acc, e);
            else acc = std::max(acc, e);
        }
        if (n == "mean") acc /= static_cast<double>(items.size());
        return RValue(acc);
    }
    if (n == "sqrt") return RValue(std::sqrt(r_num(first)));
    if (n == "abs") return RValue(std::fabs(r_num(first)));
    if (n == "sin") return RValue(std::sin(r_num(first)));
    if (n == "cos") return RValue(std::cos(r_num(first)));
    if (n == "log") return RValue(std::log(r_num(first)));
    if (n == "exp") return RValue(std::exp(r_num(first)));
    if (kernel == "combine" || kernel == "matrix") return RValue(a);
    if (kernel == "attribute" || kernel == "environment" || kernel == "io" || kernel == "system" ||
        kernel == "serialization" || kernel == "language" || kernel == "runtime" || kernel == "numeric-complex" ||
        kernel == "iteration" || kernel == "coercion-atomic" || kernel == "coercion-mode") {
        return first;
    }
    if (kernel == "predicate" || kernel == "numeric-predicate" || kernel == "missingness") return RValue(false);
    if (kernel == "logical-reduction") return RValue(!a.empty() && r_truth(first));
    if (kernel == "datetime") return RValue(0.0);
    if (kernel == "random") return RValue(0.5);
    if (kernel == "replacement" && !a.empty()) return a.back();
    if ((n == "[" || n == "[[") && a.size() >= 2) {
        const double at = r_num(a[1]);
        if (auto items = std::get_if<std::vector<RValue>>(&first.v)) {
            if (at >= 1 && at <= static_cast<double>(items->size())) return (*items)[static_cast<size_t>(at) - 1];
        }
        return RValue();
    }
    return first;
}

static RValue r_exact(const std::string& name, int bits, bool sign, const std::string& text,
                      std::initializer_list<RValue> args) {
    if (bits < 1 || bits > 64) throw std::runtime_error("integer type mismatch");
    if (name == "integer.literal") {
        size_t at = 0;
        const bool negative = !text.empty() && text[0] == '-';
        if (negative) at = 1;
        if (at >= text.size()) throw std::runtime_error("expected exact integer");
        uint64_t raw = 0;
        for (; at < text.size(); ++at) {
            if (text[at] < '0' || text[at] > '9') throw std::runtime_error("expected exact integer");
            raw = raw * 10 + static_cast<uint64_t>(text[at] - '0');
        }
        return r_exact_make(negative ? 0 - raw : raw, bits, sign);
    }
    // A shift count may be of any integer type: its bits are read without sign.
    const bool shift = name == "integer.shift_left" || name == "integer.shift_right";
    std::vector<RInteger> values;
    for (const RValue& arg : args) {
        auto x = std::get_if<RInteger>(&arg.v);
        if (!x) throw std::runtime_error("expected exact integer");
        if (!(shift && values.size() == 1) && name != "integer.convert" && (x->bits != bits || x->sign != sign)) {
            throw std::runtime_error("integer type mismatch");
        }
        values.push_back(*x);
    }
    const bool unary = name == "integer.value" || name == "integer.convert" || name == "integer.format" ||
                       name == "integer.negate" || name == "integer.complement";
    const bool binary = name == "integer.shift_left" || name == "integer.shift_right" ||
                        name == "integer.divide" || name == "integer.remainder" || name == "integer.add" ||
                        name == "integer.subtract" || name == "integer.multiply" || name == "integer.and" ||
                        name == "integer.or" || name == "integer.xor" || name == "integer.and_not" ||
                        name == "integer.equal" || name == "integer.not_equal" || name == "integer.less" ||
                        name == "integer.less_equal" || name == "integer.greater" ||
                        name == "integer.greater_equal";
    if (!unary && !binary) throw std::runtime_error("unknown integer operation");
    if (values.size() < (binary ? 2u : 1u)) throw std::runtime_error("expected exact integer");
    const RInteger a = values[0];
    if (name == "integer.value") return RValue(a);
    if (name == "integer.convert") {
        return r_exact_make(a.sign ? static_cast<uint64_t>(r_exact_signed(a)) : a.raw, bits, sign);
    }
    if (name == "integer.format") return RValue(r_exact_text(a));
    if (name == "integer.negate") return r_exact_make(0 - a.raw, bits, sign);
    if (name == "integer.complement") return r_exact_make(~a.raw, bits, sign);
    const RInteger b = values[1];
    if (name == "integer.shift_left" || name == "integer.shift_right") {
        const bool right = name == "integer.shift_right";
        if (b.raw >= static_cast<uint64_t>(bits)) {
            if (right && sign && r_exact_signed(a) < 0) return r_exact_make(~uint64_t(0), bits, sign);
            return r_exact_make(0, bits, sign);
        }
        if (!right) return r_exact_make(a.raw << b.raw, bits, sign);
        if (sign) {
            const int64_t value = r_exact_signed(a);
            const uint64_t u = static_cast<uint64_t>(value);
            return r_exact_make(value < 0 ? ~(~u >> b.raw) : u >> b.raw, bits, sign);
        }
        return r_exact_make(a.raw >> b.raw, bits, sign);
    }
    if (name == "integer.divide" || name == "integer.remainder") {
        const bool divide = name == "integer.divide";
        if (b.raw == 0) throw std::runtime_error(divide ? "integer.divide by zero" : "integer.remainder by zero");
        if (sign) {
            const int64_t x = r_exact_signed(a), y = r_exact_signed(b);
            if (y == -1) return r_exact_make(divide ? 0 - static_cast<uint64_t>(x) : 0, bits, sign);
            return r_exact_make(static_cast<uint64_t>(divide ? x / y : x % y), bits, sign);
        }
        return r_exact_make(divide ? a.raw / b.raw : a.raw % b.raw, bits, sign);
    }
    if (name == "integer.add") return r_exact_make(a.raw + b.raw, bits, sign);
    if (name == "integer.subtract") return r_exact_make(a.raw - b.raw, bits, sign);
    if (name == "integer.multiply") return r_exact_make(a.raw * b.raw, bits, sign);
    if (name == "integer.and") return r_exact_make(a.raw & b.raw, bits, sign);
    if (name == "integer.or") return r_exact_make(a.raw | b.raw, bits, sign);
    if (name == "integer.xor") return r_exact_make(a.raw ^ b.raw, bits, sign);
    if (name == "integer.and_not") return r_exact_make(a.raw & ~b.raw, bits, sign);
    const bool equal = a.raw == b.raw;
    const bool less = sign ? r_exact_signed(a) < r_exact_signed(b) : a.raw < b.raw;
    if (name == "integer.equal") return RValue(equal);
    if (name == "integer.not_equal") return RValue(!equal);
    if (name == "integer.less") return RValue(less);
    if (name == "integer.less_equal") return RValue(less || equal);
    if (name == "integer.greater") return RValue(!less && !equal);
    return RValue(!less);
}
