import math
import os
import random
import re
import sys
import time

try:
    sys.stdout.reconfigure(newline="\n")
except (AttributeError, ValueError):
    pass


class _RExact(object):
    __slots__ = ("bits", "signed", "value")

    def __init__(self, bits, signed, value):
        self.bits = bits
        self.signed = signed
        self.value = value

    def __repr__(self):
        return str(self.value)


def _r_reduce_bits(value, bits, signed):
    value &= (1 << bits) - 1
    if signed and value >> (bits - 1):
        value -= 1 << bits
    return value


def r_num(v):
    if isinstance(v, _RExact):
        return float(v.value)
    try:
        return float(v)
    except (TypeError, ValueError):
        return float("nan")


def r_truth(v):
    if v is None:
        return False
    if isinstance(v, list):
        if len(v) != 1:
            raise ValueError("condition has length != 1")
        return r_truth(v[0])
    if isinstance(v, float) and math.isnan(v):
        return False
    return bool(v)


def r_iter(v):
    if isinstance(v, list):
        return v
    return [v]


def r_bind(a, i, d=None):
    return a[i] if 0 <= i < len(a) else d


def r_format(v):
    if v is None:
        return "NULL"
    if isinstance(v, bool):
        return "TRUE" if v else "FALSE"
    if isinstance(v, (int, float)):
        f = float(v)
        if math.isnan(f):
            return "NaN"
        if math.isinf(f):
            return "Inf" if f > 0 else "-Inf"
        if f == math.floor(f) and abs(f) < 9e15:
            return str(int(f))
        return repr(f)
    if isinstance(v, list):
        return " ".join(r_format(item) for item in v)
    return str(v)


def _r_div(x, y):
    if y == 0:
        if x == 0 or math.isnan(x):
            return float("nan")
        return math.copysign(float("inf"), x) * math.copysign(1.0, y)
    return x / y


def _r_mod(x, y):
    if y == 0 or math.isinf(x) or math.isnan(x) or math.isnan(y):
        return float("nan")
    return x - math.floor(x / y) * y


def _r_intdiv(x, y):
    q = _r_div(x, y)
    return math.floor(q) if math.isfinite(q) else q


def _r_pow(x, y):
    try:
        return math.pow(x, y)
    except (OverflowError, ValueError):
        return float("nan")


def _r_range(x, y):
    x, y = int(r_num(x)), int(r_num(y))
    return list(range(x, y + 1)) if x <= y else list(range(x, y - 1, -1))


_R_BINARY = {
    "+": lambda x, y: r_num(x) + r_num(y),
    "-": lambda x, y: r_num(x) - r_num(y),
    "*": lambda x, y: r_num(x) * r_num(y),
    "/": lambda x, y: _r_div(r_num(x), r_num(y)),
    "^": lambda x, y: _r_pow(r_num(x), r_num(y)),
    "**": lambda x, y: _r_pow(r_num(x), r_num(y)),
    "%%": lambda x, y: _r_mod(r_num(x), r_num(y)),
    "%/%": lambda x, y: _r_intdiv(r_num(x), r_num(y)),
    "==": lambda x, y: x == y,
    "!=": lambda x, y: x != y,
    "<": lambda x, y: r_num(x) < r_num(y),
    "<=": lambda x, y: r_num(x) <= r_num(y),
    ">": lambda x, y: r_num(x) > r_num(y),
    ">=": lambda x, y: r_num(x) >= r_num(y),
    "&": lambda x, y: r_truth(x) and r_truth(y),
    "&&": lambda x, y: r_truth(x) and r_truth(y),
    "|": lambda x, y: r_truth(x) or r_truth(y),
    "||": lambda x, y: r_truth(x) or r_truth(y),
}


def _r_binary(op, x, y):
    if op == ":":
        return _r_range(r_iter(x)[0] if r_iter(x) else None, r_iter(y)[0] if r_iter(y) else None)
    f = _R_BINARY[op]
    if not isinstance(x, list) and not isinstance(y, list):
        return f(x, y)
    xs, ys = r_iter(x), r_iter(y)
    if not xs or not ys:
        return []
    n = max(len(xs), len(ys))
    return [f(xs[i % len(xs)], ys[i % len(ys)]) for i in range(n)]


def _r_map(v, f):
    if isinstance(v, list):
        return [f(item) for item in v]
    return f(v)


