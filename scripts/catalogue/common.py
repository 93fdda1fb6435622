"""Shared helpers of the catalogue generator: source readers, the JSON text
writer (the number and escape rules of crossprobe's own writer), CSV writing
and the failure list."""

import csv
import hashlib
import io
import json
from decimal import Decimal


class Failures:
    """Collects every broken invariant; the generator writes nothing when
    the list is not empty."""

    def __init__(self):
        self.items = []

    def check(self, ok, message):
        if not ok:
            self.items.append(message)
        return ok

    def add(self, message):
        self.items.append(message)

    def extend(self, messages):
        self.items.extend(messages)


def read_csv(path):
    """Rows of a source table as dicts; lines starting with '#' are comments."""
    with open(path, encoding="utf-8", newline="") as f:
        lines = [line for line in f if not line.startswith("#")]
    return list(csv.DictReader(lines))


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def split_list(text, sep=";"):
    return [x.strip() for x in text.split(sep) if x.strip()]


def number_text(value):
    """The shortest round-trip text of a number, written without an exponent
    from 1e-6 up to 1e21 (the rule of crossprobe's JSON writer)."""
    if isinstance(value, bool):
        raise TypeError("bool is not a number")
    if isinstance(value, int):
        return str(value)
    value = float(value)
    if value != value or value in (float("inf"), float("-inf")):
        raise ValueError("NaN or infinity cannot be written")
    a = abs(value)
    if value == int(value) and a < 1e21:
        return str(int(value))
    text = repr(value)
    if 1e-6 <= a < 1e21:
        return format(Decimal(text), "f") if "e" in text else text
    if "e" not in text:
        text = "%.17g" % value
    mantissa, exp = text.split("e")
    sign = "-" if exp.startswith("-") else "+"
    return mantissa + "e" + sign + (exp.lstrip("+-").lstrip("0") or "0")


def quote(text):
    out = ['"']
    for ch in text:
        o = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\b":
            out.append("\\b")
        elif ch == "\f":
            out.append("\\f")
        elif o < 0x20:
            out.append("\\u%04x" % o)
        elif ch in "<>&":
            out.append("\\u%04x" % o)
        elif o in (0x2028, 0x2029):
            out.append("\\u%04x" % o)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


class Raw:
    """A value with its own pretty form (the compact form is derived from the
    value itself)."""

    def __init__(self, text, value):
        self.text = text
        self.value = value


def compact(value):
    """Compact JSON, object keys sorted by byte order."""
    if isinstance(value, Raw):
        return compact(value.value)
    if isinstance(value, dict):
        return "{" + ",".join(quote(k) + ":" + compact(value[k]) for k in sorted(value)) + "}"
    if isinstance(value, (list, tuple)):
        return "[" + ",".join(compact(v) for v in value) + "]"
    if isinstance(value, str):
        return quote(value)
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "true" if value else "false"
    return number_text(value)


def pretty(value, indent=""):
    """Two-space indented JSON with sorted keys; lists of Raw fragments and
    of scalars are written one item per line."""
    step = "  "
    if isinstance(value, Raw):
        return value.text
    if isinstance(value, dict):
        if not value:
            return "{}"
        inner = indent + step
        parts = [inner + quote(k) + ": " + pretty(value[k], inner) for k in sorted(value)]
        return "{\n" + ",\n".join(parts) + "\n" + indent + "}"
    if isinstance(value, (list, tuple)):
        if not value:
            return "[]"
        inner = indent + step
        return "[\n" + ",\n".join(inner + pretty(v, inner) for v in value) + "\n" + indent + "]"
    return compact(value)


def inline(values):
    """A list written on one line, items separated by ", "."""
    return Raw("[" + ", ".join(compact(v) for v in values) + "]", list(values))


def sha256_hex(text):
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


def csv_text(header, rows, bom):
    """RFC 4180 text: comma separated, LF after every record, a field quoted
    only when it holds a comma, a quote or a line break."""
    def field(x):
        x = "" if x is None else str(x)
        if any(c in x for c in ',"\n\r'):
            return '"' + x.replace('"', '""') + '"'
        return x
    out = io.StringIO()
    if bom:
        out.write("\ufeff")
    for r in [header] + rows:
        out.write(",".join(field(x) for x in r) + "\n")
    return out.getvalue()
