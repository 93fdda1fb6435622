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

def add(a, b):
    return (a + b)
print(uast_r_digits((lambda __zdo_arg_1: (lambda __zdo_arg_2: (__zdo_arg_1 + __zdo_arg_2))(2))(1)))
print(uast_r_digits((lambda __zdo_arg_3: (lambda __zdo_arg_4: (__zdo_arg_3 + __zdo_arg_4))(4))(3)))
