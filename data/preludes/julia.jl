function r_truth(v)
    v === nothing && return false
    v isa Bool && return v
    v isa Number && return !iszero(v)
    return convert(Bool, v)
end

function r_iter(v)
    v isa AbstractArray && return Any[item for item in v]
    return Any[v]
end

function r_bind(a, i, d=nothing)
    return length(a) >= i ? a[i] : d
end

function r_reduce(n, v)
    xs = Float64[Float64(x) for x in r_iter(v)]
    n == "sum" && return sum(xs; init=0.0)
    isempty(xs) && return NaN
    n == "mean" && return sum(xs) / length(xs)
    n == "min" && return minimum(xs)
    return maximum(xs)
end

function r_combine(a)
    items = Any[item for v in a if v !== nothing for item in r_iter(v)]
    if any(x -> x isa AbstractString, items)
        return Any[x isa Bool ? (x ? "TRUE" : "FALSE") : x isa AbstractString ? x : string(x) for x in items]
    end
    any(x -> x isa Number && !(x isa Bool), items) && return Any[x isa Bool ? Float64(x) : x for x in items]
    return items
end

function r_round_digits(x, digits)
    d = floor(digits + 0.5)
    (!isfinite(x) || isnan(d) || d > 15) && return x
    d == 0 && return round(x)
    d < -308 && return x * 0
    if d > 0
        p = 10.0^d
        y = x * p
        isfinite(y) || return x
        lo, hi = floor(y) / p, ceil(y) / p
    else
        p = 10.0^(-d)
        y = x / p
        lo, hi = floor(y) * p, ceil(y) * p
    end
    x - lo < hi - x && return lo
    hi - x < x - lo && return hi
    return rem(floor(y), 2) == 0 ? lo : hi
end

function r_signif(x, digits)
    d = floor(digits + 0.5)
    isnan(d) && return x
    d = max(d, 1.0)
    (!isfinite(x) || x == 0 || d > 15) && return x
    s = x < 0 ? -1.0 : 1.0
    ax = abs(x)
    e = d - 1 - floor(log10(ax))
    e > 308 && return x
    if e > 0
        p = 10.0^e
        return s * round(ax * p) / p
    end
    p = 10.0^(-e)
    return s * round(ax / p) * p
end

function r_tanpi(x)
    r = rem(x, 1.0)
    isnan(r) && return r
    if r <= -0.5
        r += 1
    elseif r > 0.5
        r -= 1
    end
    r == 0 && return 0.0
    r == 0.5 && return NaN
    r == 0.25 && return 1.0
    r == -0.25 && return -1.0
    return tan(pi * r)
end

# gamma and lgamma by Lanczos' approximation (g = 7, nine terms; a whole
# number's gamma is its factorial), digamma and trigamma by their
# asymptotic series once the recurrence has lifted x to 10 or more; a
# negative x goes through the reflection formulas.
const R_LANCZOS = (0.99999999999980993, 676.5203681218851, -1259.1392167224028,
    771.32342877765313, -176.61502916214059, 12.507343278686905, -0.13857109526572012,
    9.9843695780195716e-6, 1.5056327351493116e-7)

function r_lanczos_sum(x)
    a = R_LANCZOS[1]
    for i in 2:length(R_LANCZOS)
        a += R_LANCZOS[i] / (x + i - 1)
    end
    return a
end

function r_gamma_above(x)
    x > 171.7 && return Inf
    if x == floor(x)
        f = 1.0
        k = 2.0
        while k < x
            f *= k
            k += 1
        end
        return f
    end
    t = x + 6.5
    s = t^((x - 0.5) / 2)
    return sqrt(2 * pi) * s * (s * exp(-t)) * r_lanczos_sum(x - 1)
end

function r_gamma(x::Float64)
    isnan(x) && return x
    x <= 0 && x == floor(x) && return NaN
    x < 0.5 && return pi / (sin(pi * x) * r_gamma_above(1 - x))
    return r_gamma_above(x)
end

function r_lgamma_above(x)
    (x == 1 || x == 2) && return 0.0
    t = x + 6.5
    return 0.5 * log(2 * pi) + (x - 0.5) * log(t) - t + log(r_lanczos_sum(x - 1))
end

function r_lgamma(x::Float64)
    isnan(x) && return x
    x <= 0 && x == floor(x) && return Inf
    x < 0.5 && return log(pi / abs(sin(pi * x))) - r_lgamma_above(1 - x)
    return r_lgamma_above(x)
end