def _r_math(f):
    def apply(v):
        x = r_num(v)
        try:
            return float(f(x))
        except (OverflowError, ValueError):
            return float("nan")
    return apply


def _r_rint(x):
    r = math.floor(x + 0.5)
    if r - x == 0.5 and r % 2 != 0:
        r -= 1
    return float(r)


def _r_round(x, digits=0.0):
    d = math.floor(digits + 0.5) if math.isfinite(digits) else digits
    if not math.isfinite(x) or d != d or d > 15:
        return x
    if d == 0:
        return _r_rint(x)
    if d < -308:
        return x * 0
    if d > 0:
        p = 10.0 ** d
        y = x * p
        if not math.isfinite(y):
            return x
        lo, hi = math.floor(y) / p, math.ceil(y) / p
    else:
        p = 10.0 ** -d
        y = x / p
        lo, hi = math.floor(y) * p, math.ceil(y) * p
    if x - lo < hi - x:
        return lo
    if hi - x < x - lo:
        return hi
    return lo if math.floor(y) % 2 == 0 else hi


def _r_signif(x, digits=6.0):
    if digits != digits:
        return x
    d = max(1, math.floor(digits + 0.5)) if math.isfinite(digits) else digits
    if not math.isfinite(x) or x == 0 or d > 15:
        return x
    s, ax = (-1.0 if x < 0 else 1.0), abs(x)
    e = d - 1 - math.floor(math.log10(ax))
    if e > 308:
        return x
    if e > 0:
        p = 10.0 ** e
        return s * _r_rint(ax * p) / p
    p = 10.0 ** -e
    return s * _r_rint(ax / p) * p


def _r_log(x, base=None):
    if x != x or x < 0:
        return float("nan")
    if x == 0:
        return float("-inf")
    if x == float("inf"):
        return x
    if base is None:
        return math.log(x)
    if base == 10:
        return math.log10(x)
    if base == 2:
        return math.log2(x)
    return math.log(x) / math.log(base)


def _r_whole(f):
    return lambda x: f(x) if math.isfinite(x) else x


# digamma and trigamma: the recurrence lifts x to 10 or more, where the
# asymptotic series is accurate to the last digits; a negative x goes
# through the reflection formula.
def _r_digamma(x):
    if x != x:
        return x
    if x <= 0 and x == math.floor(x):
        return float("nan")
    r = 0.0
    if x < 0:
        r = -math.pi / math.tan(math.pi * x)
        x = 1 - x
    while x < 10:
        r -= 1 / x
        x += 1
    f = 1 / (x * x)
    return r + math.log(x) - 0.5 / x - f * (
        1 / 12 - f * (1 / 120 - f * (1 / 252 - f * (1 / 240 - f * (1 / 132 - f * (691 / 32760))))))


def _r_trigamma(x):
    if x != x:
        return x
    if x <= 0 and x == math.floor(x):
        return float("inf")
    r, sign, a = 0.0, 1.0, 0.0
    if x < 0:
        s = math.sin(math.pi * x)
        r = math.pi * math.pi / (s * s)
        sign = -1.0
        x = 1 - x
    while x < 10:
        a += 1 / (x * x)
        x += 1
    f = 1 / (x * x)
    a += 1 / x + f / 2 + f / x * (
        1 / 6 - f * (1 / 30 - f * (1 / 42 - f * (1 / 30 - f * (5 / 66 - f * (691 / 2730))))))
    return r + sign * a


def _r_cospi(x):
    r = math.fmod(abs(x), 2) if math.isfinite(x) else float("nan")
    if r != r:
        return r
    if r in (0.5, 1.5):
        return 0.0
    if r == 1:
        return -1.0
    if r == 0:
        return 1.0
    return math.cos(math.pi * r)


def _r_sinpi(x):
    r = math.fmod(x, 2) if math.isfinite(x) else float("nan")
    if r <= -1:
        r += 2
    elif r > 1:
        r -= 2
    if r != r:
        return r
    if r in (0, 1):
        return 0.0
    if r == 0.5:
        return 1.0
    if r == -0.5:
        return -1.0
    return math.sin(math.pi * r)


