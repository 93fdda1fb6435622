func __zdo_snapshot_1(value any) any { if value == nil { return []any{} }; if items, ok := value.([]any); ok { copied := make([]any, len(items)); copy(copied, items); return copied }; return []any{value} }

func show(label string, v any) {
	fmt.Print(label, "\t")
	rCall("runtime", "print", []any{v})
}

func fails(label string, f func()) {
	defer func() {
		if r := recover(); r != nil {
			fmt.Printf("%s\t%v\n", label, r)
		}
	}()
	f()
	fmt.Printf("%s\tno failure\n", label)
}

func exactCases() {
	data, err := os.ReadFile("cases.txt")
	if err != nil {
		panic(err)
	}
	for _, line := range strings.Split(strings.TrimSpace(string(data)), "\n") {
		f := strings.Fields(line)
		bits, _ := strconv.Atoi(f[1])
		text := f[3]
		if text == "_" {
			text = ""
		}
		count, _ := strconv.Atoi(f[4])
		values := []any{}
		for i := 0; i < count; i++ {
			b, _ := strconv.Atoi(f[5+3*i])
			values = append(values, rExact("integer.literal", b, f[6+3*i] == "1", f[7+3*i], nil))
		}
		switch r := rExact(f[0], bits, f[2] == "1", text, values).(type) {
		case exactInteger:
			sign := "u"
			if r.signed {
				sign = "i"
			}
			fmt.Printf("%s%d:%s\n", sign, r.bits, r.String())
		case bool:
			fmt.Println(r)
		case string:
			fmt.Println("text:" + r)
		}
	}
}

// An argument of the function table: "n<number>", "s<text>" or
// "v<number>,<number>...".
func functionArg(text string) any {
	switch text[0] {
	case 's':
		return text[1:]
	case 'v':
		out := []any{}
		for _, part := range strings.Split(text[1:], ",") {
			f, _ := strconv.ParseFloat(part, 64)
			out = append(out, f)
		}
		return out
	}
	f, _ := strconv.ParseFloat(text[1:], 64)
	return f
}

func full(v any) string {
	if items, ok := v.([]any); ok {
		parts := []string{}
		for _, item := range items {
			parts = append(parts, full(item))
		}
		return strings.Join(parts, " ")
	}
	return strconv.FormatFloat(rNum(v), 'g', 17, 64)
}

func functionCases() {
	data, err := os.ReadFile("functions.txt")
	if err != nil {
		panic(err)
	}
	for _, line := range strings.Split(strings.TrimRight(string(data), "\n"), "\n") {
		f := strings.Split(line, "\t")
		args := []any{}
		for _, a := range f[3:] {
			args = append(args, functionArg(a))
		}
		fmt.Printf("%s\t%s\n", f[0], full(rCall(f[1], f[2], args)))
	}
}