function r_digamma(x::Float64)
    isnan(x) && return x
    x <= 0 && x == floor(x) && return NaN
    r = 0.0
    if x < 0
        r = -pi / tan(pi * x)
        x = 1 - x
    end
    while x < 10
        r -= 1 / x
        x += 1
    end
    f = 1 / (x * x)
    return r + log(x) - 0.5 / x -
        f * (1 / 12 - f * (1 / 120 - f * (1 / 252 - f * (1 / 240 - f * (1 / 132 - f * (691 / 32760))))))
end

function r_trigamma(x::Float64)
    isnan(x) && return x
    x <= 0 && x == floor(x) && return Inf
    r = 0.0
    flip = 1.0
    a = 0.0
    if x < 0
        s = sin(pi * x)
        r = pi * pi / (s * s)
        flip = -1.0
        x = 1 - x
    end
    while x < 10
        a += 1 / (x * x)
        x += 1
    end
    f = 1 / (x * x)
    a += 1 / x + f / 2 +
        f / x * (1 / 6 - f * (1 / 30 - f * (1 / 42 - f * (1 / 30 - f * (5 / 66 - f * (691 / 2730))))))
    return r + flip * a
end

# Outside a function's domain R answers NaN where Julia throws.
r_domain(f, x) = try f(x) catch; NaN end

const R_MATH = Dict{String,Function}(
    "log10" => x -> r_domain(log10, x), "log2" => x -> r_domain(log2, x), "abs" => abs, "floor" => floor,
    "ceiling" => ceil, "sqrt" => x -> r_domain(sqrt, x), "sign" => x -> x > 0 ? 1.0 : x < 0 ? -1.0 : x,
    "trunc" => trunc, "exp" => exp, "expm1" => expm1, "log1p" => x -> r_domain(log1p, x), "cos" => cos,
    "sin" => sin, "tan" => tan, "acos" => x -> r_domain(acos, x), "asin" => x -> r_domain(asin, x),
    "atan" => atan, "cosh" => cosh, "sinh" => sinh, "tanh" => tanh, "acosh" => x -> r_domain(acosh, x),
    "asinh" => asinh, "atanh" => x -> r_domain(atanh, x), "cospi" => cospi, "sinpi" => sinpi,
    "tanpi" => r_tanpi, "gamma" => r_gamma, "lgamma" => r_lgamma, "digamma" => r_digamma,
    "trigamma" => r_trigamma)

# The numeric functions of one argument; round, signif and log take an
# optional second (digits, digits, base). Nothing for any other name.
function r_math(n, x::Float64, y)
    haskey(R_MATH, n) && return Float64(R_MATH[n](x))
    n == "round" && return r_round_digits(x, y === nothing ? 0.0 : y)
    n == "signif" && return r_signif(x, y === nothing ? 6.0 : y)
    if n == "log"
        y === nothing && return r_domain(log, x)
        y == 10 && return r_domain(log10, x)
        y == 2 && return r_domain(log2, x)
        return r_domain(log, x) / log(y)
    end
    return nothing
end

r_math_known(n) = haskey(R_MATH, n) || n in ("round", "signif", "log")

# Element by element over a vector.
r_math_apply(n, x, y) = x isa AbstractArray ? Any[r_math_apply(n, v, y) for v in x] : r_math(n, Float64(x), y)

# The number of characters R writes for a number: up to fifteen significant
# digits, in fixed notation unless the scientific one is shorter.
function r_number_chars(x)
    isnan(x) && return 3.0
    isinf(x) && return x < 0 ? 4.0 : 3.0
    x == 0 && return 1.0
    text = string(round(abs(Float64(x)), sigdigits=15))
    parts = split(text, 'e')
    shift = length(parts) > 1 ? parse(Int, parts[2]) : 0
    whole_part, fraction_part = occursin('.', parts[1]) ? split(parts[1], '.') : (parts[1], "")
    digits = max(1, length(rstrip(lstrip(whole_part * fraction_part, '0'), '0')))
    exponent = shift + (whole_part != "0" ? length(whole_part) - 1 :
                        -(length(fraction_part) - length(lstrip(fraction_part, '0')) + 1))
    negative = x < 0 ? 1 : 0
    whole = exponent >= 0 ? exponent + 1 : 1
    decimals = digits - exponent - 1
    fixed = negative + whole + (decimals > 0 ? decimals + 1 : 0)
    sci = negative + digits + (digits > 1 ? 1 : 0) + (abs(exponent) >= 100 ? 5 : 4)
    return Float64(min(fixed, sci))
end

# nchar: the characters (Unicode code points) of each element's text.
function r_nchar(x)
    x isa AbstractArray && return Any[r_nchar(v) for v in x]
    x === nothing && return Any[]
    x isa Bool && return x ? 4.0 : 5.0
    x isa Number && return r_number_chars(Float64(x))
    return Float64(length(string(x)))
