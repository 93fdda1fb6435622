static class __zdo_snapshot_1 { public static object Call(object value) { if (value == null) return new object[0]; if (value is object[] items) return (object[])items.Clone(); return new object[]{value}; } }

class Point { public double X { get; set; } public string Tag = "t"; }

static class Program
{
    static void Show(string label, object v)
    {
        Console.Write(label + "\t");
        Zdr.Call("runtime", "print", new object[]{v});
    }

    static string Items(object v)
    {
        List<string> parts = new List<string>();
        foreach (object item in Zdr.Iter(v)) parts.Add(item == null ? "null" : Zdr.Text(item));
        return "[" + string.Join(", ", parts.ToArray()) + "]";
    }

    static void Fails(string label, Action f, bool kindOnly = false)
    {
        try
        {
            f();
            Console.WriteLine(label + "\tno failure");
        }
        catch (Exception e)
        {
            string text = e.Message;
            if (e is ArgumentException && ((ArgumentException)e).ParamName != null) text = "param " + ((ArgumentException)e).ParamName;
            Console.WriteLine(label + "\t" + e.GetType().Name + (kindOnly ? "" : ": " + text));
        }
    }

    static object Lit(int bits, bool signed, string text) { return RExact.Apply("integer.literal", bits, signed, text, new object[]{}); }

    static void ExactCases()
    {
        System.Text.StringBuilder output = new System.Text.StringBuilder();
        foreach (string line in System.IO.File.ReadAllLines("cases.txt"))
        {
            string[] f = line.Trim().Split(' ');
            int count = int.Parse(f[4]);
            object[] values = new object[count];
            for (int i = 0; i < count; i++) values[i] = Lit(int.Parse(f[5 + 3 * i]), f[6 + 3 * i] == "1", f[7 + 3 * i]);
            object r = RExact.Apply(f[0], int.Parse(f[1]), f[2] == "1", f[3] == "_" ? "" : f[3], values);
            if (r is RExact)
            {
                RExact x = (RExact)r;
                output.Append(x.signed ? "i" : "u").Append(x.bits).Append(":").Append(x.ToString()).Append("\n");
            }
            else if (r is bool) output.Append((bool)r ? "true\n" : "false\n");
            else output.Append("text:").Append(r).Append("\n");
        }
        Console.Write(output.ToString());
    }

    // An argument of the function table: "n<number>", "s<text>" or
    // "v<number>,<number>...".
    static object FunctionArg(string text)
    {
        System.Globalization.CultureInfo c = System.Globalization.CultureInfo.InvariantCulture;
        if (text.StartsWith("s")) return text.Substring(1);
        if (text.StartsWith("t"))
        {
            string[] texts = text.Substring(1).Split('|');
            object[] values = new object[texts.Length];
            for (int i = 0; i < texts.Length; i++) values[i] = texts[i];
            return values;
        }
        if (text.StartsWith("b")) return text == "bTRUE";
        if (text == "z") return null;
        if (text.StartsWith("v"))
        {
            string[] parts = text.Substring(1).Split(',');
            object[] items = new object[parts.Length];
            for (int i = 0; i < parts.Length; i++) items[i] = new Zdr.Value(double.Parse(parts[i], c));
            return items;
        }
        return new Zdr.Value(double.Parse(text.Substring(1), c));
    }

    static string Full(object v)
    {
        if (v is object[])
        {
            List<string> parts = new List<string>();
            foreach (object item in (object[])v) parts.Add(Full(item));
            return string.Join(" ", parts.ToArray());
        }
        return Zdr.Num(v).ToString("R", System.Globalization.CultureInfo.InvariantCulture);
    }

    static void FunctionCases()
    {
        System.Text.StringBuilder output = new System.Text.StringBuilder();
        foreach (string line in System.IO.File.ReadAllLines("functions.txt"))
        {
            string[] f = line.Split('\t');
            object[] a = new object[f.Length - 3];
            for (int i = 3; i < f.Length; i++) a[i - 3] = FunctionArg(f[i]);
            output.Append(f[0]).Append("\t").Append(Full(Zdr.Call(f[1], f[2], a))).Append("\n");
        }
        Console.Write(output.ToString());
    }