def _r_tanpi(x):
    r = math.fmod(x, 1) if math.isfinite(x) else float("nan")
    if r <= -0.5:
        r += 1
    elif r > 0.5:
        r -= 1
    if r != r or r == 0.5:
        return float("nan")
    if r == 0:
        return 0.0
    if r == 0.25:
        return 1.0
    if r == -0.25:
        return -1.0
    return math.tan(math.pi * r)


def _r_number_chars(x):
    if x != x:
        return 3.0
    if math.isinf(x):
        return 4.0 if x < 0 else 3.0
    if x == 0:
        return 1.0
    mantissa, exponent = ("%.14e" % abs(x)).split("e")
    exponent = int(exponent)
    digits = len(mantissa.replace(".", "").rstrip("0"))
    negative = 1 if x < 0 else 0
    whole = exponent + 1 if exponent >= 0 else 1
    decimals = digits - exponent - 1
    fixed = negative + whole + (decimals + 1 if decimals > 0 else 0)
    sci = negative + digits + (1 if digits > 1 else 0) + (5 if abs(exponent) >= 100 else 4)
    return float(min(fixed, sci))


def _r_nchar(v):
    if isinstance(v, list):
        return [_r_nchar(x) for x in v]
    if isinstance(v, bool):
        return 4.0 if v else 5.0
    if isinstance(v, (int, float)):
        return _r_number_chars(float(v))
    if isinstance(v, _RExact):
        return float(len(str(v.value)))
    return float(len(_r_text(v)))


def _r_math2(f, default):
    def call(a):
        y = r_num(a[1]) if len(a) > 1 else default
        return _r_map(a[0], _r_math(lambda x: f(x, y) if y is not None else f(x)))
    return call


def _r_unsupported(n):
    raise ValueError("unsupported runtime operation: " + n)


def _r_unary(op, x):
    if op == "-":
        return _r_map(x, lambda v: -r_num(v))
    if op == "!":
        return _r_map(x, lambda v: not r_truth(v))
    return x


def _r_flatten(a):
    out = []
    for v in a:
        out.extend(r_iter(v))
    return out


def _r_combine(a):
    out = [item for v in a if v is not None for item in r_iter(v)]
    if any(isinstance(item, str) for item in out):
        return [item if isinstance(item, str) else r_format(item) for item in out]
    if any(isinstance(item, (int, float, _RExact)) and not isinstance(item, bool) for item in out):
        return [float(item) if isinstance(item, bool) else item for item in out]
    return out


def _r_reduce(name, v):
    xs = [r_num(item) for item in r_iter(v)]
    if name == "sum":
        return float(sum(xs))
    if name == "prod":
        out = 1.0
        for x in xs:
            out *= x
        return out
    if not xs:
        return float("nan")
    if name == "mean":
        return sum(xs) / len(xs)
    return min(xs) if name == "min" else max(xs)


def _r_count(a):
    if not a:
        return 0
    n = r_num(a[0])
    return int(n) if n == n and n > 0 else 0


def _r_deviates(a, f):
    n = _r_count(a) if a else 1
    if n == 1:
        return f()
    return [f() for _ in range(n)]


def _r_sorted(v):
    # A vector holding a text sorts as texts (R makes every element of such
    # a vector a text); one of numbers by their values.
    items = r_iter(v)
    if any(isinstance(item, str) for item in items):
        return sorted(items, key=_r_text)
    return sorted(items, key=r_num)


def _r_text(v):
    if v is None:
        return ""
    if isinstance(v, (bool, int, float, list)):
        return r_format(v)
    return str(v)


def _r_unique(v):
    out = []
    for item in r_iter(v):
        if item not in out:
            out.append(item)
    return out


def _r_stop(a):
    if a:
        raise RuntimeError(_r_text(a[0]))
    raise RuntimeError("R stop")


def _r_warning(a):
    sys.stderr.write("Warning: " + (_r_text(a[0]) if a else "") + "\n")
    return None


def _r_setwd(a):
    old = os.getcwd()
    os.chdir(_r_text(a[0]))
    return old


def _r_dir_create(a):
    try:
        os.makedirs(_r_text(a[0]), exist_ok=True)
        return True
    except OSError:
        return False


# 7 when the program is an R program: print and cat write a number as R
# does, with at most seven significant digits (the fewest that show it to
# seven), in fixed notation unless the scientific one is narrower.
_r_print_digits = 0


def _r_digits_text(x):
    if x != x:
        return "NaN"
    if math.isinf(x):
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


