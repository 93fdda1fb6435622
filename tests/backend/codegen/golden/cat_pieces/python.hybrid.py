def uast_text(v):
    if isinstance(v, bool):
        return "TRUE" if v else "FALSE"
    if isinstance(v, float):
        if v == v and abs(v) < 1e15 and v == int(v):
            return str(int(v))
        return "%.15g" % v
    return str(v)

def uast_paste(sep, *values):
    return sep.join(uast_text(v) for v in values)

x = 4
print("x=", end="")
print(uast_paste(" ", x), end="")
print("\n", end="")
print(uast_paste(" ", "sum", (x + 2.5), "\n"), end="")