    // A value of the text table as the test reads it: "[e|e]" for a vector,
    // each element "s:<text>", "n:<number>" or "b:TRUE"/"b:FALSE".
    static string Shown(object v)
    {
        if (v is object[])
        {
            List<string> parts = new List<string>();
            foreach (object item in (object[])v) parts.Add(Shown(item));
            return "[" + string.Join("|", parts.ToArray()) + "]";
        }
        if (v is string) return "s:" + v;
        if (v is bool) return (bool)v ? "b:TRUE" : "b:FALSE";
        if (v is Zdr.Value || v is double)
        {
            double x = Zdr.Num(v);
            if (double.IsNaN(x)) return "n:NaN";
            if (double.IsInfinity(x)) return x > 0 ? "n:Inf" : "n:-Inf";
            return "n:" + x.ToString("R", System.Globalization.CultureInfo.InvariantCulture);
        }
        return "other:" + v;
    }

    static void TextCases()
    {
        System.Text.StringBuilder output = new System.Text.StringBuilder();
        foreach (string line in System.IO.File.ReadAllLines("texts.txt"))
        {
            string[] f = line.Split('\t');
            object[] a = new object[f.Length - 3];
            for (int i = 3; i < f.Length; i++) a[i - 3] = FunctionArg(f[i]);
            output.Append(f[0]).Append("\t").Append(Shown(Zdr.Call(f[1], f[2], a))).Append("\n");
        }
        byte[] bytes = System.Text.Encoding.UTF8.GetBytes(output.ToString());
        using (System.IO.Stream stdout = Console.OpenStandardOutput()) stdout.Write(bytes, 0, bytes.Length);
    }