def _r_printed(v):
    if _r_print_digits != 7:
        return r_format(v)
    if isinstance(v, (int, float)) and not isinstance(v, bool):
        return _r_digits_text(float(v))
    if isinstance(v, list):
        return " ".join(_r_printed(item) if not isinstance(item, list) else r_format(item) for item in v)
    return r_format(v)


# R prints a vector of numbers with one layout for all its elements: the
# fewest decimals (or significant digits, in scientific notation) that show
# each element to seven significant digits, the scientific notation when
# the fixed one would be wider, every element right-aligned to one width,
# lines of at most 80 columns, each headed by its first element's index.
def _r_vector_text(v):
    finite = [x for x in v if not math.isnan(x) and not math.isinf(x)]
    neg = any(x < 0 for x in finite)
    w = d = 0
    sci = False
    if finite:
        rgt, mxsl, mxl, mxns, mxe, mne = 0, 1, -999, 1, -999, 999
        for x, n in ((abs(x), x < 0) for x in finite):
            kp, nsig = 0, 1
            if x != 0:
                digits, exp = ("%.6e" % x).split("e")
                nsig = len(digits.replace(".", "").rstrip("0")) or 1
                kp = int(exp)
            left = kp + 1
            rgt = max(rgt, nsig - left)
            mxl = max(mxl, left)
            mxsl = max(mxsl, (1 if n else 0) + (left if left > 0 else 1))
            mxns, mxe, mne = max(mxns, nsig), max(mxe, kp), min(mne, kp)
        if mxl < 0:
            mxsl = 1 + (1 if neg else 0)
        fixed = mxsl + rgt + (1 if rgt else 0)
        d = mxns - 1
        w = (1 if neg else 0) + (1 if d > 0 else 0) + d + 4 + (2 if mxe >= 100 or mne <= -99 else 1)
        sci = fixed > w
        if not sci:
            d, w = rgt, fixed
    if any(math.isnan(x) or x == math.inf for x in v):
        w = max(w, 3)
    if any(x == -math.inf for x in v):
        w = max(w, 4)

    def element(x):
        if math.isnan(x) or math.isinf(x):
            return _r_digits_text(x).rjust(w)
        return ("%*.*e" if sci else "%*.*f") % (w, d, x + 0.0 if x != 0 else 0.0)

    label = len(str(len(v))) + 2
    out = "[1]".rjust(label)
    width = label
    for i, x in enumerate(v):
        if i > 0 and width + w + 1 > 80:
            out += "\n" + ("[%d]" % (i + 1)).rjust(label)
            width = label
        out += " " + element(x)
        width += w + 1
    return out


def _r_print(a):
    v = a[0] if a else None
    if (_r_print_digits == 7 and len(a) == 1 and isinstance(v, list)) and v:
        if all(isinstance(x, (int, float)) and not isinstance(x, bool) for x in v):
            sys.stdout.write(_r_vector_text([float(x) for x in v]) + "\n")
        else:
            sys.stdout.write(_R_NAMES["paste"]([v]) + "\n")
        return v
    sys.stdout.write(" ".join(_r_printed(x) for x in a) if len(a) > 1 else _r_printed(v))
    sys.stdout.write("\n")
    return v


def _r_cat(a):
    sys.stdout.write(" ".join(_r_printed(x) for x in a))
    return None


def _r_first(a):
    return a[0] if a else None


_R_MATH = {
    "sqrt": math.sqrt, "abs": abs, "sin": math.sin, "cos": math.cos, "tan": math.tan,
    "exp": math.exp, "floor": _r_whole(math.floor), "ceiling": _r_whole(math.ceil),
    "expm1": math.expm1, "log10": _r_log, "log2": _r_log, "log1p": math.log1p,
    "asin": math.asin, "acos": math.acos, "atan": math.atan, "sinh": math.sinh, "cosh": math.cosh,
    "tanh": math.tanh, "asinh": math.asinh, "acosh": math.acosh, "atanh": math.atanh,
    "trunc": _r_whole(math.trunc), "gamma": math.gamma, "lgamma": math.lgamma,
    "digamma": _r_digamma, "trigamma": _r_trigamma,
    "sign": lambda x: (1.0 if x > 0 else -1.0 if x < 0 else x), "cospi": _r_cospi, "sinpi": _r_sinpi,
    "tanpi": _r_tanpi,
    "as.double": float, "as.numeric": float, "as.real": float, "as.integer": _r_whole(math.trunc),
}
_R_MATH["log10"] = lambda x: _r_log(x, 10)
_R_MATH["log2"] = lambda x: _r_log(x, 2)

