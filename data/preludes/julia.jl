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
    kernel in ("predicate", "numeric-predicate", "missingness") && return false
    kernel == "random" && return 0.5
    return first
end
