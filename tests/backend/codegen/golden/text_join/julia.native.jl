uast_text(v::AbstractFloat) = isfinite(v) && abs(v) < 1e15 && v == round(v) ? string(Int64(v)) : string(v)
uast_text(v::Bool) = v ? "TRUE" : "FALSE"
uast_text(v) = string(v)
uast_paste(sep, values...) = join(map(uast_text, values), sep)

n = 7
s = uast_paste("", "n=", n, " half=", (n / 2.0))
println(s)
println(uast_paste("", s, "!", s))
println(uast_paste("", "big=", ((n * 1000000) + 0.0), " d=", (n - 4.0), " e=", (n * 1.0E7)))