_R_NAMES = {
    "c": _r_combine,
    "list": lambda a: list(a),
    "expression": lambda a: list(a),
    "print": _r_print,
    "show": _r_print,
    "cat": _r_cat,
    "length": lambda a: float(len(r_iter(a[0]))) if a else 0.0,
    "sum": lambda a: _r_reduce("sum", _r_flatten(a)) if a else 0.0,
    "prod": lambda a: _r_reduce("prod", _r_flatten(a)) if a else 1.0,
    "mean": lambda a: _r_reduce("mean", _r_first(a)) if a else float("nan"),
    "min": lambda a: _r_reduce("min", _r_flatten(a)) if a else float("nan"),
    "max": lambda a: _r_reduce("max", _r_flatten(a)) if a else float("nan"),
    "sort": lambda a: _r_sorted(_r_first(a)),
    "identity": _r_first,
    "invisible": _r_first,
    "force": _r_first,
    "range": lambda a: [_r_reduce("min", _r_flatten(a)), _r_reduce("max", _r_flatten(a))],
    "is.null": lambda a: _r_first(a) is None,
    "is.na": lambda a: _r_map(_r_first(a), lambda v: v is None or (isinstance(v, float) and math.isnan(v))),
    "is.nan": lambda a: _r_map(_r_first(a), lambda v: isinstance(v, float) and math.isnan(v)),
    "is.finite": lambda a: _r_map(_r_first(a), lambda v: math.isfinite(r_num(v))),
    "as.logical": lambda a: _r_map(_r_first(a), r_truth),
    "as.character": lambda a: _r_map(_r_first(a), _r_text),
    "rev": lambda a: list(reversed(r_iter(_r_first(a)))),
    "unique": lambda a: _r_unique(_r_first(a)),
    "which": lambda a: [float(i + 1) for i, v in enumerate(r_iter(_r_first(a))) if r_truth(v)],
    "seq_len": lambda a: [float(i) for i in range(1, _r_count(a) + 1)],
    "seq_along": lambda a: [float(i + 1) for i in range(len(r_iter(a[0])))] if a else [],
    "rep": lambda a: r_iter(_r_first(a)) * (_r_count(a[1:]) if len(a) > 1 else 1),
    "paste": lambda a: " ".join(_r_text(v) for v in _r_flatten(a)),
    "paste0": lambda a: "".join(_r_text(v) for v in _r_flatten(a)),
    "nchar": lambda a: _r_nchar(a[0]) if a else _r_unsupported("nchar"),
    "round": _r_math2(_r_round, 0.0),
    "signif": _r_math2(_r_signif, 6.0),
    "log": _r_math2(_r_log, None),
    "toupper": lambda a: _r_map(_r_first(a), lambda v: _r_text(v).upper()),
    "tolower": lambda a: _r_map(_r_first(a), lambda v: _r_text(v).lower()),
    "any": lambda a: any(r_truth(v) for v in _r_flatten(a)),
    "all": lambda a: all(r_truth(v) for v in _r_flatten(a)),
    "set.seed": lambda a: random.seed(int(r_num(_r_first(a)))),
    "runif": lambda a: _r_deviates(a, random.random),
    "rnorm": lambda a: _r_deviates(a, lambda: random.gauss(0.0, 1.0)),
    "getwd": lambda a: os.getcwd(),
    "setwd": _r_setwd,
    "file.exists": lambda a: _r_map(_r_first(a), lambda v: os.path.exists(_r_text(v))),
    "dir.create": _r_dir_create,
    "basename": lambda a: _r_map(_r_first(a), lambda v: os.path.basename(_r_text(v))),
    "dirname": lambda a: _r_map(_r_first(a), lambda v: os.path.dirname(_r_text(v))),
    "Sys.getenv": lambda a: os.environ.get(_r_text(_r_first(a)), ""),
    "Sys.time": lambda a: time.time(),
    "Sys.Date": lambda a: float(math.floor(time.time() / 86400)),
    "stop": _r_stop,
    "warning": _r_warning,
}