func main() {
	if len(os.Args) > 1 && os.Args[1] == "exact" {
		exactCases()
		return
	}
	if len(os.Args) > 1 && os.Args[1] == "functions" {
		functionCases()
		return
	}
	var v any = rCall("combine", "c", []any{float64(1), float64(2), float64(3)})
	var empty any = rCall("combine", "c", []any{})
	// An R program's print writes a number with R's seven digits.
	rPrintDigits = 7
	show("rdigits.third", float64(1.0 / 3.0))
	show("rdigits.pi", float64(3.141592653589793))
	show("rdigits.1e5", float64(100000.0))
	show("rdigits.123456", float64(123456.0))
	show("rdigits.rounded", float64(1234567.8))
	show("rdigits.small", float64(0.0001))
	show("rdigits.sum", float64(0.1 + 0.2))
	show("rdigits.1e15", float64(1e15))
	show("rdigits.whole", float64(123456789.0))
	show("rdigits.negative", float64(-2.5))
	show("rdigits.tie-below", float64(999999.95))
	show("rdigits.carry", float64(99999.996))
	show("rdigits.tie-even", float64(123456.75))
	show("rdigits.huge", float64(1.5e300))
	show("rdigits.tiny", float64(-1e-7))
	show("rdigits.fraction", float64(0.000123456789))
	show("rdigits.zero", float64(0.0))
	show("rdigits.nan", float64(math.NaN()))
	show("rdigits.inf", float64(math.Inf(1)))
	show("rdigits.-inf", float64(math.Inf(-1)))
	// A vector of numbers is laid out as R lays it out.
	show("rvector.decimals", rCall("combine", "c", []any{float64(1.5), float64(2), float64(10)}))
	show("rvector.scientific", rCall("combine", "c", []any{float64(100000), float64(1)}))
	show("rvector.sign-nan", rCall("combine", "c", []any{float64(-0.25), math.NaN(), float64(12)}))
	rPrintDigits = 0
	show("op.+", rCall("arithmetic", "__binary_+", []any{float64(2), float64(3)}))
	show("op.-", rCall("arithmetic", "__binary_-", []any{float64(0), 2.5}))
	show("op.*", rCall("arithmetic", "__binary_*", []any{float64(2), true}))
	show("op./", rCall("arithmetic", "__binary_/", []any{float64(7), float64(2)}))
	show("op.^", rCall("arithmetic", "__binary_^", []any{float64(2), float64(10)}))
	show("op.**", rCall("arithmetic", "__binary_**", []any{float64(2), float64(3)}))
	show("op.%%.negative-dividend", rCall("arithmetic", "__binary_%%", []any{float64(-7), float64(3)}))
	show("op.%%.negative-divisor", rCall("arithmetic", "__binary_%%", []any{float64(7), float64(-3)}))
	show("op.%/%", rCall("arithmetic", "__binary_%/%", []any{float64(-7), float64(2)}))
	show("op.:.up", rCall("language", "__binary_:", []any{float64(1), float64(3)}))
	show("op.:.down", rCall("language", "__binary_:", []any{float64(5), float64(1)}))
	show("op.:.fraction", rCall("language", "__binary_:", []any{float64(1), 2.5}))
	show("op.==.text-forms", rCall("relational", "__binary_==", []any{"1", float64(1)}))
	show("op.!=", rCall("relational", "__binary_!=", []any{"a", "b"}))
	show("op.<", rCall("relational", "__binary_<", []any{float64(1), float64(2)}))
	show("op.<=", rCall("relational", "__binary_<=", []any{float64(3), float64(2)}))
	show("op.>", rCall("relational", "__binary_>", []any{float64(3), float64(2)}))
	show("op.>=", rCall("relational", "__binary_>=", []any{float64(2), float64(2)}))
	show("op.&", rCall("logical", "__binary_&", []any{true, float64(0)}))
	show("op.&&", rCall("logical", "__binary_&&", []any{"x", true}))
	show("op.|", rCall("logical", "__binary_|", []any{false, float64(0)}))
	show("op.||", rCall("logical", "__binary_||", []any{false, "x"}))
	show("op.recycle", rCall("arithmetic", "__binary_+", []any{[]any{1.0, 2.0, 3.0, 4.0}, []any{10.0, 20.0}}))
	show("op.recycle.scalar", rCall("arithmetic", "__binary_*", []any{v, float64(2)}))
	show("op.recycle.empty", rCall("arithmetic", "__binary_+", []any{empty, v}))
	show("op.recycle.compare", rCall("relational", "__binary_<", []any{v, float64(2)}))
	show("unary.-", rCall("arithmetic", "__unary_-", []any{v}))
	show("unary.!", rCall("arithmetic", "__unary_!", []any{float64(0)}))
	show("unary.other", rCall("arithmetic", "__unary_~", []any{"same"}))
	show("op.int-input", rCall("arithmetic", "__binary_+", []any{1, int64(2)}))

	show("name.c", v)
	show("name.c.joins", rCall("runtime", "c", []any{v, float64(4), nil, v}))
	show("name.c.numbers", rCall("runtime", "c", []any{true, 2.5}))
	show("name.c.texts", rCall("runtime", "c", []any{2.5, "a", false}))
	show("name.c.texts.length", rCall("matrix", "length", []any{rCall("runtime", "c", []any{"a", v})}))
	show("name.list", rCall("runtime", "list", []any{"a", true}))
	show("name.expression", rCall("runtime", "expression", []any{"e"}))
	fmt.Print("name.show\t")
	rCall("runtime", "show", []any{"shown"})
	fmt.Print("name.print.none\t")
	show("name.print.none.result", rCall("runtime", "print", []any{}))
	fmt.Print("name.print.several\t")
	rCall("runtime", "print", []any{"x", 2.5, true, rExact("integer.literal", 8, true, "-3", []any{})})
	show("name.length", rCall("matrix", "length", []any{v}))
	show("name.length.scalar", rCall("matrix", "length", []any{"abc"}))
	show("name.sum", rCall("reduction", "sum", []any{v}))
	show("name.prod", rCall("reduction", "prod", []any{v}))
	show("name.mean", rCall("reduction", "mean", []any{v}))
	show("name.min", rCall("reduction", "min", []any{v}))
	show("name.max", rCall("reduction", "max", []any{v}))
	show("name.empty", rCall("combine", "c", []any{rCall("reduction", "sum", []any{empty}), rCall("reduction", "prod", []any{empty}), rCall("reduction", "mean", []any{empty}), rCall("reduction", "min", []any{empty}), rCall("reduction", "max", []any{empty})}))
	show("name.sqrt", rCall("runtime", "sqrt", []any{v}))
	show("name.abs", rCall("runtime", "abs", []any{float64(-2)}))
	show("name.exp.log", rCall("runtime", "log", []any{rCall("runtime", "exp", []any{float64(2)})}))
	show("name.sin.cos.tan", rCall("combine", "c", []any{rCall("runtime", "sin", []any{float64(0)}), rCall("runtime", "cos", []any{float64(0)}), rCall("runtime", "tan", []any{float64(0)})}))
	show("name.floor.ceiling.round", rCall("combine", "c", []any{rCall("runtime", "floor", []any{-1.5}), rCall("runtime", "ceiling", []any{1.2}), rCall("runtime", "round", []any{2.5})}))
	show("name.sort", rCall("runtime", "sort", []any{[]any{3.0, "1", true, 2.0}}))
	show("name.identity", rCall("runtime", "identity", []any{"same"}))
	show("name.invisible", rCall("runtime", "invisible", []any{"same"}))
	show("name.force", rCall("runtime", "force", []any{"same"}))
	show("name.range", rCall("runtime", "range", []any{[]any{3.0, 1.0, 2.0}}))
	show("name.is.null", rCall("runtime", "is.null", []any{nil}))
	show("name.is.na", rCall("runtime", "is.na", []any{[]any{math.NaN(), 1.0}}))
	show("name.is.nan", rCall("runtime", "is.nan", []any{math.NaN()}))
	show("name.is.finite", rCall("runtime", "is.finite", []any{[]any{math.Inf(1), 1.0}}))
	show("name.as.double", rCall("runtime", "as.double", []any{"2.5"}))
	show("name.as.numeric", rCall("runtime", "as.numeric", []any{true}))
	show("name.as.real", rCall("runtime", "as.real", []any{"x"}))
	show("name.as.integer", rCall("runtime", "as.integer", []any{-2.7}))
	show("name.as.logical", rCall("runtime", "as.logical", []any{[]any{0.0, 1.0}}))
	show("name.as.character", rCall("runtime", "as.character", []any{2.5}))
	show("name.rev", rCall("runtime", "rev", []any{v}))
	show("name.unique", rCall("runtime", "unique", []any{[]any{1.0, "1", 2.0, 1.0}}))
	show("name.which", rCall("runtime", "which", []any{[]any{false, true, true}}))
	show("name.seq_len", rCall("runtime", "seq_len", []any{float64(3)}))
	show("name.seq_along", rCall("runtime", "seq_along", []any{[]any{"a", "b"}}))
	show("name.rep", rCall("runtime", "rep", []any{[]any{1.0, 2.0}, float64(2)}))
	show("name.rep.once", rCall("runtime", "rep", []any{"x"}))
	show("name.paste", rCall("runtime", "paste", []any{"a", []any{"b", 1.0}}))
	show("name.paste0", rCall("runtime", "paste0", []any{"a", "b"}))
	show("name.nchar", rCall("runtime", "nchar", []any{"héllo"}))
	show("name.toupper", rCall("runtime", "toupper", []any{"abc"}))
	show("name.tolower", rCall("runtime", "tolower", []any{"ABC"}))
	show("name.any", rCall("runtime", "any", []any{[]any{false, true}}))
	show("name.all", rCall("runtime", "all", []any{[]any{false, true}}))
	rCall("runtime", "set.seed", []any{float64(42)})
	first := rCall("runtime", "runif", []any{float64(2)})
	rCall("runtime", "set.seed", []any{float64(42)})
	again := rCall("runtime", "runif", []any{float64(2)})
	show("name.set.seed.repeats", rCall("relational", "__binary_==", []any{first, again}))
	show("name.runif.count", rCall("matrix", "length", []any{first}))
	show("name.rnorm.count", rCall("matrix", "length", []any{rCall("runtime", "rnorm", []any{float64(3)})}))
	show("name.dir.create", rCall("runtime", "dir.create", []any{"made/deeper"}))
	show("name.file.exists", rCall("runtime", "file.exists", []any{[]any{"made/deeper", "absent"}}))
	show("name.basename", rCall("runtime", "basename", []any{"/a/b/c.txt"}))
	show("name.dirname", rCall("runtime", "dirname", []any{"/a/b/c.txt"}))
	show("name.setwd.getwd", rCall("relational", "__binary_==", []any{rCall("runtime", "setwd", []any{"made"}), rCall("runtime", "dirname", []any{rCall("runtime", "getwd", []any{})})}))
	show("name.Sys.getenv.unset", rCall("runtime", "Sys.getenv", []any{"QM_SURELY_UNSET_VARIABLE"}))
	show("name.Sys.time", rCall("relational", "__binary_>", []any{rCall("runtime", "Sys.time", []any{}), 1.6e9}))
	show("name.Sys.Date", rCall("relational", "__binary_>", []any{rCall("runtime", "Sys.Date", []any{}), float64(18500)}))
	show("name.warning", rCall("runtime", "warning", []any{"careful"}))

	show("kernel.combine", rCall("combine", "cbind", []any{float64(1), []any{2.0, 3.0}}))
	show("kernel.arithmetic", rCall("arithmetic", "-", []any{float64(5), float64(3)}))
	show("kernel.arithmetic.one", rCall("arithmetic", "-", []any{float64(5)}))
	show("kernel.reduction", rCall("reduction", "cumall", []any{v}))
	show("kernel.reduction.none", rCall("reduction", "cumall", []any{}))
	show("kernel.logical-reduction", rCall("logical-reduction", "xany", []any{[]any{0.0, 2.0}}))
	show("kernel.predicate", rCall("predicate", "is.function", []any{v}))
	show("kernel.ordering", rCall("ordering", "order", []any{[]any{3.0, 1.0, 2.0}}))
	show("kernel.matching", rCall("matching", "match", []any{[]any{2.0, 9.0}, v}))
	show("kernel.matching.one", rCall("matching", "match", []any{v}))
	show("kernel.subset", rCall("subset", "slice", []any{v, []any{3.0, 9.0, 1.0}}))
	show("kernel.subset.single", rCall("subset", "slice", []any{v, float64(2)}))
	show("kernel.replacement", rCall("replacement", "put", []any{v, []any{1.0, 3.0}, float64(0)}))
	show("kernel.replacement.short", rCall("replacement", "put", []any{v, float64(7)}))
	show("kernel.cumulative", rCall("runtime", "list", []any{rCall("cumulative", "cumsum", []any{v}), rCall("cumulative", "cumprod", []any{v}), rCall("cumulative", "cummin", []any{[]any{3.0, 1.0, 2.0}}), rCall("cumulative", "cummax", []any{[]any{1.0, 3.0, 2.0}})}))
	show("kernel.bitwise", rCall("combine", "c", []any{rCall("bitwise", "bitwAnd", []any{float64(12), float64(10)}), rCall("bitwise", "bitwOr", []any{float64(12), float64(10)}), rCall("bitwise", "bitwXor", []any{float64(12), float64(10)}), rCall("bitwise", "bitwShiftL", []any{float64(1), float64(4)}), rCall("bitwise", "bitwShiftR", []any{float64(16), float64(2)})}))
	show("kernel.random", rCall("relational", "__binary_<", []any{rCall("random", "sample", []any{}), float64(1)}))
	show("kernel.datetime", rCall("relational", "__binary_==", []any{rCall("datetime", "now", []any{}), rCall("runtime", "floor", []any{rCall("datetime", "now", []any{})})}))
	show("kernel.logical-short-circuit", rCall("logical-short-circuit", "isTRUE", []any{"x"}))

	truth := func(label string, x any) { fmt.Printf("%s\t%v\n", label, rTruth(x)) }
	truth("truth.true", true)
	truth("truth.zero", float64(0))
	truth("truth.nan", math.NaN())
	truth("truth.int", 3)
	truth("truth.string", "a")
	truth("truth.empty-string", "")
	truth("truth.list", []any{0.0})
	truth("truth.empty-list", []any{})
	truth("truth.nil", nil)
	truth("truth.other", struct{}{})
	fmt.Printf("num.values\t%v %v %v %v %v %v\n", rNum(3), rNum(int64(4)), rNum(" 2.5 "), rNum("x"), rNum(false), rNum(nil))
	fmt.Printf("iter.values\t%v %v %v\n", rIter(v), rIter("a"), len(rIter(nil)))
	fmt.Printf("bind.values\t%v %v %v\n", rBind([]any{"a", "b"}, 1, "d"), rBind([]any{"a"}, 1, "d"), rBind(nil, 0, nil))
	show("print.null", nil)
	show("print.list", []any{1.0, "a", 2.5, true})

	add := func(__args ...any) any {
		x := rBind(__args, 0, nil)
		y := rBind(__args, 1, float64(10))
		return rCall("arithmetic", "__binary_+", []any{x, y})
		return nil
	}
	_ = add
	show("function.both", add(float64(1), float64(2)))
	show("function.default", add(float64(1)))
	var total any = float64(0)
	for _, x := range rIter(__zdo_snapshot_1(rCall("language", "__binary_:", []any{float64(1), float64(4)}))) {
		if rTruth(rCall("relational", "__binary_>", []any{x, float64(1)})) {
			total = rCall("arithmetic", "__binary_+", []any{total, x})
		}
	}
	show("snapshot.sum", total)
	show("snapshot.nil", __zdo_snapshot_1(nil))
	show("snapshot.scalar", __zdo_snapshot_1("one"))
	_ = any(rCall("runtime", "identity", []any{float64(1)}))
	show("or", ((rTruth(false)) || (rTruth(float64(2)))))
	show("conditional", func() any { if rTruth(false) { return "yes" }; return "no" }())
	show("exact.format", rExact("integer.format", 64, false, "", []any{rExact("integer.literal", 64, false, "18446744073709551615", nil)}))
	show("exact.shift.count", rExact("integer.shift_left", 8, false, "", []any{rExact("integer.literal", 8, false, "1", nil), rExact("integer.literal", 64, true, "7", nil)}))
	show("exact.shift.count.signed", rExact("integer.shift_right", 8, true, "", []any{rExact("integer.literal", 8, true, "-128", nil), rExact("integer.literal", 32, false, "9", nil)}))
	show("exact.shift.count.negative", rExact("integer.shift_left", 8, false, "", []any{rExact("integer.literal", 8, false, "1", nil), rExact("integer.literal", 32, true, "-1", nil)}))

	fails("fail.op", func() { rCall("arithmetic", "__binary_%in%", []any{float64(1), float64(2)}) })
	fails("fail.stop", func() { rCall("runtime", "stop", []any{"halted here"}) })
	// A function the runtime does not know is refused, never answered with
	// its argument or its argument's number or text.
	fails("fail.numeric-unary", func() { rCall("numeric-unary", "besselJ", []any{float64(1)}) })
	fails("fail.bitwise.one", func() { rCall("bitwise", "bitwNot", []any{float64(5)}) })
	fails("fail.character", func() { rCall("character", "sprintf", []any{2.5, "x"}) })
	fails("fail.other", func() { rCall("io", "sink", []any{"first", "second"}) })
	fails("fail.none", func() { rCall("io", "sink", []any{}) })
	fails("fail.exact.divide", func() {
		rExact("integer.divide", 8, true, "", []any{rExact("integer.literal", 8, true, "1", nil), rExact("integer.literal", 8, true, "0", nil)})
	})
	fails("fail.exact.literal", func() { rExact("integer.literal", 8, true, "300", nil) })
	fails("fail.exact.operand", func() { rExact("integer.add", 8, true, "", []any{"x", "y"}) })
}
