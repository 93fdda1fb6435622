/*
 * Carries out R operations on dynamically typed values: one variant class, RValue, holds null, a
 * number, a truth value, a text, a vector or a fixed-width integer, and the free functions act on
 * it. r_call takes an operation by name and tries its helpers for arithmetic, math, text, sorting
 * and printing in a fixed order; a name that nothing claims throws. r_exact is a second
 * dispatcher, for wrapping integer arithmetic on RInteger with strict type checks. Operands are
 * taken by const reference or copied, so results are new values. r_print_digits is shared state
 * that must be set before output for the seven-digit layout to apply.
 */
#include <algorithm>
#include <any>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// An integer of a chosen width, kept as a two's complement bit pattern. r_exact_make clears the
// bits above the width, and equality, unsigned comparison and unsigned text rely on that. The sign
// flag changes only how the pattern is read: at 8 bits, raw 255 is -1 when signed and 255 when
// not.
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
    // Tested apart so that a negative zero is written "0" and not "-0".
    if (d == 0) return "0";
    char out[32];
    std::snprintf(out, sizeof out, "%.15g", d);
    return out;
}

// 7 when the program is an R program: print and cat write a number as R
// does, with at most seven significant digits (the fewest that show it to
// seven), in fixed notation unless the scientific one is narrower.
static int r_print_digits = 0;

static std::string r_digits_text(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
    if (x == 0) return "0";
    char sci[32];
    char out[32];
    // The rounding to seven digits is left to snprintf, so the exponent read below already belongs
    // to the rounded number: 9.99999999 arrives as 1.000000e+01. The sign is left off to keep the
    // character positions fixed: digit, point, six decimals, 'e' at 8, exponent sign at 9,
    // exponent digits from 10.
    std::snprintf(sci, sizeof sci, "%.6e", std::fabs(x));
    // Because the point sits at index 1, index nsig is the place of the nsig-th significant digit
    // for nsig of 2 or more, so trailing zeros can be dropped by index alone.
    int nsig = 7;
    while (nsig > 1 && sci[nsig] == '0') --nsig;
    int e = 0;
    for (const char* p = sci + 10; *p; ++p) e = e * 10 + (*p - '0');
    if (sci[9] == '-') e = -e;
    // Decimals needed to show nsig digits: 1234.5 has nsig 5 and e 3, so 5 - 3 - 1 = 1. Large
    // whole numbers would give a negative count, which becomes 0.
    const int rgt = nsig - e - 1 > 0 ? nsig - e - 1 : 0;
    // Compares the fixed width with the scientific one, leaving out the sign as it adds to both; a
    // tie goes to fixed. For 100000 fixed needs 6 characters and 1e+05 needs 5, so scientific
    // wins; for 123456 it is 6 against 11 and fixed stays.
    if ((e >= 0 ? e + 1 : 1) + (rgt > 0 ? rgt + 1 : 0) <= (nsig > 1 ? nsig + 1 : 1) + (e >= 100 || e <= -100 ? 5 : 4)) {
        std::snprintf(out, sizeof out, "%.*f", rgt, x);
    } else {
        std::snprintf(out, sizeof out, "%.*e", nsig - 1, x);
    }
    return out;
}

// Picks out the class types that RValue's catch-all constructor may swallow. The types excluded
// here have constructors of their own; without the exclusions the forwarding constructor would be
// the better match for, say, a non-const RValue, and copying it would yield null.
template <class T>
struct r_is_plain_class
    : std::integral_constant<bool, std::is_class<typename std::decay<T>::type>::value &&
                                       !std::is_same<typename std::decay<T>::type, RValue>::value &&
                                       !std::is_same<typename std::decay<T>::type, std::string>::value &&
                                       !std::is_same<typename std::decay<T>::type, RInteger>::value &&
                                       !std::is_same<typename std::decay<T>::type, std::vector<RValue>>::value> {};

// The value every operation takes and returns. A default-constructed one is null, held as
// std::monostate, and the constructors are implicit so that calls can pass plain C++ numbers,
// truth values and texts.
class RValue {
public:
    // The order of the alternatives matters: r_store_kind returns the variant index, and
    // r_element_store compares it with 0 for null, 1 for a number and 4 for a vector. Inserting or
    // moving an alternative means changing those numbers too.
    std::variant<std::monostate, double, bool, std::string, std::vector<RValue>, RInteger> v;