    static void Main(string[] args)
    {
        if (args.Length > 0 && args[0] == "texts")
        {
            TextCases();
            return;
        }
        if (args.Length > 0 && args[0] == "functions")
        {
            FunctionCases();
            return;
        }
        if (args.Length > 0 && args[0] == "exact")
        {
            ExactCases();
            return;
        }
        var v = Zdr.Call("combine", "c", new object[]{new Zdr.Value((double)1), new Zdr.Value((double)2), new Zdr.Value((double)3)});
        // An R program's print writes a number with R's seven digits.
        Zdr.PrintDigits = 7;
        Show("rdigits.third", new Zdr.Value(1.0 / 3.0));
        Show("rdigits.pi", new Zdr.Value(3.141592653589793));
        Show("rdigits.1e5", new Zdr.Value(100000.0));
        Show("rdigits.123456", new Zdr.Value(123456.0));
        Show("rdigits.rounded", new Zdr.Value(1234567.8));
        Show("rdigits.small", new Zdr.Value(0.0001));
        Show("rdigits.sum", new Zdr.Value(0.1 + 0.2));
        Show("rdigits.1e15", new Zdr.Value(1e15));
        Show("rdigits.whole", new Zdr.Value(123456789.0));
        Show("rdigits.negative", new Zdr.Value(-2.5));
        Show("rdigits.tie-below", new Zdr.Value(999999.95));
        Show("rdigits.carry", new Zdr.Value(99999.996));
        Show("rdigits.tie-even", new Zdr.Value(123456.75));
        Show("rdigits.huge", new Zdr.Value(1.5e300));
        Show("rdigits.tiny", new Zdr.Value(-1e-7));
        Show("rdigits.fraction", new Zdr.Value(0.000123456789));
        Show("rdigits.zero", new Zdr.Value(0.0));
        Show("rdigits.nan", new Zdr.Value(double.NaN));
        Show("rdigits.inf", new Zdr.Value(double.PositiveInfinity));
        Show("rdigits.-inf", new Zdr.Value(double.NegativeInfinity));
        // A vector of numbers is laid out as R lays it out.
        Show("rvector.decimals", Zdr.Call("combine", "c", new object[]{new Zdr.Value((double)1.5), new Zdr.Value((double)2), new Zdr.Value((double)10)}));
        Show("rvector.scientific", Zdr.Call("combine", "c", new object[]{new Zdr.Value((double)100000), new Zdr.Value((double)1)}));
        Show("rvector.sign-nan", Zdr.Call("combine", "c", new object[]{new Zdr.Value((double)-0.25), new Zdr.Value(double.NaN), new Zdr.Value((double)12)}));
        Zdr.PrintDigits = 0;
        Show("op.+", Zdr.Call("arithmetic", "__binary_+", new object[]{new Zdr.Value((double)2), new Zdr.Value((double)3)}));
        Show("op.-", Zdr.Call("arithmetic", "__binary_-", new object[]{new Zdr.Value((double)0), new Zdr.Value((double)2.5)}));
        Show("op.*", Zdr.Call("arithmetic", "__binary_*", new object[]{new Zdr.Value((double)2), true}));
        Show("op./", Zdr.Call("arithmetic", "__binary_/", new object[]{new Zdr.Value((double)7), "2"}));
        Show("op.^", Zdr.Call("arithmetic", "__binary_^", new object[]{new Zdr.Value((double)2), new Zdr.Value((double)10)}));
        Show("op.**", Zdr.Call("arithmetic", "__binary_**", new object[]{new Zdr.Value((double)2), new Zdr.Value((double)0.5)}));
        Show("op.%%.negative-dividend", Zdr.Call("arithmetic", "__binary_%%", new object[]{new Zdr.Value((double)-7), new Zdr.Value((double)3)}));
        Show("op.%/%", Zdr.Call("arithmetic", "__binary_%/%", new object[]{new Zdr.Value((double)-7), new Zdr.Value((double)2)}));
        Show("op.:.down", Items(Zdr.Call("language", "__binary_:", new object[]{new Zdr.Value((double)5), new Zdr.Value((double)1)})));
        Show("op.:.fraction", Items(Zdr.Call("language", "__binary_:", new object[]{new Zdr.Value((double)1), new Zdr.Value((double)2.5)})));
        Show("op.==.strings", Zdr.Call("relational", "__binary_==", new object[]{"a", "a"}));
        Show("op.==.string-number", Zdr.Call("relational", "__binary_==", new object[]{"1", new Zdr.Value((double)1)}));
        Show("op.!=", Zdr.Call("relational", "__binary_!=", new object[]{new Zdr.Value((double)1), new Zdr.Value((double)2)}));
        Show("op.<", Zdr.Call("relational", "__binary_<", new object[]{new Zdr.Value((double)1), new Zdr.Value((double)2)}));
        Show("op.<=", Zdr.Call("relational", "__binary_<=", new object[]{new Zdr.Value((double)3), new Zdr.Value((double)2)}));
        Show("op.>", Zdr.Call("relational", "__binary_>", new object[]{new Zdr.Value((double)3), new Zdr.Value((double)2)}));
        Show("op.>=", Zdr.Call("relational", "__binary_>=", new object[]{new Zdr.Value((double)2), new Zdr.Value((double)2)}));
        Show("op.&&", Zdr.Call("logical", "__binary_&&", new object[]{"first", false}));
        Show("op.||", Zdr.Call("logical", "__binary_||", new object[]{null, true}));

        Show("name.c", Items(v));
        Show("name.c.joins", Items(Zdr.Call("runtime", "c", new object[]{v, new Zdr.Value((double)4), Zdr.Null, v})));
        Show("name.c.numbers", Items(Zdr.Call("runtime", "c", new object[]{true, new Zdr.Value(2.5)})));
        Show("name.c.texts", Items(Zdr.Call("runtime", "c", new object[]{new Zdr.Value(2.5), "a", false})));
        Show("name.c.texts.length", Zdr.Call("matrix", "length", new object[]{Zdr.Call("runtime", "c", new object[]{"a", v})}));
        Show("name.list", Items(Zdr.Call("runtime", "list", new object[]{"a", true, Zdr.Null})));
        Show("name.length", Zdr.Call("matrix", "length", new object[]{v}));
        Show("name.length.values", new object[]{Zdr.Call("matrix", "length", new object[]{"abc"}), Zdr.Call("matrix", "length", new object[]{Zdr.Null}), Zdr.Call("matrix", "length", new object[]{})});
        Show("name.[", Zdr.Call("runtime", "[", new object[]{v, new Zdr.Value((double)2)}));
        Show("name.subset-kernel", Zdr.Call("subset", "slice", new object[]{v, new Zdr.Value((double)3)}));
        object[] reductions = new object[5];
        string[] reductionNames = new string[]{"sum", "prod", "mean", "min", "max"};
        for (int i = 0; i < 5; i++) reductions[i] = Zdr.Call("reduction", reductionNames[i], new object[]{v});
        Show("name.reductions", reductions);
        Show("name.reductions.empty", new object[]{Zdr.Call("reduction", "sum", new object[]{new object[0]}), Zdr.Call("reduction", "prod", new object[]{new object[0]}), Zdr.Call("reduction", "max", new object[]{new object[0]})});
        Show("print.vector", new object[]{new Zdr.Value(1), "a", Zdr.Null, new object[]{true}});
        Console.Write("name.print\t");
        Show("name.print.result", Zdr.Call("runtime", "print", new object[]{"hi"}));
        Console.Write("name.print.several\t");
        Zdr.Call("runtime", "print", new object[]{"x", new Zdr.Value(2.5), true, Lit(8, true, "-3")});
        object[] pairs = new object[]{new object[]{"x", new Zdr.Value((double)1)}, new object[]{"y", "why"}};
        Show("name.__member_get", Zdr.Call("runtime", "__member_get", new object[]{pairs, "y"}));
        Show("name.__member_set", Zdr.Call("runtime", "__member_set", new object[]{pairs, "x", "ex"}));
        Show("name.__member_get.after", Zdr.Member(pairs, "x"));
        object[] cells = new object[]{"a", "b", "c"};
        Show("name.__index_set", Zdr.Call("runtime", "__index_set", new object[]{cells, new Zdr.Value((double)2), "B"}));
        Show("name.__index_set.after", Items(cells));

        Show("kernel.predicate", Zdr.Call("predicate", "is.function", new object[]{v}));
        Show("kernel.numeric-predicate", Zdr.Call("numeric-predicate", "is.finite", new object[]{v}));
        Show("kernel.missingness", Zdr.Call("missingness", "is.na", new object[]{v}));
        Show("kernel.random", Zdr.Call("random", "runif", new object[]{}));

        string truths = "";
        foreach (object x in new object[]{null, false, true, new Zdr.Value((double)0), "", new object[0], new Zdr.Value(double.NaN)})
        {
            truths += Zdr.Truth(x) ? "1" : "0";
        }
        Console.WriteLine("truth.values\t" + truths);
        Console.WriteLine("num.values\t" + string.Join(" ", new string[]{
            Zdr.Num(new Zdr.Value(2.5)).ToString(System.Globalization.CultureInfo.InvariantCulture),
            Zdr.Num(true).ToString(System.Globalization.CultureInfo.InvariantCulture),
            Zdr.Num("1.5").ToString(System.Globalization.CultureInfo.InvariantCulture),
            Zdr.Num("x").ToString(System.Globalization.CultureInfo.InvariantCulture),
            Zdr.Num(Lit(8, true, "-3")).ToString(System.Globalization.CultureInfo.InvariantCulture),
            Zdr.Num(null).ToString(System.Globalization.CultureInfo.InvariantCulture)}));
        Console.WriteLine("iter.values\t" + Items(v) + " " + Items("one"));
        Show("print.integral", new Zdr.Value(3e10));
        Show("print.fraction", new Zdr.Value(0.1));
        Show("print.large", new Zdr.Value(1e16));
        Show("print.null", Zdr.Null);
        Show("print.bool", true);
        Show("print.exact", Lit(16, true, "-300"));

        object[] ten = new object[10];
        for (int i = 0; i < 10; i++) ten[i] = new Zdr.Value(i);
        object view = Zdr.Slice(ten, new Zdr.Value(2), new Zdr.Value(8), true, true, new Zdr.Value(3));
        Console.WriteLine("slice.count\t" + Zdr.Length(view) + " " + Items(view));
        object inner = Zdr.Slice(view, new Zdr.Value(1), null, true, false, null);
        Console.WriteLine("slice.of-view\t" + Zdr.Length(inner) + " " + Zdr.Index(inner, 0));
        Zdr.SetIndex(inner, 0, "five");
        Console.WriteLine("slice.writes-through\t" + ten[5]);
        Console.WriteLine("slice.empty\t" + Zdr.Length(Zdr.Slice(ten, new Zdr.Value(4), new Zdr.Value(4), true, true, null)));
        Console.WriteLine("slice.other-value\t" + Zdr.Length(Zdr.Slice("text", null, null, false, false, null)));
        Console.WriteLine("length.values\t" + Zdr.Length(ten) + " " + Zdr.Length("abc") + " " + Zdr.Length(null) + " " + Zdr.Length(new Zdr.Value(1)));
        Console.WriteLine("index.string\t" + Zdr.Index("abc", 1));
        object[] numbers = new object[]{new Zdr.Value(3), new Zdr.Value(1), new Zdr.Value(2)};
        Zdr.SortSlice(numbers, (i, j) => Zdr.Num(numbers[i]) < Zdr.Num(numbers[j]));
        Console.WriteLine("sort.array\t" + Items(numbers) + " " + (Zdr.SortSlice(numbers, (i, j) => false) == null));
        object[] backing = new object[]{new Zdr.Value(9), new Zdr.Value(3), new Zdr.Value(8), new Zdr.Value(1)};
        object tail = Zdr.Slice(backing, new Zdr.Value(1), null, true, false, null);
        Zdr.SortSlice(tail, (i, j) => Zdr.Num(Zdr.Index(tail, i)) < Zdr.Num(Zdr.Index(tail, j)));
        Console.WriteLine("sort.view\t" + Items(backing));
        object cell = Zdr.Address(new Zdr.Value(1));
        Console.WriteLine("cell.values\t" + Zdr.Deref(cell) + " " + Zdr.SetDeref(cell, "two") + " " + Zdr.Deref(cell) + " " + Zdr.Deref("plain"));
        Point p = new Point();
        Zdr.SetMember(p, "X", 2.5);
        Zdr.SetMember(p, "Tag", "u");
        Console.WriteLine("member.object\t" + Zdr.Member(p, "X") + " " + Zdr.Member(p, "Tag") + " " + (Zdr.Member(p, "Missing") == null));

        System.Func<object[], object> add = (__args) => {
            dynamic x = __args.Length > 0 ? __args[0] : Zdr.Null;
            dynamic y = __args.Length > 1 ? __args[1] : new Zdr.Value((double)10);
            return Zdr.Call("arithmetic", "__binary_+", new object[]{x, y});
            return null;
        };
        Show("function.both", add(new object[]{new Zdr.Value((double)1), new Zdr.Value((double)2)}));
        Show("function.default", add(new object[]{new Zdr.Value((double)1)}));
        var total = (object)new Zdr.Value((double)0);
        foreach (var x in Zdr.Iter(__zdo_snapshot_1.Call(Zdr.Call("language", "__binary_:", new object[]{new Zdr.Value((double)1), new Zdr.Value((double)4)}))))
        {
            if (Zdr.Truth(Zdr.Call("relational", "__binary_>", new object[]{x, new Zdr.Value((double)1)})))
            {
                total = Zdr.Call("arithmetic", "__binary_+", new object[]{total, x});
            }
        }
        Show("snapshot.sum", total);
        Show("snapshot.null", Zdr.Length(__zdo_snapshot_1.Call(Zdr.Null)));
        Zdr.Discard(Zdr.Call("runtime", "identity", new object[]{v}));
        Show("not", (!(Zdr.Truth(false))));
        Show("conditional", (Zdr.Truth(Zdr.Null) ? "yes" : "no"));
        Show("exact.format", RExact.Apply("integer.format", 64, false, "", new object[]{Lit(64, false, "18446744073709551615")}));
        Show("exact.shift.count", RExact.Apply("integer.shift_left", 8, false, "", new object[]{Lit(8, false, "1"), Lit(64, true, "7")}));
        Show("exact.shift.count.signed", RExact.Apply("integer.shift_right", 8, true, "", new object[]{Lit(8, true, "-128"), Lit(32, false, "9")}));
        Show("exact.shift.count.negative", RExact.Apply("integer.shift_left", 8, false, "", new object[]{Lit(8, false, "1"), Lit(32, true, "-1")}));
        Show("exact.convert.fraction", RExact.Apply("integer.convert", 8, true, "", new object[]{new Zdr.Value(-7.9)}));

        Fails("fail.slice.step", () => Zdr.Slice(ten, null, null, false, false, new Zdr.Value(0)));
        Fails("fail.slice.bounds", () => Zdr.Slice(ten, new Zdr.Value(5), new Zdr.Value(11), true, true, null));
        Fails("fail.slice.reversed", () => Zdr.Slice(ten, new Zdr.Value(5), new Zdr.Value(4), true, true, null));
        Fails("fail.view.read", () => Zdr.Index(view, 2), true);
        Fails("fail.index", () => Zdr.Index(new Zdr.Value(1), 0));
        Fails("fail.set-index", () => Zdr.SetIndex("abc", 0, "x"));
        Fails("fail.sort", () => Zdr.SortSlice("abc", (i, j) => false));
        Fails("fail.set-deref", () => Zdr.SetDeref(new Zdr.Value(1), "x"));
        Fails("fail.[.out-of-range", () => Zdr.Call("runtime", "[", new object[]{v, new Zdr.Value((double)4)}), true);
        Fails("fail.[.not-vector", () => Zdr.Call("runtime", "[[", new object[]{new Zdr.Value((double)4), new Zdr.Value((double)1)}));
        Fails("fail.exact.operand", () => RExact.Apply("integer.add", 8, true, "", new object[]{Lit(8, true, "1"), new Zdr.Value(1)}));
        Fails("fail.exact.mismatch", () => RExact.Apply("integer.add", 8, true, "", new object[]{Lit(8, true, "1"), Lit(16, true, "1")}));
        Fails("fail.exact.divide", () => RExact.Apply("integer.divide", 8, true, "", new object[]{Lit(8, true, "1"), Lit(8, true, "0")}));
        Fails("fail.exact.remainder", () => RExact.Apply("integer.remainder", 8, false, "", new object[]{Lit(8, false, "1"), Lit(8, false, "0")}));
        // A function the runtime does not know is refused, never answered with its argument.
        Fails("fail.function", () => Zdr.Call("numeric-unary", "besselJ", new object[]{new Zdr.Value(1)}));
        Fails("fail.other", () => Zdr.Call("io", "sink", new object[]{"first", "second"}));
        Fails("fail.none", () => Zdr.Call("io", "sink", new object[]{}));
        Fails("fail.exact.unknown", () => RExact.Apply("integer.power", 8, true, "", new object[]{Lit(8, true, "1"), Lit(8, true, "1")}));
    }
}
