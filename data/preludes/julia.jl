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

# Outside a function's domain R answers NaN where Julia throws.
r_domain(f, x) = try f(x) catch; NaN end

const R_MATH = Dict{String,Function}(
    "log10" => x -> r_domain(log10, x), "log2" => x -> r_domain(log2, x), "abs" => abs, "floor" => floor,
    "ceiling" => ceil, "sqrt" => x -> r_domain(sqrt, x), "sign" => x -> x > 0 ? 1.0 : x < 0 ? -1.0 : x,
    "trunc" => trunc, "exp" => exp, "expm1" => expm1, "log1p" => x -> r_domain(log1p, x), "cos" => cos,
    "sin" => sin, "tan" => tan, "acos" => x -> r_domain(acos, x), "asin" => x -> r_domain(asin, x),
    "atan" => atan, "cosh" => cosh, "sinh" => sinh, "tanh" => tanh, "acosh" => x -> r_domain(acosh, x),
    "asinh" => asinh, "atanh" => x -> r_domain(atanh, x), "cospi" => cospi, "sinpi" => sinpi,
    "tanpi" => r_tanpi)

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

function r_call(kernel, n, a)
    first = isempty(a) ? nothing : a[1]
    if startswith(n, "__binary_") && length(a) >= 2
        op = n[10:end]
        op == "+" && return a[1] + a[2]
        op == "-" && return a[1] - a[2]
        op == "*" && return a[1] * a[2]
        op == "/" && return a[1] / a[2]
        op == "==" && return a[1] == a[2]
    end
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
    n in ("sum", "mean", "min", "max") && return r_reduce(n, first)
    n == "sort" && return sort(r_iter(first))
    n == "nchar" && !isempty(a) && return r_nchar(first)
    n in ("identity", "invisible", "force") && !isempty(a) && return first
    r_math_known(n) && !isempty(a) && return r_math_apply(n, first, length(a) > 1 ? Float64(a[2]) : nothing)
    kernel in ("predicate", "numeric-predicate", "missingness") && return false
    kernel == "random" && return 0.5
    error("unsupported runtime operation: " * n)
end