    RValue() {}
    RValue(double x) : v(x) {}
    RValue(bool b) : v(b) {}
    // Without this overload a string literal would turn into a truth value, since pointer to bool
    // is a built-in conversion and beats the one to std::string. A null pointer becomes an empty
    // text.
    RValue(const char* s) : v(std::string(s ? s : "")) {}
    RValue(std::string s) : v(std::move(s)) {}
    RValue(std::vector<RValue> items) : v(std::move(items)) {}
    RValue(RInteger x) : v(x) {}
    // The other arithmetic types are widened to double, so whole numbers beyond 2^53 may lose
    // their last digits; RInteger is the form that keeps them exact.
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
        // The fraction is cut off toward zero. NaN and the infinities are answered with 0 because
        // converting them to an integer is undefined in C++.
        if (auto d = std::get_if<double>(&v)) return std::isfinite(*d) ? static_cast<int64_t>(*d) : 0;
        if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
        if (auto x = std::get_if<RInteger>(&v)) return static_cast<int64_t>(x->raw);
        return 0;
    }
    // Truth values come out in lower case here, unlike the TRUE and FALSE of r_char_text and
    // r_write, so this conversion is not a substitute for those. Null and vectors give an empty
    // text.
    operator std::string() const {
        if (auto s = std::get_if<std::string>(&v)) return *s;
        if (auto d = std::get_if<double>(&v)) return r_number_text(*d);
        if (auto b = std::get_if<bool>(&v)) return *b ? "true" : "false";
        return "";
    }
    operator std::vector<std::any>() const {
        std::vector<std::any> out;
        if (auto items = std::get_if<std::vector<RValue>>(&v)) {
            // Each element is stored as a std::string, whatever kind it had, so a reader must
            // any_cast to std::string. A value that is no vector gives an empty result.
            for (const RValue& item : *items) out.push_back(std::any(static_cast<std::string>(item)));
        }
        return out;
    }
    // Counts elements of a vector but bytes of a text, so it differs from r_nchar on non-ASCII
    // text; a plain number has size 0.
    size_t size() const {
        if (auto items = std::get_if<std::vector<RValue>>(&v)) return items->size();
        if (auto s = std::get_if<std::string>(&v)) return s->size();
        return 0;
    }
    void push_back(const RValue& item) {
        // A value of another kind is replaced by an empty vector first, so a number or text held
        // before is dropped and does not become the first element.
        if (!std::holds_alternative<std::vector<RValue>>(v)) v = std::vector<RValue>{};
        std::get<std::vector<RValue>>(v).push_back(item);
    }
    // Empties a vector or a text in place and keeps its kind; null, numbers and truth values stay
    // as they are.
    void clear() {
        if (auto items = std::get_if<std::vector<RValue>>(&v)) items->clear();
        else if (auto s = std::get_if<std::string>(&v)) s->clear();
    }
    // Zero-based, unlike the "[" operation in r_call. Reading past the end through this overload
    // grows the vector: index 5 on two elements leaves six, with nulls at 2 to 5. Growth may move
    // the storage, so a reference from an earlier call must not be kept across it.
    RValue& operator[](size_t i) {
        if (!std::holds_alternative<std::vector<RValue>>(v)) v = std::vector<RValue>{};
        auto& items = std::get<std::vector<RValue>>(v);
        if (items.size() <= i) items.resize(i + 1);
        return items[i];
    }
    const RValue& operator[](size_t i) const {
        // A static null gives out-of-range reads something to refer to that outlives the call; the
        // const overload never grows the vector.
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
    // In text mode Windows writes each "\n" as "\r\n". Binary mode keeps the output bytes the same
    // as on other systems, so this has to run before anything is printed.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

// The number used for arithmetic and comparison. Text is not parsed here but gives NaN, as do null
// and vectors; r_number_of is the variant that reads text.
static double r_num(const RValue& x) {
    if (auto d = std::get_if<double>(&x.v)) return *d;
    if (auto b = std::get_if<bool>(&x.v)) return *b ? 1 : 0;
    if (auto i = std::get_if<RInteger>(&x.v)) {
        // Shifting a 64-bit value by 64 is undefined, so full width gets its mask directly.
        const uint64_t mask = i->bits >= 64 ? ~uint64_t{0} : ((uint64_t{1} << i->bits) - 1);
        // When the sign bit is set, the magnitude is found by complement and add one within the
        // width, then negated as a double. At 8 bits, raw 254 gives 1 + 1 = 2 and so -2.
        if (i->sign && i->bits > 0 && ((i->raw >> (i->bits - 1)) & 1)) return -static_cast<double>((~i->raw + 1) & mask);
        return static_cast<double>(i->raw);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// Null, zero and NaN count as false. A text or a vector counts as true whatever it holds, even
// when empty.
static bool r_truth(const RValue& x) {
    if (std::holds_alternative<std::monostate>(x.v)) return false;
    if (auto b = std::get_if<bool>(&x.v)) return *b;
    if (auto d = std::get_if<double>(&x.v)) return *d != 0 && !std::isnan(*d);
    return true;
}

// Lets callers loop over a single value and a vector alike, working on a copy. Null is wrapped as
// one element too, so a caller that wants it treated as empty must test for it first, as r_sort
// does.
static std::vector<RValue> r_iter(const RValue& x) {
    if (auto items = std::get_if<std::vector<RValue>>(&x.v)) return *items;
    return std::vector<RValue>{x};
}

// Reads argument i or falls back to the default d when fewer were passed. An argument passed as
// null is still an argument and is not replaced by the default.
static RValue r_bind(const std::vector<RValue>& a, size_t i, RValue d) { return i < a.size() ? a[i] : d; }

// Ones in the low `bits` places; the full width is a case of its own because a shift by 64 is
// undefined.
static uint64_t r_exact_mask(int bits) { return bits >= 64 ? ~uint64_t(0) : ((uint64_t(1) << bits) - 1); }

// Results are cut to the width here, which is what makes the integer arithmetic wrap modulo
// 2^bits. At 8 bits, 200 + 100 = 300 is stored as 300 & 255 = 44.
static RValue r_exact_make(uint64_t raw, int bits, bool sign) {
    RInteger x;
    x.raw = raw & r_exact_mask(bits);
    x.bits = bits;
    x.sign = sign;
    return RValue(x);
}

// Extends the sign bit through the upper bits: at 8 bits, raw 0xFE has its top bit set, the OR
// fills the 56 bits above it, and the result is -2. The width must be at least 1 or the shift
// count would be negative; r_exact refuses other widths.
static int64_t r_exact_signed(const RInteger& x) {
    if (x.sign && ((x.raw >> (x.bits - 1)) & 1)) return static_cast<int64_t>(x.raw | ~r_exact_mask(x.bits));
    return static_cast<int64_t>(x.raw);
}

static std::string r_exact_text(const RInteger& x) {
    if (x.sign) {
        const int64_t value = r_exact_signed(x);
        // The magnitude is taken in unsigned arithmetic because negating the smallest int64_t
        // overflows: for -2^63 the subtraction gives 2^63, which prints in full.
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
        // Only one level is opened: a vector inside a vector argument is added as it stands.
        if (auto inner = std::get_if<std::vector<RValue>>(&x.v)) items.insert(items.end(), inner->begin(), inner->end());
        else if (!std::holds_alternative<std::monostate>(x.v)) items.push_back(x);
    }
    // The kinds are collected over all elements before any is changed, since a text at the end
    // also decides how the first element is converted. c(1, TRUE, "a") becomes "1", "TRUE", "a",
    // while c(1, TRUE) becomes 1, 1.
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
            // Exact integers keep their type among doubles; only truth values are converted in
            // this branch.
            if (auto b = std::get_if<bool>(&x.v)) x = RValue(*b ? 1.0 : 0.0);
        }
    }
    return RValue(items);
}

// Writes a value without a line end and calls itself for the elements of a vector, giving forms
// such as [1, [2, 3]]. Null writes nothing, so it leaves an empty place between the commas.
static void r_write(std::ostream& out, const RValue& x) {
    if (auto d = std::get_if<double>(&x.v)) out << (r_print_digits == 7 ? r_digits_text(*d) : r_number_text(*d));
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

// Returns false for an operator it does not know and leaves `out` untouched, which lets r_call go
// on to its later tests. Operands are taken as single values: a text or vector in arithmetic
// enters as NaN through r_num.
static bool r_binary(const std::string& op, const RValue& a, const RValue& b, RValue& out) {
    const double x = r_num(a), y = r_num(b);
    if (op == "+") out = RValue(x + y);
    else if (op == "-") out = RValue(x - y);
    else if (op == "*") out = RValue(x * y);
    else if (op == "/") out = RValue(x / y);
    else if (op == "^" || op == "**") out = RValue(std::pow(x, y));
    // R's remainder takes the sign of the divisor (-7 %% 2 is 1).
    else if (op == "%%") out = RValue(y == 0 || std::isinf(x) || std::isnan(x) || std::isnan(y) ? NAN : x - std::floor(x / y) * y);
    else if (op == "%/%") out = RValue(std::floor(x / y));
    else if (op == ":") {
        std::vector<RValue> items;
        // The direction follows the bounds, so 3:1 gives 3, 2, 1. The end need not be hit: 1.5:4
        // gives 1.5, 2.5, 3.5, and equal bounds give one element.
        const double step = x > y ? -1 : 1;
        // An infinite bound would keep the loop running for ever, so it gives an empty vector
        // instead.
        if (std::isfinite(x) && std::isfinite(y)) {
            for (double value = x; step > 0 ? value <= y : value >= y; value += step) items.push_back(RValue(value));
        }
        out = RValue(items);
    } else if (op == "==" || op == "!=") {
        auto s = std::get_if<std::string>(&a.v);
        auto t = std::get_if<std::string>(&b.v);
        // Two texts are compared byte by byte; any other pair goes by r_num. A text against a
        // number is thus compared as NaN, which makes == false and != true.
        const bool equal = (s && t) ? *s == *t : x == y;
        out = RValue(op == "==" ? equal : !equal);
    } else if (op == "<") out = RValue(x < y);
    else if (op == "<=") out = RValue(x <= y);
    else if (op == ">") out = RValue(x > y);
    else if (op == ">=") out = RValue(x >= y);
    else if (op == "&" || op == "&&") out = RValue(r_truth(a) && r_truth(b));
    else if (op == "|" || op == "||") out = RValue(r_truth(a) || r_truth(b));
    else return false;
    return true;
}

// Rounds by forming the two neighbours of x at that digit and taking the nearer one, measured on x
// itself and not on the scaled y, whose multiplication may have rounded. Negative digits round to
// tens, hundreds and so on.
static double r_round_digits(double x, double digits) {
    const double d = std::floor(digits + 0.5);
    // A double holds only fifteen or so reliable decimal digits, so a larger count leaves x as it
    // is.
    if (!std::isfinite(x) || std::isnan(d) || d > 15) return x;
    // nearbyint follows the current rounding mode, by default halves to the even neighbour: 2.5
    // gives 2 and 3.5 gives 4.
    if (d == 0) return std::nearbyint(x);
    // Past 10^308 the power would overflow to infinity; the result would be zero anyway, and
    // multiplying by 0 keeps the sign of x.
    if (d < -308) return x * 0;
    double y, lo, hi;
    if (d > 0) {
        const double p = std::pow(10.0, d);
        y = x * p;
        // If scaling overflows, x is far too large to have any decimals, so it is already rounded.
        if (!std::isfinite(y)) return x;
        lo = std::floor(y) / p;
        hi = std::ceil(y) / p;
    } else {
        // Divides by a positive power instead of multiplying by a negative one, because 0.01 and
        // its like have no exact binary form.
        const double p = std::pow(10.0, -d);
        y = x / p;
        lo = std::floor(y) * p;
        hi = std::ceil(y) * p;
    }
    if (x - lo < hi - x) return lo;
    if (hi - x < x - lo) return hi;
    // A tie takes the neighbour whose last kept digit is even. With digits -2, 1250 has y 12.5 and
    // neighbours 1200 and 1300; floor 12 is even, so 1200. For 1350, 13 is odd, so 1400.
    return std::fmod(std::floor(y), 2) == 0 ? lo : hi;
}

static double r_signif(double x, double digits) {
    double d = std::floor(digits + 0.5);
    if (std::isnan(d)) return x;
    // Fewer than one significant digit is taken as one.
    if (d < 1) d = 1;
    if (!std::isfinite(x) || x == 0 || d > 15) return x;
    const double s = x < 0 ? -1 : 1, ax = std::fabs(x);
    // The power of ten that brings x to d digits before the point. For 123456 and d = 2 it is 2 -
    // 1 - 5 = -4: 12.3456 rounds to 12 and scales back to 120000. For 0.012345 and d = 3 it is 4:
    // 123.45 rounds to 123, giving 0.0123.
    const double e = d - 1 - std::floor(std::log10(ax));
    // 10^e would be infinite here, so very small numbers are returned unrounded.
    if (e > 308) return x;
    if (e > 0) {
        const double p = std::pow(10.0, e);
        return s * std::nearbyint(ax * p) / p;
    }
    const double p = std::pow(10.0, -e);
    return s * std::nearbyint(ax / p) * p;
}

static double r_cospi(double x) {
    // Reducing by the period before multiplying by pi keeps large arguments accurate, as fmod is
    // exact. Cosine is even, so the sign can go. An infinite x gives NaN from fmod and is caught
    // by the next test.
    const double r = std::fmod(std::fabs(x), 2);
    if (std::isnan(r)) return r;
    // The quarter turns are answered exactly; cos of a rounded pi / 2 would give about 6e-17
    // instead of 0.
    if (r == 0.5 || r == 1.5) return 0;
    if (r == 1) return -1;
    if (r == 0) return 1;
    return std::cos(3.141592653589793 * r);
}

static double r_sinpi(double x) {
    // fmod keeps the sign of x, so r starts between -2 and 2 and is moved into (-1, 1]. For 3.5 it
    // is 1.5, then -0.5, and the answer is exactly -1.
    double r = std::fmod(x, 2);
    if (std::isnan(r)) return r;
    if (r <= -1) r += 2;
    else if (r > 1) r -= 2;
    if (r == 0 || r == 1) return 0;
    if (r == 0.5) return 1;
    if (r == -0.5) return -1;
    return std::sin(3.141592653589793 * r);
}

static double r_tanpi(double x) {
    // Tangent repeats after a half turn, so the period is 1 and r ends in (-0.5, 0.5]. For 0.75 it
    // becomes -0.25 and the answer is exactly -1. At 0.5 the function has a pole, answered with
    // NaN.
    double r = std::fmod(x, 1);
    if (std::isnan(r)) return r;
    if (r <= -0.5) r += 1;
    else if (r > 0.5) r -= 1;
    if (r == 0) return 0;
    if (r == 0.5) return std::numeric_limits<double>::quiet_NaN();
    if (r == 0.25) return 1;
    if (r == -0.25) return -1;
    return std::tan(3.141592653589793 * r);
}

// digamma and trigamma: the recurrence lifts x to 10 or more, where the
// asymptotic series is accurate to the last digits; a negative x goes
// through the reflection formula.
static double r_digamma(double x) {
    if (std::isnan(x)) return x;
    // Zero and the negative whole numbers are poles. They must be caught before the reflection
    // below, which would divide by a tangent of nearly zero.
    if (x <= 0 && x == std::floor(x)) return std::numeric_limits<double>::quiet_NaN();
    double r = 0;
    if (x < 0) {
        // Uses digamma(x) = digamma(1 - x) - pi / tan(pi x). The tangent term has to be taken
        // before x is overwritten; after that x is above 1 and the recurrence applies.
        r = -3.141592653589793 / std::tan(3.141592653589793 * x);
        x = 1 - x;
    }
    // Each step uses digamma(x) = digamma(x + 1) - 1 / x. From x = 1 it subtracts 1/1 to 1/9 and
    // leaves x at 10 for the series.
    for (; x < 10; x += 1) r -= 1 / x;
    const double f = 1 / (x * x);
    return r + std::log(x) - 0.5 / x -
           f * (1.0 / 12 - f * (1.0 / 120 - f * (1.0 / 252 - f * (1.0 / 240 - f * (1.0 / 132 - f * (691.0 / 32760))))));
}

static double r_trigamma(double x) {
    if (std::isnan(x)) return x;
    // The poles of trigamma go to positive infinity from both sides, hence infinity here where
    // r_digamma gives NaN.
    if (x <= 0 && x == std::floor(x)) return std::numeric_limits<double>::infinity();
    double r = 0, sign = 1, a = 0;
    if (x < 0) {
        const double s = std::sin(3.141592653589793 * x);
        // The reflection is trigamma(x) = pi^2 / sin^2(pi x) - trigamma(1 - x). The sum for 1 - x
        // is gathered in `a` on its own so that its sign can be turned at the end.
        r = 3.141592653589793 * 3.141592653589793 / (s * s);
        sign = -1;
        x = 1 - x;
    }
    for (; x < 10; x += 1) a += 1 / (x * x);
    const double f = 1 / (x * x);
    a += 1 / x + f / 2 +
         f / x * (1.0 / 6 - f * (1.0 / 30 - f * (1.0 / 42 - f * (1.0 / 30 - f * (5.0 / 66 - f * (691.0 / 2730))))));
    return r + sign * a;
}

// The numeric functions of one argument; round, signif and log take an
// optional second (digits, digits, base). False for any other name.
static bool r_math(const std::string& n, double x, bool has_y, double y, double& out) {
    // Without a second argument round keeps 0 decimals and signif 6 digits. Names other than
    // round, signif and log ignore y, and an unknown name leaves `out` unset. Bases 10 and 2 have
    // library functions of their own because a quotient of logarithms can miss whole results:
    // log(1000) / log(10) comes out just below 3.
    if (n == "round") out = r_round_digits(x, has_y ? y : 0);
    else if (n == "signif") out = r_signif(x, has_y ? y : 6);
    else if (n == "log") out = !has_y ? std::log(x) : y == 10 ? std::log10(x) : y == 2 ? std::log2(x) : std::log(x) / std::log(y);
    else if (n == "log10") out = std::log10(x);
    else if (n == "log2") out = std::log2(x);
    else if (n == "abs") out = std::fabs(x);
    else if (n == "floor") out = std::floor(x);
    else if (n == "ceiling") out = std::ceil(x);
    else if (n == "sqrt") out = std::sqrt(x);
    else if (n == "sign") out = x > 0 ? 1 : x < 0 ? -1 : x;
    else if (n == "trunc") out = std::trunc(x);
    else if (n == "exp") out = std::exp(x);
    else if (n == "expm1") out = std::expm1(x);
    else if (n == "log1p") out = std::log1p(x);
    else if (n == "cos") out = std::cos(x);
    else if (n == "sin") out = std::sin(x);
    else if (n == "tan") out = std::tan(x);
    else if (n == "acos") out = std::acos(x);
    else if (n == "asin") out = std::asin(x);
    else if (n == "atan") out = std::atan(x);
    else if (n == "cosh") out = std::cosh(x);
    else if (n == "sinh") out = std::sinh(x);
    else if (n == "tanh") out = std::tanh(x);
    else if (n == "acosh") out = std::acosh(x);
    else if (n == "asinh") out = std::asinh(x);
    else if (n == "atanh") out = std::atanh(x);
    else if (n == "lgamma") out = std::lgamma(x);
    else if (n == "gamma") out = std::tgamma(x);
    else if (n == "digamma") out = r_digamma(x);
    else if (n == "trigamma") out = r_trigamma(x);
    else if (n == "cospi") out = r_cospi(x);
    else if (n == "sinpi") out = r_sinpi(x);
    else if (n == "tanpi") out = r_tanpi(x);
    else return false;
    return true;
}

// Element by element over a vector.
static RValue r_math_apply(const std::string& n, const RValue& x, bool has_y, double y) {
    // Recursion keeps the shape of nested vectors, and the one second argument y serves all
    // elements.
    if (auto items = std::get_if<std::vector<RValue>>(&x.v)) {
        std::vector<RValue> out;
        for (const RValue& item : *items) out.push_back(r_math_apply(n, item, has_y, y));
        return RValue(out);
    }
    double out = 0;
    // The returned flag is not read because r_call has already tested the name. A text or null
    // element enters as NaN.
    r_math(n, r_num(x), has_y, y, out);
    return RValue(out);
}

// The number of characters R writes for a number: up to fifteen significant
// digits, in fixed notation unless the scientific one is shorter.
static double r_number_chars(double x) {
    if (std::isnan(x)) return 3;
    // The lengths of "-Inf" and "Inf"; "NaN" above has three characters as well.
    if (std::isinf(x)) return x < 0 ? 4 : 3;
    if (x == 0) return 1;
    char text[48];
    std::snprintf(text, sizeof text, "%.14e", std::fabs(x));
    const std::string t(text);
    const size_t e = t.find('e');
    const int exponent = std::atoi(t.c_str() + e + 1);
    // Joins the digit before the point with those after it, so that after the zeros are dropped
    // the length is the count of significant digits.
    std::string mantissa = t.substr(0, 1) + t.substr(2, e - 2);
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
    const int digits = static_cast<int>(mantissa.size());
    const int negative = x < 0 ? 1 : 0;
    const int whole = exponent >= 0 ? exponent + 1 : 1;
    const int decimals = digits - exponent - 1;
    // The sign is counted in both widths since the result is a full length, not just a choice. For
    // 0.00012, digits is 2 and exponent -4, so decimals is 5 and fixed is 1 + 6 = 7; 1.2e-04 is 7
    // too, and the answer is 7.
    const int fixed = negative + whole + (decimals > 0 ? decimals + 1 : 0);
    const int sci = negative + digits + (digits > 1 ? 1 : 0) + (exponent >= 100 || exponent <= -100 ? 5 : 4);
    return fixed <= sci ? fixed : sci;
}

// nchar: the characters (Unicode code points of UTF-8 text) of each element's text.
static RValue r_nchar(const RValue& x) {
    if (auto items = std::get_if<std::vector<RValue>>(&x.v)) {
        std::vector<RValue> out;
        for (const RValue& item : *items) out.push_back(r_nchar(item));
        return RValue(out);
    }
    if (auto s = std::get_if<std::string>(&x.v)) {
        size_t count = 0;
        for (unsigned char ch : *s) {
            // In UTF-8 the bytes after the first of a character have the form 10xxxxxx, so
            // counting the others counts code points. "é" is two bytes, C3 A9, and counts once.
            // Malformed text is not rejected.
            if ((ch & 0xC0) != 0x80) ++count;
        }
        return RValue(static_cast<double>(count));
    }
    if (auto d = std::get_if<double>(&x.v)) return RValue(r_number_chars(*d));
    // The lengths of TRUE and FALSE.
    if (auto b = std::get_if<bool>(&x.v)) return RValue(*b ? 4.0 : 5.0);
    if (auto n = std::get_if<RInteger>(&x.v)) return RValue(static_cast<double>(r_exact_text(*n).size()));
    return RValue(std::vector<RValue>{});
}

// A number as as.character writes it: up to fifteen significant digits (the
// fewest that show it to fifteen), in fixed notation unless the scientific
// one is narrower.
static std::string r_number_text15(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
    if (x == 0) return "0";
    char sci[40];
    char out[48];
    std::snprintf(sci, sizeof sci, "%.14e", std::fabs(x));
    // The exponent is found by its 'e'; atoi accepts the sign that follows.
    const int e = std::atoi(std::strchr(sci, 'e') + 1);
    // The same index trick as in r_digits_text with fifteen digits, where index 15 is the last
    // decimal.
    int nsig = 15;
    while (nsig > 1 && sci[nsig] == '0') --nsig;
    const int rgt = nsig - e - 1 > 0 ? nsig - e - 1 : 0;
    const int fixed = (e >= 0 ? e + 1 : 1) + (rgt > 0 ? rgt + 1 : 0);
    const int width = (nsig > 1 ? nsig + 1 : 1) + (e >= 100 || e <= -100 ? 5 : 4);
    // Unlike r_number_text, which leaves the choice to %g, the narrower form wins: 100000 becomes
    // 1e+05, while 123456 stays in full. Choosing by width also keeps the fixed text short enough
    // for the buffer.
    if (fixed <= width) std::snprintf(out, sizeof out, "%.*f", rgt, x);
    else std::snprintf(out, sizeof out, "%.*e", nsig - 1, x);
    return out;
}

// One value as as.character writes it.
static std::string r_char_text(const RValue& x) {
    // Text passes through unchanged. The last line is reached only by a vector, which as a single
    // element is written "list".
    if (auto s = std::get_if<std::string>(&x.v)) return *s;
    if (auto b = std::get_if<bool>(&x.v)) return *b ? "TRUE" : "FALSE";
    if (auto d = std::get_if<double>(&x.v)) return r_number_text15(*d);
    if (auto n = std::get_if<RInteger>(&x.v)) return r_exact_text(*n);
    if (std::holds_alternative<std::monostate>(x.v)) return "NULL";
    return "list";
}

static bool r_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A text as as.numeric reads it: blanks around a number strtod reads whole
// (a decimal or hexadecimal number, Inf, Infinity, NaN); anything else is
// NA, held as NaN.
static double r_text_number(const std::string& s) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const char* p = s.c_str();
    while (r_blank(*p)) ++p;
    if (!*p) return nan;
    char* end = nullptr;
    // strtod skips some blanks itself, but the loop before it is needed to tell an all-blank text
    // from a number. `end` marks where the number stops: " 12 " gives 12, while "12a" leaves an
    // 'a' and gives NaN.
    const double x = std::strtod(p, &end);
    if (end == p) return nan;
    while (r_blank(*end)) ++end;
    // The second test catches a zero byte inside the text: the C string ends there, but s.size()
    // does not.
    return *end || end != s.c_str() + s.size() ? nan : x;
}

// Like r_num except that text is parsed, as the as.numeric family and r_sort need.
static double r_number_of(const RValue& x) {
    if (auto s = std::get_if<std::string>(&x.v)) return r_text_number(*s);
    return r_num(x);
}

// The other case of a code point: ASCII, Latin-1, Latin Extended-A, Greek
// and Cyrillic letters; any other code point is itself.
static uint32_t r_case_point(uint32_t c, bool upper) {
    if (upper) {
        // In these blocks the lower case letter lies 32 above its capital. Left out are U+00F7,
        // the division sign, and U+03C2, the final sigma, whose place 32 below is not a letter.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
            (c >= 0x430 && c <= 0x44F)) return c - 32;
        // The capital of U+00FF lies outside Latin-1, so the pair is mapped by hand in both
        // directions.
        if (c == 0xFF) return 0x178;
        if (c >= 0x450 && c <= 0x45F) return c - 80;
    } else {
        // The mirror of the ranges above, leaving out U+00D7, the multiplication sign, and U+03A2,
        // which is unassigned.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
            (c >= 0x410 && c <= 0x42F)) return c + 32;
        if (c == 0x178) return 0xFF;
        if (c >= 0x400 && c <= 0x40F) return c + 80;
    }
    // Here capital and small letter are neighbours with the capital on the even number, so
    // clearing or setting the lowest bit switches case: U+0101 and U+0100.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return upper ? c & ~1u : c | 1u;
    // In these two stretches the capital has the odd number, so the parity test is turned round:
    // U+013A goes to U+0139. A letter already in the wanted case is returned as it is.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
        if (upper) return c % 2 == 0 ? c - 1 : c;
        return c % 2 == 1 ? c + 1 : c;
    }
    return c;
}