end

# A value's number: a truth value is 1 or 0, a text its number or NaN.
function r_number(v)
    v isa Bool && return v ? 1.0 : 0.0
    v isa Number && return Float64(v)
    v isa AbstractString && return something(tryparse(Float64, v), NaN)
    return NaN
end

function r_mod(x, y)
    (y == 0 || isinf(x) || isnan(x) || isnan(y)) && return NaN
    return x - floor(x / y) * y
end

# Outside its domain (a negative number to a fractional power) R answers NaN
# where Julia throws.
r_pow(x, y) = try x^y catch; NaN end

function r_range(x, y)
    xs, ys = r_iter(x), r_iter(y)
    (isempty(xs) || isempty(ys)) && error("argument of length 0")
    from, to = r_number(xs[1]), r_number(ys[1])
    return from <= to ? Any[v for v in from:1.0:to] : Any[v for v in from:-1.0:to]
end

const R_BINARY = Dict{String,Function}(
    "+" => (x, y) -> r_number(x) + r_number(y),
    "-" => (x, y) -> r_number(x) - r_number(y),
    "*" => (x, y) -> r_number(x) * r_number(y),
    "/" => (x, y) -> r_number(x) / r_number(y),
    "^" => (x, y) -> r_pow(r_number(x), r_number(y)),
    "**" => (x, y) -> r_pow(r_number(x), r_number(y)),
    "%%" => (x, y) -> r_mod(r_number(x), r_number(y)),
    "%/%" => (x, y) -> floor(r_number(x) / r_number(y)),
    "==" => (x, y) -> x == y,
    "!=" => (x, y) -> x != y,
    "<" => (x, y) -> r_number(x) < r_number(y),
    "<=" => (x, y) -> r_number(x) <= r_number(y),
    ">" => (x, y) -> r_number(x) > r_number(y),
    ">=" => (x, y) -> r_number(x) >= r_number(y),
    "&" => (x, y) -> r_truth(x) && r_truth(y),
    "&&" => (x, y) -> r_truth(x) && r_truth(y),
    "|" => (x, y) -> r_truth(x) || r_truth(y),
    "||" => (x, y) -> r_truth(x) || r_truth(y))

# The binary operators element by element, the shorter operand recycled;
# ":" is the range between the first elements.
function r_binary(op, x, y)
    op == ":" && return r_range(x, y)
    haskey(R_BINARY, op) || error("unsupported runtime operation: " * op)
    f = R_BINARY[op]
    !(x isa AbstractArray) && !(y isa AbstractArray) && return f(x, y)
    xs, ys = r_iter(x), r_iter(y)
    (isempty(xs) || isempty(ys)) && return Any[]
    return Any[f(xs[mod1(i, length(xs))], ys[mod1(i, length(ys))]) for i in 1:max(length(xs), length(ys))]
end

r_map(f, x) = x isa AbstractArray ? Any[f(v) for v in x] : f(x)

function r_unary(op, x)
    op == "-" && return r_map(v -> -r_number(v), x)
    op == "!" && return r_map(v -> !r_truth(v), x)
    op == "+" && return r_map(r_number, x)
    error("unsupported runtime operation: " * op)
end

function r_call(kernel, n, a)
    first = isempty(a) ? nothing : a[1]
    startswith(n, "__binary_") && length(a) >= 2 && return r_binary(n[10:end], a[1], a[2])
    startswith(n, "__unary_") && !isempty(a) && return r_unary(n[9:end], first)
    n == "c" && return r_combine(a)
    n == "list" && return Any[a...]
    if n == "print"
        length(a) < 2 ? println(first) : println(join(map(string, a), " "))
        return first
    end
    if n == "cat"
        print(join(map(string, a), " "))
        return nothing
    end
    n == "length" && return length(r_iter(first))
    # sum, min and max take every value of every argument; mean reads its
    # first argument only.
    n in ("sum", "min", "max") && length(a) > 1 && return r_reduce(n, r_combine(a))
    n in ("sum", "mean", "min", "max") && return r_reduce(n, first)
    n == "sort" && return sort(r_iter(first))
    n == "nchar" && !isempty(a) && return r_nchar(first)
    n in ("identity", "invisible", "force") && !isempty(a) && return first
    r_math_known(n) && !isempty(a) && return r_math_apply(n, first, length(a) > 1 ? Float64(a[2]) : nothing)
    kernel in ("predicate", "numeric-predicate", "missingness") && return false
    kernel == "random" && return 0.5
    error("unsupported runtime operation: " * n)
end