def _r_matching(a):
    if len(a) < 2:
        return []
    table = r_iter(a[1])
    out = []
    for item in r_iter(a[0]):
        out.append(float(table.index(item) + 1) if item in table else float("nan"))
    return out


def _r_subset(a):
    if len(a) < 2:
        return _r_first(a)
    items = r_iter(a[0])
    out = []
    for p in r_iter(a[1]):
        at = r_num(p)
        if 1 <= at <= len(items):
            out.append(items[int(at) - 1])
    return out[0] if len(out) == 1 else out


def _r_replacement(a):
    if len(a) < 3:
        return a[-1] if a else None
    out = list(r_iter(a[0]))
    values = r_iter(a[2])
    for i, p in enumerate(r_iter(a[1])):
        at = r_num(p)
        if 1 <= at <= len(out) and values:
            out[int(at) - 1] = values[i % len(values)]
    return out


def _r_store_kind(v):
    if isinstance(v, bool):
        return "truth"
    if isinstance(v, (int, float, _RExact)):
        return "number"
    return "text" if isinstance(v, str) else None


def _r_element_store(a):
    # R's x[i] <- v: a new vector, x's elements with the one at i replaced
    # (or added after the last); the other names bound to x keep theirs. A
    # position past that, below 1 or not one number, a value of another kind
    # than the elements (R would convert them all) or of several elements
    # fails.
    out = [] if a[0] is None else list(r_iter(a[0]))
    at = a[1][0] if isinstance(a[1], list) and len(a[1]) == 1 else a[1]
    value = a[2][0] if isinstance(a[2], list) and len(a[2]) == 1 else a[2]
    kind = _r_store_kind(value)
    p = r_num(at) if _r_store_kind(at) == "number" else float("nan")
    if kind is None or not (1 <= p < len(out) + 2) or any(_r_store_kind(v) != kind for v in out):
        return _r_unsupported("[<-")
    p = int(p)
    if p > len(out):
        out.append(value)
    else:
        out[p - 1] = value
    return out


def _r_cumulative(n, v):
    out = []
    acc = 0.0
    for i, x in enumerate(r_num(item) for item in r_iter(v)):
        if i == 0:
            acc = x
        elif n == "cumprod":
            acc *= x
        elif n == "cummin":
            acc = min(acc, x)
        elif n == "cummax":
            acc = max(acc, x)
        else:
            acc += x
        out.append(acc)
    return out


def _r_bitwise(n, a):
    if len(a) != 2:
        return _r_unsupported(n)
    x, y = int(r_num(a[0])), int(r_num(a[1]))
    ops = {
        "bitwAnd": lambda: x & y, "bitwOr": lambda: x | y, "bitwXor": lambda: x ^ y,
        "bitwShiftL": lambda: _r_reduce_bits(x << y, 64, True), "bitwShiftR": lambda: x >> y,
    }
    return float(ops[n]()) if n in ops else _r_unsupported(n)


def _r_ordering(a):
    try:
        return _r_sorted(_r_first(a))
    except TypeError:
        return r_iter(_r_first(a))


def _r_kernel(kernel, n, a):
    first = _r_first(a)
    if kernel in ("combine", "matrix"):
        return _r_flatten(a)
    if kernel in ("arithmetic", "numeric-binary", "relational", "logical"):
        if len(a) >= 2:
            try:
                return _r_binary(n, a[0], a[1])
            except (KeyError, TypeError, ValueError):
                return _r_unsupported(n)
        return first
    if kernel == "reduction":
        return _r_reduce("sum", first) if a else 0.0
    if kernel == "logical-reduction":
        return any(r_truth(v) for v in r_iter(first))
    if kernel in ("predicate", "numeric-predicate", "missingness"):
        return _r_map(first, lambda v: False)
    if kernel == "ordering":
        return _r_ordering(a)
    if kernel == "matching":
        return _r_matching(a)
    if kernel == "subset":
        return _r_subset(a)
    if n == "[<-" and len(a) == 3:
        return _r_element_store(a)
    if kernel == "replacement":
        return _r_replacement(a)
    if kernel == "cumulative":
        return _r_cumulative(n, first)
    if kernel == "bitwise":
        return _r_bitwise(n, a)
    if kernel == "random":
        return random.random()
    if kernel == "datetime":
        return time.time()
    if kernel == "logical-short-circuit":
        return r_truth(first)
    return _r_unsupported(n)