// toupper and tolower of UTF-8 text, one code point at a time (bytes of no
// code point are kept; every mapped code point keeps its encoded length).
static std::string r_case_text(const std::string& s, bool upper) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // The sequence length announced by the first byte; 0 stands for a continuation byte or one
        // that cannot begin a sequence.
        const size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 1) {
            out += static_cast<char>(r_case_point(b, upper));
            ++i;
            continue;
        }
        // Only a complete two-byte sequence is decoded, which covers the mapped letters beyond
        // ASCII, as they lie below U+0800. A truncated one at the end of the text falls through
        // and is copied.
        if (len == 2 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            // For "é", C3 A9: the low five bits 3 shifted by six, plus 0x29, give U+00E9; its
            // capital U+00C9 is encoded again as C3 89.
            const uint32_t c = r_case_point(((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu), upper);
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
            i += 2;
            continue;
        }
        // Longer sequences and stray bytes are copied one byte at a time; the continuation bytes
        // that follow come back here too, so the sequence stays whole.
        out += s[i++];
    }
    return out;
}

// as.character, as.numeric, as.integer, toupper and tolower of one value.
static RValue r_convert_one(const std::string& n, const RValue& x) {
    if (n == "as.character") return RValue(r_char_text(x));
    if (n == "toupper") return RValue(r_case_text(r_char_text(x), true));
    if (n == "tolower") return RValue(r_case_text(r_char_text(x), false));
    // Cuts toward zero, so "3.9" gives 3 and -3.9 gives -3; NaN from unreadable text stays NaN.
    if (n == "as.integer") return RValue(std::trunc(r_number_of(x)));
    // Any other name lands here, so as.numeric and as.double need no test of their own.
    return RValue(r_number_of(x));
}

