final class __zdo_snapshot_1 { static Object call(Object value) { if (value == null) return new Object[0]; if (value instanceof Object[]) return ((Object[])value).clone(); return new Object[]{value}; } }

public class Main {
    static void show(String label, Object v) {
        System.out.print(label + "\t");
        Zdr.rCall("runtime", "print", new Object[]{v});
    }

    static void fails(String label, Runnable f) {
        try {
            f.run();
            System.out.println(label + "\tno failure");
        } catch (RuntimeException e) {
            System.out.println(label + "\t" + e.getClass().getSimpleName() + ": " + e.getMessage());
        }
    }

    static Object lit(int bits, boolean signed, String text) {
        return RExact.apply("integer.literal", bits, signed, text, new Object[]{});
    }

    static void exactCases() throws Exception {
        StringBuilder out = new StringBuilder();
        for (String line : java.nio.file.Files.readAllLines(java.nio.file.Paths.get("cases.txt"))) {
            String[] f = line.trim().split(" ");
            int count = Integer.parseInt(f[4]);
            Object[] values = new Object[count];
            for (int i = 0; i < count; i++) {
                values[i] = lit(Integer.parseInt(f[5 + 3 * i]), f[6 + 3 * i].equals("1"), f[7 + 3 * i]);
            }
            Object r = RExact.apply(f[0], Integer.parseInt(f[1]), f[2].equals("1"), f[3].equals("_") ? "" : f[3], values);
            if (r instanceof RExact) {
                RExact x = (RExact) r;
                out.append(x.signed ? "i" : "u").append(x.bits).append(":").append(x).append("\n");
            } else if (r instanceof Boolean) {
                out.append(r).append("\n");
            } else {
                out.append("text:").append(r).append("\n");
            }
        }
        System.out.print(out);
    }

    // An argument of the function tables: "n<number>", "s<text>",
    // "v<number>,<number>...", "t<text>|<text>...", "bTRUE"/"bFALSE" or "z".
    static Object functionArg(String text) {
        if (text.startsWith("s")) return text.substring(1);
        if (text.startsWith("t")) {
            String[] parts = text.substring(1).split("\\|", -1);
            return java.util.Arrays.copyOf(parts, parts.length, Object[].class);
        }
        if (text.startsWith("b")) return text.equals("bTRUE");
        if (text.equals("z")) return null;
        if (text.startsWith("v")) {
            String[] parts = text.substring(1).split(",");
            Object[] out = new Object[parts.length];
            for (int i = 0; i < parts.length; i++) out[i] = new Zdr.RValue(Double.parseDouble(parts[i]));
            return out;
        }
        return new Zdr.RValue(Double.parseDouble(text.substring(1)));
    }

    static String full(Object v) {
        if (v instanceof Object[]) {
            StringBuilder out = new StringBuilder();
            for (Object item : (Object[]) v) out.append(out.length() > 0 ? " " : "").append(full(item));
            return out.toString();
        }
        return Double.toString(Zdr.num(v));
    }

    static void functionCases() throws Exception {
        StringBuilder out = new StringBuilder();
        for (String line : java.nio.file.Files.readAllLines(java.nio.file.Paths.get("functions.txt"))) {
            String[] f = line.split("\t", -1);
            Object[] a = new Object[f.length - 3];
            for (int i = 3; i < f.length; i++) a[i - 3] = functionArg(f[i]);
            out.append(f[0]).append("\t").append(full(Zdr.rCall(f[1], f[2], a))).append("\n");
        }
        System.out.print(out);
    }

    // A value of the text table as the test reads it: "[e|e]" for a vector,
    // each element "s:<text>", "n:<number>" or "b:TRUE"/"b:FALSE".
    static String shown(Object v) {
        if (v instanceof Object[]) {
            StringBuilder out = new StringBuilder("[");
            Object[] items = (Object[]) v;
            for (int i = 0; i < items.length; i++) out.append(i > 0 ? "|" : "").append(shown(items[i]));
            return out.append("]").toString();
        }
        if (v instanceof String) return "s:" + v;
        if (v instanceof Boolean) return (Boolean) v ? "b:TRUE" : "b:FALSE";
        if (v instanceof Zdr.RValue || v instanceof Number) {
            double x = Zdr.num(v);
            return "n:" + (Double.isNaN(x) ? "NaN" : Double.isInfinite(x) ? (x > 0 ? "Inf" : "-Inf") : Double.toString(x));
        }
        return "other:" + v;
    }

