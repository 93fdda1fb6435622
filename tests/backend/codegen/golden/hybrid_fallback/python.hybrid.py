<<prelude>>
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

x = 4
y = r_call("arithmetic", "__binary_*", [x, 2])
r_call("runtime", "print", [y])
m = r_call("reduction", "max", [r_call("runtime", "c", [x, 7])])
r_call("runtime", "print", [m])
v = [1, 2, 3]
print(uast_r_digits(sum(v)))
r_call("runtime", "print", [r_call("arithmetic", "__binary_+", [x, y])])