// Element by element over a vector; of null, an empty vector.
static RValue r_convert(const std::string& n, const RValue& x) {
    // Tested before the single-value path, which would otherwise turn null into the text "NULL" or
    // into NaN.
    if (std::holds_alternative<std::monostate>(x.v)) return RValue(std::vector<RValue>{});
    if (auto items = std::get_if<std::vector<RValue>>(&x.v)) {
        std::vector<RValue> out;
        for (const RValue& item : *items) {
            out.push_back(std::holds_alternative<std::vector<RValue>>(item.v) ? RValue(r_char_text(item))
                                                                               : r_convert_one(n, item));
        }
        return RValue(out);
    }
    return r_convert_one(n, x);
}

// sort: numbers (truth values as 0 and 1) by value; when any element is a
// text, every element's text by its bytes (code points). NaN is dropped as
// R drops NA. A true second argument (R's decreasing, passed by position)
// sorts from the largest. Equal elements keep their order; a single value
// is itself.
static RValue r_sort(const std::vector<RValue>& a) {
    // Needs at least one argument; r_call checks that before calling.
    const RValue& x = a[0];
    if (std::holds_alternative<std::monostate>(x.v)) return RValue(std::vector<RValue>{});
    const std::vector<RValue> all = r_iter(x);
    bool texts = false;
    // Whether texts are present must be known before any element is filtered or converted, as one
    // text changes the treatment of all.
    for (const RValue& item : all) texts = texts || std::holds_alternative<std::string>(item.v);
    std::vector<RValue> items;
    for (const RValue& item : all) {
        // Dropping NaN is also needed by the sort itself: NaN compares false with everything and
        // would break the strict ordering that stable_sort requires.
        if (std::holds_alternative<std::monostate>(item.v) || (!texts && std::isnan(r_number_of(item)))) continue;
        // Converting here means each text is made once, and the comparison below can take the
        // string alternative without a check.
        items.push_back(texts ? RValue(r_char_text(item)) : item);
    }
    const bool decreasing = a.size() > 1 && r_truth(a[1]);
    std::stable_sort(items.begin(), items.end(), [&](const RValue& p, const RValue& q) {
        if (texts) {
            const std::string& s = std::get<std::string>(p.v);
            const std::string& t = std::get<std::string>(q.v);
            // Decreasing order swaps the operands instead of negating the result; a negated
            // comparison would be true for equal elements, which is not a strict ordering and
            // would lose their original order.
            return decreasing ? t < s : s < t;
        }
        return decreasing ? r_number_of(q) < r_number_of(p) : r_number_of(p) < r_number_of(q);
    });
    // A single value in gives a single value out, unless it was dropped above, which leaves an
    // empty vector.
    if (!std::holds_alternative<std::vector<RValue>>(x.v) && items.size() == 1) return items[0];
    return RValue(items);
}

