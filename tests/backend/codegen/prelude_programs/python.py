def __zdo_snapshot_1(value):
    if value is None: return []
    if isinstance(value, list): return list(value)
    return [value]


def show(label, v):
    sys.stdout.write(label + "\t")
    r_call("runtime", "print", [v])


def fails(label, f):
    try:
        f()
        sys.stdout.write(label + "\tno failure\n")
    except Exception as e:
        sys.stdout.write(label + "\t" + type(e).__name__ + ": " + str(e) + "\n")


def exact_cases():
    with open("cases.txt") as f:
        for line in f:
            p = line.split()
            count = int(p[4])
            values = [r_exact("integer.literal", int(p[5 + 3 * i]), p[6 + 3 * i] == "1", p[7 + 3 * i], [])
                      for i in range(count)]
            r = r_exact(p[0], int(p[1]), p[2] == "1", "" if p[3] == "_" else p[3], values)
            if isinstance(r, _RExact):
                sys.stdout.write("%s%d:%d\n" % ("i" if r.signed else "u", r.bits, r.value))
            elif isinstance(r, bool):
                sys.stdout.write("true\n" if r else "false\n")
            else:
                sys.stdout.write("text:" + r + "\n")


def function_arg(text):
    if text[0] == "s":
        return text[1:]
    if text[0] == "v":
        return [float(x) for x in text[1:].split(",")]
    return float(text[1:])


def full(v):
    if isinstance(v, list):
        return " ".join(full(x) for x in v)
    return repr(float(r_num(v)))