    static void textCases() throws Exception {
        StringBuilder out = new StringBuilder();
        for (String line : java.nio.file.Files.readAllLines(java.nio.file.Paths.get("texts.txt"))) {
            String[] f = line.split("\t", -1);
            Object[] a = new Object[f.length - 3];
            for (int i = 3; i < f.length; i++) a[i - 3] = functionArg(f[i]);
            out.append(f[0]).append("\t").append(shown(Zdr.rCall(f[1], f[2], a))).append("\n");
        }
        System.out.write(out.toString().getBytes(java.nio.charset.StandardCharsets.UTF_8));
        System.out.flush();
    }

    public static void main(String[] args) throws Exception {
        if (args.length > 0 && args[0].equals("texts")) {
            textCases();
            return;
        }
        if (args.length > 0 && args[0].equals("exact")) {
            exactCases();
            return;
        }
        if (args.length > 0 && args[0].equals("functions")) {
            functionCases();
            return;
        }
        Object v = Zdr.rCall("combine", "c", new Object[]{new Zdr.RValue((double)1), new Zdr.RValue((double)2), new Zdr.RValue((double)3)});
        // An R program's print writes a number with R's seven digits.
        Zdr.printDigits = 7;
        show("rdigits.third", new Zdr.RValue(1.0 / 3.0));
        show("rdigits.pi", new Zdr.RValue(3.141592653589793));
        show("rdigits.1e5", new Zdr.RValue(100000.0));
        show("rdigits.123456", new Zdr.RValue(123456.0));
        show("rdigits.rounded", new Zdr.RValue(1234567.8));
        show("rdigits.small", new Zdr.RValue(0.0001));
        show("rdigits.sum", new Zdr.RValue(0.1 + 0.2));
        show("rdigits.1e15", new Zdr.RValue(1e15));
        show("rdigits.whole", new Zdr.RValue(123456789.0));
        show("rdigits.negative", new Zdr.RValue(-2.5));
        show("rdigits.tie-below", new Zdr.RValue(999999.95));
        show("rdigits.carry", new Zdr.RValue(99999.996));
        show("rdigits.tie-even", new Zdr.RValue(123456.75));
        show("rdigits.huge", new Zdr.RValue(1.5e300));
        show("rdigits.tiny", new Zdr.RValue(-1e-7));
        show("rdigits.fraction", new Zdr.RValue(0.000123456789));
        show("rdigits.zero", new Zdr.RValue(0.0));
        show("rdigits.nan", new Zdr.RValue(Double.NaN));
        show("rdigits.inf", new Zdr.RValue(Double.POSITIVE_INFINITY));
        show("rdigits.-inf", new Zdr.RValue(Double.NEGATIVE_INFINITY));
        // A vector of numbers is laid out as R lays it out.
        show("rvector.decimals", Zdr.rCall("combine", "c", new Object[]{new Zdr.RValue((double)1.5), new Zdr.RValue((double)2), new Zdr.RValue((double)10)}));
        show("rvector.scientific", Zdr.rCall("combine", "c", new Object[]{new Zdr.RValue((double)100000), new Zdr.RValue((double)1)}));
        show("rvector.sign-nan", Zdr.rCall("combine", "c", new Object[]{new Zdr.RValue((double)-0.25), new Zdr.RValue(Double.NaN), new Zdr.RValue((double)12)}));
        Zdr.printDigits = 0;
        show("op.+", Zdr.rCall("arithmetic", "__binary_+", new Object[]{new Zdr.RValue((double)2), new Zdr.RValue((double)3)}));
        show("op.-", Zdr.rCall("arithmetic", "__binary_-", new Object[]{new Zdr.RValue((double)0), new Zdr.RValue((double)2.5)}));
        show("op.*.boolean", Zdr.rCall("arithmetic", "__binary_*", new Object[]{new Zdr.RValue((double)2), true}));
        show("op./", Zdr.rCall("arithmetic", "__binary_/", new Object[]{new Zdr.RValue((double)7), new Zdr.RValue((double)2)}));
        show("op.^", Zdr.rCall("arithmetic", "__binary_^", new Object[]{new Zdr.RValue((double)2), new Zdr.RValue((double)10)}));
        show("op.**", Zdr.rCall("arithmetic", "__binary_**", new Object[]{new Zdr.RValue((double)2), new Zdr.RValue((double)0.5)}));
        show("op.%%.negative-dividend", Zdr.rCall("arithmetic", "__binary_%%", new Object[]{new Zdr.RValue((double)-7), new Zdr.RValue((double)3)}));
        show("op.%%.negative-divisor", Zdr.rCall("arithmetic", "__binary_%%", new Object[]{new Zdr.RValue((double)7), new Zdr.RValue((double)-3)}));
        show("op.%/%", Zdr.rCall("arithmetic", "__binary_%/%", new Object[]{new Zdr.RValue((double)-7), new Zdr.RValue((double)2)}));
        show("op.:.up", Zdr.rCall("language", "__binary_:", new Object[]{new Zdr.RValue((double)1), new Zdr.RValue((double)3)}));
        show("op.:.down", Zdr.rCall("language", "__binary_:", new Object[]{new Zdr.RValue((double)5), new Zdr.RValue((double)1)}));
        show("op.:.fraction", Zdr.rCall("language", "__binary_:", new Object[]{new Zdr.RValue((double)1), new Zdr.RValue((double)2.5)}));
        show("op.==.strings", Zdr.rCall("relational", "__binary_==", new Object[]{"a", "a"}));
        show("op.==.string-number", Zdr.rCall("relational", "__binary_==", new Object[]{"1", new Zdr.RValue((double)1)}));
        show("op.!=", Zdr.rCall("relational", "__binary_!=", new Object[]{new Zdr.RValue((double)1), new Zdr.RValue((double)2)}));
        show("op.<", Zdr.rCall("relational", "__binary_<", new Object[]{new Zdr.RValue((double)1), new Zdr.RValue((double)2)}));
        show("op.<=", Zdr.rCall("relational", "__binary_<=", new Object[]{new Zdr.RValue((double)3), new Zdr.RValue((double)2)}));
        show("op.>", Zdr.rCall("relational", "__binary_>", new Object[]{new Zdr.RValue((double)3), new Zdr.RValue((double)2)}));
        show("op.>=", Zdr.rCall("relational", "__binary_>=", new Object[]{new Zdr.RValue((double)2), new Zdr.RValue((double)2)}));
        show("op.&&", Zdr.rCall("logical", "__binary_&&", new Object[]{"first", false}));
        show("op.||", Zdr.rCall("logical", "__binary_||", new Object[]{new Zdr.RValue(0), false}));

        show("name.c", v);
        show("name.c.joins", Zdr.rCall("runtime", "c", new Object[]{v, new Zdr.RValue((double)4), Zdr.RValue.NULL, v}));
        show("name.c.numbers", Zdr.rCall("runtime", "c", new Object[]{true, new Zdr.RValue(2.5)}));
        show("name.c.texts", Zdr.rCall("runtime", "c", new Object[]{new Zdr.RValue(2.5), "a", false}));
        show("name.c.texts.length", Zdr.rCall("matrix", "length", new Object[]{Zdr.rCall("runtime", "c", new Object[]{"a", v})}));
        show("name.list", Zdr.rCall("runtime", "list", new Object[]{"a", true, Zdr.RValue.NULL}));
        show("name.length", Zdr.rCall("matrix", "length", new Object[]{v}));
        show("name.length.scalar", Zdr.rCall("matrix", "length", new Object[]{"abc"}));
        show("name.[", Zdr.rCall("subset", "[", new Object[]{v, new Zdr.RValue((double)2)}));
        show("name.[[.out-of-range", Zdr.rCall("subset", "[[", new Object[]{v, new Zdr.RValue((double)4)}));
        show("name.[.not-vector", Zdr.rCall("subset", "[", new Object[]{"x", new Zdr.RValue((double)1)}));
        show("name.reductions", Zdr.rCall("combine", "c", new Object[]{Zdr.rCall("reduction", "sum", new Object[]{v}), Zdr.rCall("reduction", "prod", new Object[]{v}), Zdr.rCall("reduction", "mean", new Object[]{v}), Zdr.rCall("reduction", "min", new Object[]{v}), Zdr.rCall("reduction", "max", new Object[]{v})}));
        show("name.any", Zdr.rCall("logical-reduction", "any", new Object[]{false, Zdr.rCall("runtime", "c", new Object[]{false, true})}));
        show("name.any.false", Zdr.rCall("logical-reduction", "any", new Object[]{Zdr.rCall("runtime", "c", new Object[]{new Zdr.RValue((double)0), false})}));
        show("name.any.none", Zdr.rCall("logical-reduction", "any", new Object[]{}));
        show("name.all", Zdr.rCall("logical-reduction", "all", new Object[]{true, Zdr.rCall("runtime", "c", new Object[]{new Zdr.RValue((double)2), new Zdr.RValue((double)-1)})}));
        show("name.all.false", Zdr.rCall("logical-reduction", "all", new Object[]{Zdr.rCall("runtime", "c", new Object[]{true, new Zdr.RValue((double)0), true})}));
        show("name.all.none", Zdr.rCall("logical-reduction", "all", new Object[]{}));
        show("name.sqrt", Zdr.rCall("runtime", "sqrt", new Object[]{new Zdr.RValue((double)16)}));
        show("name.abs", Zdr.rCall("runtime", "abs", new Object[]{new Zdr.RValue((double)-2.5)}));
        System.out.print("name.print\t");
        show("name.print.result", Zdr.rCall("runtime", "print", new Object[]{"hi"}));
        System.out.print("name.print.several\t");
        Zdr.rCall("runtime", "print", new Object[]{"x", new Zdr.RValue(2.5), true, lit(8, true, "-3")});

        show("kernel.predicate", Zdr.rCall("predicate", "is.function", new Object[]{v}));
        show("kernel.numeric-predicate", Zdr.rCall("numeric-predicate", "is.finite", new Object[]{v}));
        show("kernel.missingness", Zdr.rCall("missingness", "is.na", new Object[]{v}));
        show("kernel.random", Zdr.rCall("random", "runif", new Object[]{}));
        show("kernel.replacement", Zdr.rCall("replacement", "names<-", new Object[]{v, new Zdr.RValue((double)1), "last"}));
        // R's x[i] <- v gives a copy: v keeps its elements.
        show("store.element", Zdr.rCall("replacement", "[<-", new Object[]{v, new Zdr.RValue((double)2), new Zdr.RValue((double)9)}));
        show("store.element.after-last", Zdr.rCall("replacement", "[<-", new Object[]{v, new Zdr.RValue((double)4), new Zdr.RValue((double)7)}));
        show("store.element.text", Zdr.rCall("replacement", "[<-", new Object[]{"a", new Zdr.RValue(2.9), "b"}));
        show("store.element.kept", v);

        String truths = "";
        for (Object x : new Object[]{null, false, true, new Zdr.RValue((double)0), "", new Object[0], new Zdr.RValue(Double.NaN)}) {
            truths += Zdr.rTruth(x) ? "1" : "0";
        }
        System.out.println("truth.values\t" + truths);
        System.out.println("num.values\t" + Zdr.num(new Zdr.RValue(2.5)) + " " + Zdr.num(true) + " " + Zdr.num("3") + " " + Zdr.num(null));
        int count = 0;
        for (Object x : Zdr.rIter(v)) count++;
        for (Object x : Zdr.rIter("one")) count += 10;
        System.out.println("iter.count\t" + count);
        show("print.integral", new Zdr.RValue(3e10));
        show("print.fraction", new Zdr.RValue(2.5));
        show("print.large", new Zdr.RValue(1e16));
        show("print.nan", new Zdr.RValue(Double.NaN));
        show("print.null", Zdr.RValue.NULL);
        show("print.exact", lit(8, true, "-5"));
        show("print.nested", Zdr.rCall("combine", "list", new Object[]{new Zdr.RValue((double)1), v, "s", false}));

        java.util.function.Function<Object[], Object> add = (__args) -> {
            Object x = __args.length > 0 ? __args[0] : Zdr.RValue.NULL;
            Object y = __args.length > 1 ? __args[1] : new Zdr.RValue((double)10);
            return Zdr.rCall("arithmetic", "__binary_+", new Object[]{x, y});
        };
        show("function.both", add.apply(new Object[]{new Zdr.RValue((double)1), new Zdr.RValue((double)2)}));
        show("function.default", add.apply(new Object[]{new Zdr.RValue((double)1)}));
        Object total = new Zdr.RValue((double)0);
        for (Object x : Zdr.rIter(__zdo_snapshot_1.call(Zdr.rCall("language", "__binary_:", new Object[]{new Zdr.RValue((double)1), new Zdr.RValue((double)4)})))) {
            if (Zdr.rTruth(Zdr.rCall("relational", "__binary_>", new Object[]{x, new Zdr.RValue((double)1)}))) {
                total = Zdr.rCall("arithmetic", "__binary_+", new Object[]{total, x});
            }
        }
        show("snapshot.sum", total);
        show("snapshot.null", __zdo_snapshot_1.call(Zdr.RValue.NULL));
        Zdr.discard(Zdr.rCall("runtime", "identity", new Object[]{v}));
        show("not", (!(Zdr.rTruth(false))));
        show("conditional", (Zdr.rTruth(Zdr.RValue.NULL) ? "yes" : "no"));
        show("exact.format", RExact.apply("integer.format", 64, false, "", new Object[]{lit(64, false, "18446744073709551615")}));
        show("exact.shift.count", RExact.apply("integer.shift_left", 8, false, "", new Object[]{lit(8, false, "1"), lit(64, true, "7")}));
        show("exact.shift.count.signed", RExact.apply("integer.shift_right", 8, true, "", new Object[]{lit(8, true, "-128"), lit(32, false, "9")}));
        show("exact.shift.count.negative", RExact.apply("integer.shift_left", 8, false, "", new Object[]{lit(8, false, "1"), lit(32, true, "-1")}));
        show("exact.convert.fraction", RExact.apply("integer.convert", 8, true, "", new Object[]{new Zdr.RValue(-7.9)}));

        fails("fail.exact.operand", () -> RExact.apply("integer.add", 8, true, "", new Object[]{lit(8, true, "1"), new Zdr.RValue(1)}));
        fails("fail.exact.mismatch", () -> RExact.apply("integer.add", 8, true, "", new Object[]{lit(8, true, "1"), lit(16, true, "1")}));
        fails("fail.exact.divide", () -> RExact.apply("integer.divide", 8, true, "", new Object[]{lit(8, true, "1"), lit(8, true, "0")}));
        fails("fail.exact.remainder", () -> RExact.apply("integer.remainder", 8, false, "", new Object[]{lit(8, false, "1"), lit(8, false, "0")}));
        // A function the runtime does not know is refused, never answered with its argument.
        fails("fail.function", () -> Zdr.rCall("numeric-unary", "besselJ", new Object[]{new Zdr.RValue(1)}));
        fails("fail.datetime", () -> Zdr.rCall("datetime", "Sys.time", new Object[]{"first"}));
        fails("fail.none", () -> Zdr.rCall("io", "sink", new Object[]{}));
        // A store R would make by padding, converting or dropping is refused.
        fails("fail.store.past-end", () -> Zdr.rCall("replacement", "[<-", new Object[]{new Zdr.RValue(1), new Zdr.RValue(3), new Zdr.RValue(2)}));
        fails("fail.store.kind", () -> Zdr.rCall("replacement", "[<-", new Object[]{new Zdr.RValue(1), new Zdr.RValue(1), "a"}));
        fails("fail.store.position", () -> Zdr.rCall("replacement", "[<-", new Object[]{new Zdr.RValue(1), new Zdr.RValue(0), new Zdr.RValue(2)}));
        fails("fail.exact.unknown", () -> RExact.apply("integer.power", 8, true, "", new Object[]{lit(8, true, "1"), lit(8, true, "1")}));
    }
}