// rev: the elements last first; a single value is itself; of null, an
// empty vector.
static RValue r_rev(const RValue& x) {
    if (std::holds_alternative<std::monostate>(x.v)) return RValue(std::vector<RValue>{});
    auto items = std::get_if<std::vector<RValue>>(&x.v);
    if (!items) return x;
    // Reverse iterators build the new vector directly, leaving the argument's own elements in
    // place.
    return RValue(std::vector<RValue>(items->rbegin(), items->rend()));
}

// paste and paste0: every element of every argument as as.character writes
// it, joined by one blank or nothing; a null or empty argument is one empty
// text, as R takes a zero-length argument.
// R prints a vector of numbers with one layout for all its elements: the
// fewest decimals (or significant digits, in scientific notation) that show
// each element to seven significant digits, the scientific notation when
// the fixed one would be wider, every element right-aligned to one width,
// lines of at most 80 columns, each headed by its first element's index.
static std::string r_vector_text(const std::vector<double>& v) {
    // One pass gathers the extremes over all finite elements, then one width and one count of
    // decimals are chosen for the whole vector. NaN and the infinities only set flags, since they
    // have no digits.
    bool neg = false, finite = false, nan = false, neg_inf = false, sci = false;
    // rgt is the most decimals needed, mxsl the widest part before the point with its sign, mxns
    // the most significant digits, mxe and mne the largest and smallest exponents. The values of
    // -999 and 999 lie outside the exponents of a double, so the first finite element replaces
    // them.
    int rgt = 0, mxsl = 1, mxl = -999, mxns = 1, mxe = -999, mne = 999, w = 0, d = 0;
    for (double x : v) {
        if (std::isnan(x) || x == HUGE_VAL) { nan = true; continue; }
        if (x == -HUGE_VAL) { neg_inf = true; continue; }
        finite = true;
        const double m = std::fabs(x);
        int kp = 0, nsig = 1;
        if (x < 0) neg = true;
        if (m != 0) {
            char s[32];
            std::snprintf(s, sizeof s, "%.6e", m);
            nsig = 7;
            while (nsig > 1 && s[nsig] == '0') --nsig;
            kp = std::atoi(s + 9);
        }
        const int left = kp + 1;
        // For 0.05, kp is -2 and left is -1, so one significant digit needs 1 + 1 = 2 decimals.
        // Whole numbers give zero or less and leave rgt alone.
        rgt = std::max(rgt, nsig - left);
        mxl = std::max(mxl, left);
        mxsl = std::max(mxsl, (x < 0 ? 1 : 0) + (left <= 0 ? 1 : left));
        mxns = std::max(mxns, nsig);
        mxe = std::max(mxe, kp);
        mne = std::min(mne, kp);
    }
    if (finite) {
        if (mxl < 0) mxsl = 1 + neg;
        // For 1.5, 10 and 100, mxsl is 3 and rgt is 1, so fixed is 3 + 1 + 1 = 5. The scientific
        // width is 7 with one decimal, so fixed is kept and the elements print as 1.5, 10.0 and
        // 100.0, each five wide.
        const int fixed = mxsl + rgt + (rgt != 0);
        d = mxns - 1;
        w = neg + (d > 0) + d + 4 + (mxe >= 100 || mne <= -99 ? 2 : 1);
        sci = fixed > w;
        if (!sci) { d = rgt; w = fixed; }
    }
    // Applied after the choice of notation: the words for NaN and infinity may widen the columns
    // but do not influence whether they are scientific.
    if (nan) w = std::max(w, 3);
    if (neg_inf) w = std::max(w, 4);
    // Room for the largest possible index with its brackets, so that labels line up: 12 elements
    // need 2 + 2 = 4 columns, and the first label is " [1]".
    const int label = static_cast<int>(std::to_string(v.size()).size()) + 2;
    char text[64];
    std::snprintf(text, sizeof text, "%*s", label, "[1]");
    std::string out = text;
    int width = label;
    for (size_t i = 0; i < v.size(); ++i) {
        // Turns a negative zero into a plain one, which printf would otherwise show as -0.
        const double x = v[i] == 0 ? 0.0 : v[i];
        // The one extra column is the blank before each element. The first element is never
        // wrapped, so the opening label is not left alone on its line.
        if (i > 0 && width + w + 1 > 80) {
            std::snprintf(text, sizeof text, "\n%*s", label, ("[" + std::to_string(i + 1) + "]").c_str());
            out += text;
            width = label;
        }
        if (std::isnan(x) || std::isinf(x)) std::snprintf(text, sizeof text, " %*s", w, r_digits_text(x).c_str());
        else if (sci) std::snprintf(text, sizeof text, " %*.*e", w, d, x);
        else std::snprintf(text, sizeof text, " %*.*f", w, d, x);
        out += text;
        width += w + 1;
    }
    return out;
}

