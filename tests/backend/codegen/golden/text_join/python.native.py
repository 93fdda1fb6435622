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

n = 7
s = uast_paste("", "n=", int(n), " half=", uast_float_styled((n / 2.0), True))
print(s)
print(uast_paste("", s, "!", s))
print(uast_paste("", "big=", int((n * 1000000)), " d=", uast_float_styled((n - 4.0), True), " e=", uast_float_styled((n * 1.0E7), True)))
