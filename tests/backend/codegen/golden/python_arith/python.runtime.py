<<prelude>>
def uast_joined_digits(v):
    w = v[0] if isinstance(v, list) and len(v) == 1 else v
    if isinstance(w, bool) or not isinstance(w, (int, float)):
        return v
    x = w
    if isinstance(x, float) and not abs(x) < 9.2e18:
        return v
    return str(int(x))


def uast_joined_float(v):
    w = v[0] if isinstance(v, list) and len(v) == 1 else v
    if isinstance(w, bool) or not isinstance(w, (int, float)):
        return v
    x = w
    return repr(float(x))


x = 2
y = r_call("arithmetic", "__binary_+", [r_call("arithmetic", "__binary_*", [x, 3]), 0])
r_call("runtime", "print", [uast_joined_digits(y)])
d = 3.0
r_call("runtime", "print", [uast_joined_float(d)])
r_call("runtime", "print", [uast_joined_float(r_call("arithmetic", "__binary_/", [x, 2]))])
r_call("runtime", "print", [uast_joined_float(r_call("arithmetic", "__binary_/", [x, 3]))])
r_call("runtime", "print", [uast_joined_float(r_call("arithmetic", "__binary_*", [d, 1e16]))])
r_call("runtime", "print", [uast_joined_float(r_call("arithmetic", "__binary_/", [1e-7, 2]))])
r_call("runtime", "print", [uast_joined_float(r_call("arithmetic", "__binary_*", [r_call("arithmetic", "__binary_*", [-1, d]), 0.0]))])
big = r_call("arithmetic", "__binary_*", [1e308, 10])
r_call("runtime", "print", [uast_joined_float(big)])
r_call("runtime", "print", [uast_joined_float(r_call("arithmetic", "__binary_-", [big, big]))])
r_call("runtime", "print", [uast_joined_float(r_call("arithmetic", "__binary_/", [d, 8]))])
r_call("runtime", "print", [uast_joined_digits(r_call("arithmetic", "__binary_+", [r_call("arithmetic", "__binary_*", [y, 1000000]), 0]))])