static RValue r_paste(const std::vector<RValue>& a, const std::string& sep) {
    std::string out;
    bool first = true;
    // The flag, not an empty `out`, tells whether a separator is due, because the first text may
    // itself be empty: paste of "" and "a" has to give " a".
    auto add = [&](const std::string& text) {
        if (!first) out += sep;
        out += text;
        first = false;
    };
    for (const RValue& x : a) {
        auto items = std::get_if<std::vector<RValue>>(&x.v);
        if (std::holds_alternative<std::monostate>(x.v) || (items && items->empty())) add("");
        else if (items) for (const RValue& item : *items) add(r_char_text(item));
        else add(r_char_text(x));
    }
    return RValue(out);
}

// %in%: for each element of `x`, whether `table` holds an equal one;
// numbers by value (NaN matches NaN), and when either side holds a text,
// every element by its text as as.character writes it. A single value gives
// one truth value.
static RValue r_member(const RValue& x, const RValue& table) {
    // Compares each item with each table value in turn, stopping at the first match, so the cost
    // grows with the product of the two lengths.
    const std::vector<RValue> items = r_iter(x), values = r_iter(table);
    // A text on either side switches the whole comparison to texts, so 1 is found in a table
    // holding "1".
    bool texts = false;
    for (const RValue& v : items) texts = texts || std::holds_alternative<std::string>(v.v);
    for (const RValue& v : values) texts = texts || std::holds_alternative<std::string>(v.v);
    std::vector<RValue> out;
    for (const RValue& item : items) {
        bool found = false;
        for (const RValue& v : values) {
            if (texts) {
                found = r_char_text(item) == r_char_text(v);
            } else {
                const double p = r_num(item), q = r_num(v);
                // NaN never equals itself, so the pair is tested separately.
                found = p == q || (std::isnan(p) && std::isnan(q));
            }
            if (found) break;
        }
        out.push_back(RValue(found));
    }
    if (!std::holds_alternative<std::vector<RValue>>(x.v) && out.size() == 1) return out[0];
    return RValue(out);
}

