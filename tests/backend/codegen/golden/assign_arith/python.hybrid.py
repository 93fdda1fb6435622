def uast_quotient(a, b):
    if b == 0:
        import math
        if a != a or a == 0:
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)
    return a / b

def uast_r_digits(x):
    if x != x:
        return "NaN"
    if x in (float("inf"), float("-inf")):
        return "Inf" if x > 0 else "-Inf"
    if x == 0:
        return "0"
    sci = "%.6e" % abs(x)
    nsig = len(sci[:8].replace(".", "").rstrip("0"))
    e = int(sci[9:])
    rgt = max(0, nsig - e - 1)
    fixed = (e + 1 if e >= 0 else 1) + (rgt + 1 if rgt > 0 else 0)
    width = (nsig + 1 if nsig > 1 else 1) + (5 if abs(e) >= 100 else 4)
    return "%.*f" % (rgt, x) if fixed <= width else "%.*e" % (nsig - 1, x)

x = 10
y = 4
z = uast_quotient((x + y), y)
print(uast_r_digits(z))
w = ((x * y) - 3)
print(uast_r_digits(w))
