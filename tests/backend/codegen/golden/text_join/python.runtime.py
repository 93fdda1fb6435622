<<prelude>>
def uast_joined_digits(v):
    w = v[0] if isinstance(v, list) and len(v) == 1 else v
    if isinstance(w, bool) or not isinstance(w, (int, float)):
        return v
    x = w
    if isinstance(x, float) and not abs(x) < 9.2e18:
        return v
    return str(int(x))


def go_float_text(v):
    if v != v:
        return "NaN"
    if v == float("inf") or v == float("-inf"):
        return "+Inf" if v > 0 else "-Inf"
    if v == 0:
        return "-0" if str(float(v)).startswith("-") else "0"
    sign = "-" if v < 0 else ""
    mantissa, _, power = repr(abs(float(v))).partition("e")
    whole, _, fraction = mantissa.partition(".")
    written = whole + fraction
    digits = written.lstrip("0")
    exp = int(power or "0") + len(whole) - 1 - (len(written) - len(digits))
    digits = digits.rstrip("0")
    if exp < -4 or exp >= 6:
        head = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
        return sign + head + "e" + ("-" if exp < 0 else "+") + ("%02d" % abs(exp))
    if exp < 0:
        return sign + "0." + "0" * (-exp - 1) + digits
    if len(digits) <= exp + 1:
        return sign + digits + "0" * (exp + 1 - len(digits))
    return sign + digits[:exp + 1] + "." + digits[exp + 1:]


def uast_float_styled(v, java):
    v = float(v)
    if v != v:
        return "NaN"
    if v == float("inf") or v == float("-inf"):
        word = "Infinity" if java else "inf"
        return word if v > 0 else "-" + word
    sign = "-" if str(v).startswith("-") else ""
    digits, exp = "0", 0
    if v != 0:
        mantissa, _, power = go_float_text(abs(v)).partition("e")
        whole, _, fraction = mantissa.partition(".")
        written = whole + fraction
        digits = written.lstrip("0")
        exp = int(power or "0") + len(whole) - 1 - (len(written) - len(digits))
        digits = digits.rstrip("0") or "0"
    n = len(digits)
    if java and (exp < -3 or exp >= 7):
        return sign + digits[0] + "." + (digits[1:] or "0") + "E" + str(exp)
    if exp < 0:
        return sign + "0." + "0" * (-exp - 1) + digits
    if n <= exp + 1:
        return sign + digits + "0" * (exp + 1 - n) + (".0" if java else "")
    return sign + digits[:exp + 1] + "." + digits[exp + 1:]


def uast_joined_float(v):
    w = v[0] if isinstance(v, list) and len(v) == 1 else v
    if isinstance(w, bool) or not isinstance(w, (int, float)):
        return v
    x = w
    return uast_float_styled(x, True)


n = 7
s = r_call("character", "paste0", ["n=", uast_joined_digits(n), " half=", uast_joined_float(r_call("arithmetic", "__binary_/", [n, 2.0]))])
r_call("runtime", "print", [s])
r_call("runtime", "print", [r_call("character", "paste0", [s, "!", s])])
r_call("runtime", "print", [r_call("character", "paste0", ["big=", uast_joined_digits(r_call("arithmetic", "__binary_+", [r_call("arithmetic", "__binary_*", [n, 1000000]), 0])), " d=", uast_joined_float(r_call("arithmetic", "__binary_-", [n, 4.0])), " e=", uast_joined_float(r_call("arithmetic", "__binary_*", [n, 1.0E7]))])])