// Always throws; the return type only allows callers to write it in a return statement.
static RValue r_unsupported(const std::string& n) { throw std::runtime_error("unsupported runtime operation: " + n); }

// R's x[i] <- v: a new vector, x's elements with the one at i replaced (or
// added after the last); the other names bound to x keep theirs. A position
// past that, below 1 or not one number (a truth value too: R's TRUE picks
// every element), a value of another kind than the
// elements (R would convert them all) or of several elements fails.
static size_t r_store_kind(const RValue& x) {
    // Exact integers share kind 1 with doubles, so either may be stored among the other; the other
    // kinds use their variant index.
    return std::holds_alternative<RInteger>(x.v) ? 1 : x.v.index();
}

// Opens a vector of one element, as R has no separate single values. Longer and empty vectors stay
// vectors and are refused by kind in r_element_store.
static RValue r_store_single(const RValue& x) {
    auto items = std::get_if<std::vector<RValue>>(&x.v);
    return items != nullptr && items->size() == 1 ? (*items)[0] : x;
}

static RValue r_element_store(const RValue& base, const RValue& index, const RValue& stored) {
    const RValue at = r_store_single(index);
    const RValue value = r_store_single(stored);
    std::vector<RValue> out;
    // The elements are copied, so the caller's value is unchanged even when a check below throws.
    // A single value becomes a vector of one, null an empty one.
    if (auto items = std::get_if<std::vector<RValue>>(&base.v)) out = *items;
    else if (!std::holds_alternative<std::monostate>(base.v)) out.push_back(base);
    const double p = r_num(at);
    const size_t kind = r_store_kind(value);
    if (r_store_kind(at) != 1) return r_unsupported("[<-");
    // Written as !(p >= 1) so that NaN is refused too. With three elements p must be below 5, so
    // positions 1 to 4 pass, 4 being the append; a fraction such as 4.9 is cut to 4 further down.
    if (kind == 0 || kind == 4 || !(p >= 1) || p >= static_cast<double>(out.size()) + 2) return r_unsupported("[<-");
    // Since base elements must share the new value's kind, storing never has to convert anything.
    for (const RValue& item : out) {
        if (r_store_kind(item) != kind) return r_unsupported("[<-");
    }
    const size_t position = static_cast<size_t>(p);
    if (position > out.size()) out.push_back(value);
    else out[position - 1] = value;
    return RValue(std::move(out));
}