def r_call(kernel, n, a):
    a = list(a)
    if n.startswith("__binary_"):
        return _r_binary(n[9:], a[0] if a else None, a[1] if len(a) > 1 else None)
    if n.startswith("__unary_"):
        return _r_unary(n[8:], _r_first(a))
    if n in _R_MATH:
        return _r_map(_r_first(a), _r_math(_R_MATH[n]))
    if n in _R_NAMES:
        return _R_NAMES[n](a)
    return _r_kernel(kernel, n, a)


_R_EXACT_ARITY = {
    "integer.value": 1, "integer.convert": 1, "integer.format": 1, "integer.negate": 1,
    "integer.complement": 1, "integer.shift_left": 2, "integer.shift_right": 2, "integer.divide": 2,
    "integer.remainder": 2, "integer.add": 2, "integer.subtract": 2, "integer.multiply": 2,
    "integer.and": 2, "integer.or": 2, "integer.xor": 2, "integer.and_not": 2, "integer.equal": 2,
    "integer.not_equal": 2, "integer.less": 2, "integer.less_equal": 2, "integer.greater": 2,
    "integer.greater_equal": 2,
}


def r_exact(name, bits, signed, text, values):
    signed = bool(signed)
    if not 1 <= bits <= 64:
        raise TypeError("integer operand type mismatch")

    def make(v):
        return _RExact(bits, signed, _r_reduce_bits(v, bits, signed))

    if name == "integer.literal":
        if not re.match(r"^-?[0-9]+$", text or ""):
            raise ValueError("invalid integer literal: " + str(text))
        return make(int(text))
    if name not in _R_EXACT_ARITY:
        raise ValueError("unsupported integer operation: " + name)
    # A shift count may be of any integer type: its bits are read without sign.
    shift = name in ("integer.shift_left", "integer.shift_right")
    operands = []
    intake = name in ("integer.value", "integer.convert")
    for v in values:
        # integer.value takes in a whole runtime number; integer.convert any
        # number, truncated toward zero.
        if intake and isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v) \
                and (v == math.floor(v) or name == "integer.convert"):
            v = make(int(v))
        if not isinstance(v, _RExact):
            raise TypeError("expected exact integer")
        if not (shift and len(operands) == 1) and name != "integer.convert" and (v.bits != bits or v.signed != signed):
            raise TypeError("integer operand type mismatch")
        operands.append(v)
    if len(operands) < _R_EXACT_ARITY[name]:
        raise TypeError("expected exact integer")
    a = operands[0]
    if name == "integer.value":
        return a
    if name == "integer.convert":
        return make(a.value)
    if name == "integer.format":
        return str(a.value)
    if name == "integer.negate":
        return make(-a.value)
    if name == "integer.complement":
        return make(~a.value)
    b = operands[1]
    if name in ("integer.shift_left", "integer.shift_right"):
        count = b.value & ((1 << b.bits) - 1)
        if name == "integer.shift_left":
            return make(a.value << count) if count < bits else make(0)
        if count >= bits:
            return make(-1 if signed and a.value < 0 else 0)
        return make(a.value >> count)
    if name in ("integer.divide", "integer.remainder"):
        if b.value == 0:
            raise ZeroDivisionError(name + " by zero")
        q = abs(a.value) // abs(b.value)
        if (a.value < 0) != (b.value < 0):
            q = -q
        if name == "integer.divide":
            return make(q)
        return make(a.value - q * b.value)
    if name == "integer.add":
        return make(a.value + b.value)
    if name == "integer.subtract":
        return make(a.value - b.value)
    if name == "integer.multiply":
        return make(a.value * b.value)
    if name == "integer.and":
        return make(a.value & b.value)
    if name == "integer.or":
        return make(a.value | b.value)
    if name == "integer.xor":
        return make(a.value ^ b.value)
    if name == "integer.and_not":
        return make(a.value & ~b.value)
    if name == "integer.equal":
        return a.value == b.value
    if name == "integer.not_equal":
        return a.value != b.value
    if name == "integer.less":
        return a.value < b.value
    if name == "integer.less_equal":
        return a.value <= b.value
    if name == "integer.greater":
        return a.value > b.value
    return a.value >= b.value