def function_cases():
    with open("functions.txt", encoding="utf-8") as f:
        for line in f:
            p = line.rstrip("\n").split("\t")
            sys.stdout.write(p[0] + "\t" + full(r_call(p[1], p[2], [function_arg(x) for x in p[3:]])) + "\n")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "exact":
        exact_cases()
        return
    if len(sys.argv) > 1 and sys.argv[1] == "functions":
        function_cases()
        return
    v = r_call("combine", "c", [1, 2, 3])
    # An R program's print writes a number with R's seven digits.
    global _r_print_digits
    _r_print_digits = 7
    show("rdigits.third", 1.0 / 3.0)
    show("rdigits.pi", 3.141592653589793)
    show("rdigits.1e5", 100000.0)
    show("rdigits.123456", 123456.0)
    show("rdigits.rounded", 1234567.8)
    show("rdigits.small", 0.0001)
    show("rdigits.sum", 0.1 + 0.2)
    show("rdigits.1e15", 1e15)
    show("rdigits.whole", 123456789.0)
    show("rdigits.negative", -2.5)
    show("rdigits.tie-below", 999999.95)
    show("rdigits.carry", 99999.996)
    show("rdigits.tie-even", 123456.75)
    show("rdigits.huge", 1.5e300)
    show("rdigits.tiny", -1e-7)
    show("rdigits.fraction", 0.000123456789)
    show("rdigits.zero", 0.0)
    show("rdigits.nan", float("nan"))
    show("rdigits.inf", float("inf"))
    show("rdigits.-inf", float("-inf"))
    # A vector of numbers is laid out as R lays it out.
    show("rvector.decimals", r_call("combine", "c", [1.5, 2.0, 10.0]))
    show("rvector.scientific", r_call("combine", "c", [100000.0, 1.0]))
    show("rvector.sign-nan", r_call("combine", "c", [-0.25, float("nan"), 12.0]))
    _r_print_digits = 0
    show("op.+", r_call("arithmetic", "__binary_+", [2, 3]))
    show("op.-", r_call("arithmetic", "__binary_-", [0, 2.5]))
    show("op.*", r_call("arithmetic", "__binary_*", [2, True]))
    show("op./", r_call("arithmetic", "__binary_/", [7, 2]))
    show("op./.zero", r_call("arithmetic", "__binary_/", [1, 0]))
    show("op.^", r_call("arithmetic", "__binary_^", [2, 10]))
    show("op.**", r_call("arithmetic", "__binary_**", [2, 0.5]))
    show("op.%%.negative-dividend", r_call("arithmetic", "__binary_%%", [-7, 3]))
    show("op.%%.negative-divisor", r_call("arithmetic", "__binary_%%", [7, -3]))
    show("op.%/%", r_call("arithmetic", "__binary_%/%", [-7, 2]))
    show("op.:.up", r_call("language", "__binary_:", [1, 3]))
    show("op.:.down", r_call("language", "__binary_:", [5, 1]))
    show("op.:.fraction", r_call("language", "__binary_:", [1.7, 3.2]))
    show("op.==.as-is", r_call("relational", "__binary_==", ["1", 1]))
    show("op.==.numbers", r_call("relational", "__binary_==", [1, 1.0]))
    show("op.!=", r_call("relational", "__binary_!=", ["a", "b"]))
    show("op.<", r_call("relational", "__binary_<", [1, 2]))
    show("op.<=", r_call("relational", "__binary_<=", [3, 2]))
    show("op.>", r_call("relational", "__binary_>", [3, 2]))
    show("op.>=", r_call("relational", "__binary_>=", [2, 2]))
    show("op.&", r_call("logical", "__binary_&", [True, 0]))
    show("op.&&", r_call("logical", "__binary_&&", ["x", True]))
    show("op.|", r_call("logical", "__binary_|", [False, 0]))
    show("op.||", r_call("logical", "__binary_||", [False, "x"]))
    show("op.recycle", r_call("arithmetic", "__binary_+", [[1, 2, 3, 4], [10, 20]]))
    show("op.recycle.scalar", r_call("arithmetic", "__binary_*", [v, 2]))
    show("op.recycle.empty", r_call("arithmetic", "__binary_+", [[], v]))
    show("op.recycle.one-element-list", r_call("arithmetic", "__binary_+", [[1], 1]))
    show("unary.-", r_call("arithmetic", "__unary_-", [v]))
    show("unary.!", r_call("arithmetic", "__unary_!", [0]))
    show("unary.other", r_call("arithmetic", "__unary_~", ["same"]))

    show("name.c", v)
    show("name.c.joins", r_call("runtime", "c", [v, 4, None, v]))
    show("name.c.numbers", r_call("runtime", "c", [True, 2.5]))
    show("name.c.texts", r_call("runtime", "c", [2.5, "a", False]))
    show("name.c.texts.length", r_call("matrix", "length", [r_call("runtime", "c", ["a", v])]))
    show("name.list", r_call("runtime", "list", ["a", True]))
    show("name.expression", r_call("runtime", "expression", ["e"]))
    sys.stdout.write("name.show\t")
    r_call("runtime", "show", ["shown"])
    sys.stdout.write("name.print.none\t")
    r_call("runtime", "print", [])
    sys.stdout.write("name.print.several\t")
    r_call("runtime", "print", ["x", 2.5, True, r_exact("integer.literal", 8, 1, "-3", [])])
    show("name.length", r_call("matrix", "length", [v]))
    show("name.length.scalar", r_call("matrix", "length", ["abc"]))
    show("name.reductions", [r_call("reduction", n, [v]) for n in ("sum", "prod", "mean", "min", "max")])
    show("name.empty", [r_call("reduction", n, [[]]) for n in ("sum", "prod", "mean", "min", "max")])
    show("name.math", [r_call("runtime", n, [1]) for n in
                       ("sqrt", "abs", "sin", "cos", "log", "exp", "tan", "floor", "ceiling", "round", "expm1",
                        "log10", "log2", "log1p", "asin", "acos", "atan", "sinh", "cosh", "tanh", "trunc",
                        "gamma", "lgamma")])
    show("name.sqrt.vector", r_call("runtime", "sqrt", [[4, 9]]))
    show("name.log.negative", r_call("runtime", "log", [-1]))
    show("name.sort", r_call("runtime", "sort", [[3, "1", True, 2]]))
    show("name.identity", r_call("runtime", "identity", ["same"]))
    show("name.invisible", r_call("runtime", "invisible", ["same"]))
    show("name.force", r_call("runtime", "force", ["same"]))
    show("name.range", r_call("runtime", "range", [[3, 1, 2]]))
    show("name.is.null", r_call("runtime", "is.null", [None]))
    show("name.is.na", r_call("runtime", "is.na", [[float("nan"), 1]]))
    show("name.is.nan", r_call("runtime", "is.nan", [float("nan")]))
    show("name.is.finite", r_call("runtime", "is.finite", [[float("inf"), 1]]))
    show("name.as.double", r_call("runtime", "as.double", ["2.5"]))
    show("name.as.numeric", r_call("runtime", "as.numeric", [True]))
    show("name.as.real", r_call("runtime", "as.real", ["x"]))
    show("name.as.integer", r_call("runtime", "as.integer", [-2.7]))
    show("name.as.logical", r_call("runtime", "as.logical", [[0, 1]]))
    show("name.as.character", r_call("runtime", "as.character", [2.5]))
    show("name.rev", r_call("runtime", "rev", [v]))
    show("name.unique", r_call("runtime", "unique", [[1, "1", 2, 1]]))
    show("name.which", r_call("runtime", "which", [[False, True, True]]))
    show("name.seq_len", r_call("runtime", "seq_len", [3]))
    show("name.seq_along", r_call("runtime", "seq_along", [["a", "b"]]))
    show("name.rep", r_call("runtime", "rep", [[1, 2], 2]))
    show("name.rep.once", r_call("runtime", "rep", ["x"]))
    show("name.paste", r_call("runtime", "paste", ["a", ["b", 1]]))
    show("name.paste0", r_call("runtime", "paste0", ["a", "b"]))
    show("name.nchar", r_call("runtime", "nchar", ["h\u00e9llo"]))
    show("name.toupper", r_call("runtime", "toupper", ["abc"]))
    show("name.tolower", r_call("runtime", "tolower", ["ABC"]))
    show("name.any", r_call("runtime", "any", [[False, True]]))
    show("name.all", r_call("runtime", "all", [[False, True]]))
    r_call("runtime", "set.seed", [42])
    first = r_call("runtime", "runif", [2])
    r_call("runtime", "set.seed", [42])
    show("name.set.seed.repeats", first == r_call("runtime", "runif", [2]))
    show("name.runif.count", r_call("matrix", "length", [first]))
    show("name.rnorm.count", r_call("matrix", "length", [r_call("runtime", "rnorm", [3])]))
    show("name.dir.create", r_call("runtime", "dir.create", ["made/deeper"]))
    show("name.file.exists", r_call("runtime", "file.exists", [["made/deeper", "absent"]]))
    show("name.basename", r_call("runtime", "basename", ["/a/b/c.txt"]))
    show("name.dirname", r_call("runtime", "dirname", ["/a/b/c.txt"]))
    old = r_call("runtime", "setwd", ["made"])
    show("name.setwd.getwd", os.path.dirname(r_call("runtime", "getwd", [])) == old)
    show("name.Sys.getenv.unset", r_call("runtime", "Sys.getenv", ["QM_SURELY_UNSET_VARIABLE"]))
    show("name.Sys.time", r_call("runtime", "Sys.time", []) > 1.6e9)
    show("name.Sys.Date", r_call("runtime", "Sys.Date", []) > 18500)
    sys.stdout.flush()
    show("name.warning", r_call("runtime", "warning", ["careful"]))

    show("kernel.combine", r_call("combine", "cbind", [1, [2, 3]]))
    show("kernel.arithmetic", r_call("arithmetic", "-", [5, 3]))
    show("kernel.reduction", r_call("reduction", "cumall", [v]))
    show("kernel.reduction.none", r_call("reduction", "cumall", []))
    show("kernel.logical-reduction", r_call("logical-reduction", "xany", [[0, 2]]))
    show("kernel.predicate", r_call("predicate", "is.function", [v]))
    show("kernel.ordering", r_call("ordering", "order", [[3, 1, 2]]))
    show("kernel.ordering.incomparable", r_call("ordering", "order", [[3, None, 2]]))
    show("kernel.matching", r_call("matching", "match", [[2, 9], v]))
    show("kernel.matching.one", r_call("matching", "match", [v]))
    show("kernel.subset", r_call("subset", "slice", [v, [3, 9, 1]]))
    show("kernel.subset.single", r_call("subset", "slice", [v, 2]))
    show("kernel.replacement", r_call("replacement", "put", [v, [1, 3], 0]))
    show("kernel.replacement.short", r_call("replacement", "put", [v, 7]))
    show("kernel.cumulative", [r_call("cumulative", "cumsum", [v]), r_call("cumulative", "cumprod", [v]),
                               r_call("cumulative", "cummin", [[3, 1, 2]]), r_call("cumulative", "cummax", [[1, 3, 2]])])
    show("kernel.bitwise", [r_call("bitwise", n, [12, 10]) for n in ("bitwAnd", "bitwOr", "bitwXor")] +
         [r_call("bitwise", "bitwShiftL", [1, 4]), r_call("bitwise", "bitwShiftR", [16, 2])])
    show("kernel.random", 0 <= r_call("random", "sample", []) < 1)
    show("kernel.datetime", r_call("datetime", "now", []) > 1.6e9)
    show("kernel.logical-short-circuit", r_call("logical-short-circuit", "isTRUE", ["x"]))

    for label, x in (("truth.true", True), ("truth.zero", 0), ("truth.nan", float("nan")), ("truth.string", "a"),
                     ("truth.empty-string", ""), ("truth.one-element", [0]), ("truth.one-true", [2]),
                     ("truth.none", None)):
        sys.stdout.write(label + "\t" + str(r_truth(x)) + "\n")
    sys.stdout.write("num.values\t" + repr([r_num(3), r_num("2.5"), r_num("x"), r_num(False), r_num(None)]) + "\n")
    sys.stdout.write("iter.values\t" + repr([r_iter(v), r_iter("a"), r_iter(None)]) + "\n")
    sys.stdout.write("bind.values\t" + repr([r_bind(["a", "b"], 1), r_bind(["a"], 1, "d"), r_bind([], 0)]) + "\n")
    show("print.forms", [None, True, False, 3, 2.5, float("nan"), float("inf"), -float("inf"), 1e16, "s"])
    show("print.exact", r_exact("integer.literal", 8, True, "-5", []))

    def add(*__args):
        x = r_bind(__args, 0, None)
        y = r_bind(__args, 1, 10)
        return r_call("arithmetic", "__binary_+", [x, y])
        return None
    show("function.both", add(1, 2))
    show("function.default", add(1))
    total = 0
    for x in r_iter(__zdo_snapshot_1(r_call("language", "__binary_:", [1, 4]))):
        if r_truth(r_call("relational", "__binary_>", [x, 1])):
            total = r_call("arithmetic", "__binary_+", [total, x])
    show("snapshot.sum", total)
    show("snapshot.none", __zdo_snapshot_1(None))
    show("not", (not (r_truth(0))))
    show("or", ((r_truth(False)) or (r_truth(2))))
    show("conditional", ("yes" if r_truth(False) else "no"))
    show("exact.format", r_exact("integer.format", 64, False, "", [r_exact("integer.literal", 64, False, "18446744073709551615", [])]))
    show("exact.shift.count", r_exact("integer.shift_left", 8, False, "", [r_exact("integer.literal", 8, False, "1", []), r_exact("integer.literal", 64, True, "7", [])]))
    show("exact.shift.count.signed", r_exact("integer.shift_right", 8, True, "", [r_exact("integer.literal", 8, True, "-128", []), r_exact("integer.literal", 32, False, "9", [])]))
    show("exact.shift.count.negative", r_exact("integer.shift_left", 8, False, "", [r_exact("integer.literal", 8, False, "1", []), r_exact("integer.literal", 32, True, "-1", [])]))
    show("exact.convert.fraction", r_exact("integer.convert", 8, True, "", [-7.9]))

    one = r_exact("integer.literal", 8, True, "1", [])
    zero = r_exact("integer.literal", 8, True, "0", [])
    fails("fail.truth", lambda: r_truth([1, 2]))
    fails("fail.truth.empty", lambda: r_truth([]))
    fails("fail.operator", lambda: r_call("arithmetic", "__binary_%in%", [1, 2]))
    fails("fail.stop", lambda: r_call("runtime", "stop", ["halted here"]))
    fails("fail.stop.none", lambda: r_call("runtime", "stop", []))
    # A function the runtime does not know is refused, never answered with
    # its argument or its argument's number or text.
    fails("fail.arithmetic.unknown", lambda: r_call("arithmetic", "xor", [5, 3]))
    fails("fail.numeric-unary", lambda: r_call("numeric-unary", "besselJ", [1]))
    fails("fail.bitwise.one", lambda: r_call("bitwise", "bitwNot", [5]))
    fails("fail.character", lambda: r_call("character", "sprintf", [2.5, "x"]))
    fails("fail.other", lambda: r_call("io", "sink", ["first", "second"]))
    fails("fail.none", lambda: r_call("io", "sink", []))
    fails("fail.exact.operand", lambda: r_exact("integer.add", 8, True, "", [one, 1]))
    fails("fail.exact.mismatch", lambda: r_exact("integer.add", 8, True, "", [one, r_exact("integer.literal", 8, False, "1", [])]))
    fails("fail.exact.divide", lambda: r_exact("integer.divide", 8, True, "", [one, zero]))
    fails("fail.exact.remainder", lambda: r_exact("integer.remainder", 8, True, "", [one, zero]))
    fails("fail.exact.unknown", lambda: r_exact("integer.power", 8, True, "", [one, one]))


main()