// Tests the name first and falls back on the broader `kernel` category near the end. The order of
// the tests is part of the behaviour, as the first that fits returns.
static RValue r_call(const std::string& kernel, const std::string& n, std::initializer_list<RValue> list) {
    const std::vector<RValue> a(list);
    const RValue first = a.empty() ? RValue() : a[0];
    if (n == "__binary_%in%" && a.size() >= 2) return r_member(a[0], a[1]);
    if (n.rfind("__binary_", 0) == 0 && a.size() >= 2) {
        RValue out;
        // substr(9) removes the "__binary_" prefix. An operator that r_binary does not know falls
        // through to the tests below instead of failing here.
        if (r_binary(n.substr(9), a[0], a[1], out)) return out;
    }
    if (n == "c") return r_combine(a);
    if (n == "list") return RValue(a);
    if (n == "print") {
        auto items = std::get_if<std::vector<RValue>>(&first.v);
        if (r_print_digits == 7 && a.size() == 1 && items != nullptr && !items->empty()) {
            std::vector<double> numbers;
            for (const RValue& item : *items) {
                if (auto d = std::get_if<double>(&item.v)) numbers.push_back(*d);
            }
            // Equal sizes mean that every element was a double; a vector with anything else in it
            // is printed as its texts joined by blanks.
            if (numbers.size() == items->size()) std::cout << r_vector_text(numbers) << "\n";
            else r_print(r_paste(a, " "));
            // print hands back its first argument so that the call can be used inside a larger
            // expression.
            return first;
        }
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
    // Unlike print, cat adds no line end and returns null.
    if (n == "cat") {
        for (size_t i = 0; i < a.size(); ++i) {
            if (i) std::cout << " ";
            r_write(std::cout, a[i]);
        }
        return RValue();
    }
    if (n == "length") return RValue(static_cast<double>(a.empty() ? 0 : r_iter(first).size()));
    if (n == "sum" || n == "prod" || n == "mean" || n == "min" || n == "max") {
        // sum, prod, min and max take every value of every argument; mean
        // reads its first argument only.
        const std::vector<RValue> items =
            a.empty() ? std::vector<RValue>{} : r_iter(a.size() > 1 && n != "mean" ? r_combine(a) : first);
        if (items.empty()) return RValue(std::numeric_limits<double>::quiet_NaN());
        // min and max start from the first element, because a start of 0 would win over any
        // all-positive min or all-negative max; prod starts from 1, the sums from 0.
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
    double probe = 0;
    // Calls r_math with a dummy 0 only to learn whether it knows the name. The probe value is
    // thrown away, and r_math_apply then does the work for each element.
    if (!a.empty() && r_math(n, 0, false, 0, probe)) return r_math_apply(n, first, a.size() > 1, a.size() > 1 ? r_num(a[1]) : 0);
    if (n == "nchar" && !a.empty()) return r_nchar(first);
    if ((n == "identity" || n == "invisible" || n == "force") && !a.empty()) return first;
    if ((n == "as.character" || n == "as.numeric" || n == "as.double" || n == "as.integer" || n == "toupper" ||
         n == "tolower") && !a.empty()) {
        return r_convert(n, first);
    }
    if (n == "sort" && !a.empty()) return r_sort(a);
    if (n == "rev" && !a.empty()) return r_rev(first);
    if (n == "paste" || n == "paste0") return r_paste(a, n == "paste" ? " " : "");
    // From here a kernel can settle calls whose name matched nothing above, with a generic answer.
    // A name that needs its own behaviour must be tested before these lines if its kernel is
    // listed here.
    if (kernel == "combine" || kernel == "matrix") return RValue(a);
    if (kernel == "predicate" || kernel == "numeric-predicate" || kernel == "missingness") return RValue(false);
    if (kernel == "logical-reduction") return RValue(!a.empty() && r_truth(first));
    if (kernel == "datetime") return RValue(0.0);
    if (kernel == "random") return RValue(0.5);
    // Has to stand before the "replacement" kernel, which would return just the stored value
    // instead of the updated vector.
    if (n == "[<-" && a.size() == 3) return r_element_store(a[0], a[1], a[2]);
    if (kernel == "replacement" && !a.empty()) return a.back();
    if ((n == "[" || n == "[[") && a.size() >= 2) {
        const double at = r_num(a[1]);
        if (auto items = std::get_if<std::vector<RValue>>(&first.v)) {
            // Positions count from 1, and a fraction is cut off, so 2.7 reads the second element.
            // NaN fails both comparisons and, like a position out of range, gives null.
            if (at >= 1 && at <= static_cast<double>(items->size())) return (*items)[static_cast<size_t>(at) - 1];
        }
        return RValue();
    }
    return r_unsupported(n);
}

static RValue r_exact(const std::string& name, int bits, bool sign, const std::string& text,
                      std::initializer_list<RValue> args) {
    // Checked before anything else because the masks and sign tests shift by amounts derived from
    // `bits`.
    if (bits < 1 || bits > 64) throw std::runtime_error("integer type mismatch");
    if (name == "integer.literal") {
        size_t at = 0;
        const bool negative = !text.empty() && text[0] == '-';
        if (negative) at = 1;
        // Refuses an empty text and a lone minus sign; a leading plus fails the digit test in the
        // loop.
        if (at >= text.size()) throw std::runtime_error("expected exact integer");
        uint64_t raw = 0;
        for (; at < text.size(); ++at) {
            if (text[at] < '0' || text[at] > '9') throw std::runtime_error("expected exact integer");
            raw = raw * 10 + static_cast<uint64_t>(text[at] - '0');
        }
        // The digits are gathered modulo 2^64 and then cut to the width, so a literal too large
        // wraps: "300" at 8 bits is 44. "-1" becomes 0 - 1, all ones, which r_exact_make cuts to
        // 255, read as -1 when signed.
        return r_exact_make(negative ? 0 - raw : raw, bits, sign);
    }
    // A shift count may be of any integer type: its bits are read without sign.
    const bool shift = name == "integer.shift_left" || name == "integer.shift_right";
    std::vector<RInteger> values;
    // integer.value takes in a whole runtime number; integer.convert any
    // number, truncated toward zero.
    const bool intake = name == "integer.value" || name == "integer.convert";
    for (const RValue& arg : args) {
        auto x = std::get_if<RInteger>(&arg.v);
        RInteger taken;
        // The bound 9.2e18 lies just under 2^63, so the cast to int64_t cannot overflow. NaN and
        // the infinities are refused, and outside the two intake operations a double is refused
        // altogether.
        if (auto d = std::get_if<double>(&arg.v);
            !x && d && intake && std::isfinite(*d) && (*d == std::floor(*d) || name == "integer.convert") &&
            std::fabs(*d) < 9.2e18) {
            const uint64_t mask = bits >= 64 ? ~uint64_t{0} : ((uint64_t{1} << bits) - 1);
            // The signed cast followed by the unsigned one yields two's complement, so -3.7
            // converted to 8 bits is -3, stored as 253.
            taken = RInteger{static_cast<uint64_t>(static_cast<int64_t>(*d)) & mask, bits, sign};
            // Points to a local of this turn of the loop, which is fine because the value is
            // copied into `values` before the turn ends.
            x = &taken;
        }
        if (!x) throw std::runtime_error("expected exact integer");
        // Operands must match the operation's width and sign exactly; nothing is promoted. The
        // exceptions are the shift count, recognised as the second operand by one value being
        // stored already, and the source of a conversion.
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
    // An unknown name is reported before the operands are counted, so values[0] and values[1]
    // below are read only when present.
    if (!unary && !binary) throw std::runtime_error("unknown integer operation");
    if (values.size() < (binary ? 2u : 1u)) throw std::runtime_error("expected exact integer");
    const RInteger a = values[0];
    if (name == "integer.value") return RValue(a);
    if (name == "integer.convert") {
        // The source's own sign decides how it is widened: 8-bit raw 255 converted to 16 bits
        // gives 65535, that is -1, from a signed source, but 255 from an unsigned one.
        return r_exact_make(a.sign ? static_cast<uint64_t>(r_exact_signed(a)) : a.raw, bits, sign);
    }
    if (name == "integer.format") return RValue(r_exact_text(a));
    // Negation wraps like the rest: the smallest signed value has no positive partner, so at 8
    // bits -128 gives -128 again.
    if (name == "integer.negate") return r_exact_make(0 - a.raw, bits, sign);
    if (name == "integer.complement") return r_exact_make(~a.raw, bits, sign);
    const RInteger b = values[1];
    if (name == "integer.shift_left" || name == "integer.shift_right") {
        const bool right = name == "integer.shift_right";
        // C++ leaves a shift by 64 or more undefined, so counts of the full width or beyond are
        // answered here: all ones, that is -1, for a negative value shifted right, otherwise 0.
        if (b.raw >= static_cast<uint64_t>(bits)) {
            if (right && sign && r_exact_signed(a) < 0) return r_exact_make(~uint64_t(0), bits, sign);
            return r_exact_make(0, bits, sign);
        }
        if (!right) return r_exact_make(a.raw << b.raw, bits, sign);
        if (sign) {
            const int64_t value = r_exact_signed(a);
            const uint64_t u = static_cast<uint64_t>(value);
            // Brings in ones from the left for a negative value without shifting a negative signed
            // number, which was left to the compiler before C++20. For -5 shifted by 1, ~u is 4,
            // half of that is 2, and ~2 is -3.
            return r_exact_make(value < 0 ? ~(~u >> b.raw) : u >> b.raw, bits, sign);
        }
        return r_exact_make(a.raw >> b.raw, bits, sign);
    }
    if (name == "integer.divide" || name == "integer.remainder") {
        const bool divide = name == "integer.divide";
        if (b.raw == 0) throw std::runtime_error(divide ? "integer.divide by zero" : "integer.remainder by zero");
        if (sign) {
            const int64_t x = r_exact_signed(a), y = r_exact_signed(b);
            // The smallest int64_t divided by -1 overflows, which is undefined for both / and %.
            // Negating in unsigned arithmetic wraps instead, and the remainder by -1 is 0 for any
            // x.
            if (y == -1) return r_exact_make(divide ? 0 - static_cast<uint64_t>(x) : 0, bits, sign);
            // Division cuts toward zero and the remainder takes the sign of the dividend: -7 by 2
            // gives -3 and -1. The %% operator in r_binary gives 1 for the same numbers.
            return r_exact_make(static_cast<uint64_t>(divide ? x / y : x % y), bits, sign);
        }
        return r_exact_make(divide ? a.raw / b.raw : a.raw % b.raw, bits, sign);
    }
    // Addition, subtraction and multiplication need no signed branch: in two's complement the low
    // bits are the same either way. At 8 bits, -1 times 2 is 255 * 2 = 510, cut to 254, which
    // reads as -2.
    if (name == "integer.add") return r_exact_make(a.raw + b.raw, bits, sign);
    if (name == "integer.subtract") return r_exact_make(a.raw - b.raw, bits, sign);
    if (name == "integer.multiply") return r_exact_make(a.raw * b.raw, bits, sign);
    if (name == "integer.and") return r_exact_make(a.raw & b.raw, bits, sign);
    if (name == "integer.or") return r_exact_make(a.raw | b.raw, bits, sign);
    if (name == "integer.xor") return r_exact_make(a.raw ^ b.raw, bits, sign);
    if (name == "integer.and_not") return r_exact_make(a.raw & ~b.raw, bits, sign);
    // Comparing the raw bits is enough, as both operands have the same type here and no stray bits
    // above the width.
    const bool equal = a.raw == b.raw;
    // The order does depend on the sign: at 8 bits, raw 255 is below 1 when signed and above it
    // when not.
    const bool less = sign ? r_exact_signed(a) < r_exact_signed(b) : a.raw < b.raw;
    if (name == "integer.equal") return RValue(equal);
    if (name == "integer.not_equal") return RValue(!equal);
    if (name == "integer.less") return RValue(less);
    if (name == "integer.less_equal") return RValue(less || equal);
    if (name == "integer.greater") return RValue(!less && !equal);
    // Only integer.greater_equal is left at this point, since unknown names were refused earlier.
    return RValue(!less);
}
