uast_text(v::AbstractFloat) = isfinite(v) && abs(v) < 1e15 && v == round(v) ? string(Int64(v)) : string(v)
uast_text(v::Bool) = v ? "TRUE" : "FALSE"
uast_text(v) = string(v)
uast_paste(sep, values...) = join(map(uast_text, values), sep)

x = 4
print("x=")
print(uast_paste(" ", x))
print("\n")
print(uast_paste(" ", "sum", (x + 2.5), "\n"))
