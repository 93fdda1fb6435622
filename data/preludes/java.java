import java.util.*;

final class Zdr {
    private Zdr() {}

    static final class RValue {
        static final RValue NULL = null;
        final Double n;

        RValue(double x) { n = x; }

        @Override
        public String toString() { return Zdr.numberText(n); }

        @Override
        public boolean equals(Object other) { return other instanceof RValue && ((RValue) other).n.equals(n); }

        @Override
        public int hashCode() { return n.hashCode(); }
    }

    static String numberText(double x) {
        if (!Double.isNaN(x) && !Double.isInfinite(x) && x == Math.floor(x) && Math.abs(x) < 9e15) {
            return Long.toString((long) x);
        }
        return Double.toString(x);
    }

    static double num(Object v) {
        if (v instanceof RValue) return ((RValue) v).n;
        if (v instanceof Number) return ((Number) v).doubleValue();
        if (v instanceof RExact) return ((RExact) v).value().doubleValue();
        return Double.NaN;
    }

    static boolean rTruth(Object v) { return v != null && !Boolean.FALSE.equals(v); }

    static Iterable<Object> rIter(Object v) {
        if (v instanceof Object[]) return Arrays.asList((Object[]) v);
        return Collections.singletonList(v);
    }

    static void discard(Object v) {}

    static String text(Object v) {
        if (v instanceof Object[]) {
            StringBuilder out = new StringBuilder("[");
            Object[] items = (Object[]) v;
            for (int i = 0; i < items.length; i++) {
                if (i > 0) out.append(", ");
                out.append(text(items[i]));
            }
            return out.append("]").toString();
        }
        return String.valueOf(v);
    }

    // 7 when the program is an R program: print and cat write a number as R
    // does, with at most seven significant digits (the fewest that show it to
    // seven), in fixed notation unless the scientific one is narrower.
    static int printDigits = 0;

    static String digitsText(double x) { return digitsText(x, 7); }

    // A number with at most `significant` digits (the fewest that show it to
    // that many), in fixed notation unless the scientific one is narrower:
    // 7 as print writes it, 15 as as.character and paste do.
    static String digitsText(double x, int significant) {
        if (Double.isNaN(x)) return "NaN";
        if (Double.isInfinite(x)) return x > 0 ? "Inf" : "-Inf";
        if (x == 0) return "0";
        java.math.BigDecimal exact = new java.math.BigDecimal(x).abs();
        java.math.BigDecimal r = exact.round(new java.math.MathContext(significant, java.math.RoundingMode.HALF_EVEN)).stripTrailingZeros();
        String digits = r.unscaledValue().toString();
        int nsig = digits.length();
        int e = nsig - r.scale() - 1;
        int rgt = Math.max(0, nsig - e - 1);
        int fixed = (e >= 0 ? e + 1 : 1) + (rgt > 0 ? rgt + 1 : 0);
        int width = (nsig > 1 ? nsig + 1 : 1) + (e >= 100 || e <= -100 ? 5 : 4);
        String sign = x < 0 ? "-" : "";
        if (fixed <= width) return sign + exact.setScale(rgt, java.math.RoundingMode.HALF_EVEN).toPlainString();
        return sign + digits.charAt(0) + (nsig > 1 ? "." + digits.substring(1) : "") + "e" + (e < 0 ? "-" : "+")
            + (Math.abs(e) < 10 ? "0" : "") + Math.abs(e);
    }

    // R prints a vector of numbers with one layout for all its elements: the
    // fewest decimals (or significant digits, in scientific notation) that
    // show each element to seven significant digits, the scientific notation
    // when the fixed one would be wider, every element right-aligned to one
    // width, lines of at most 80 columns, each headed by its first element's
    // index.
    static String vectorText(double[] v) {
        boolean neg = false, finite = false, nan = false, negInf = false, sci = false;
        int rgt = 0, mxsl = 1, mxl = -999, mxns = 1, mxe = -999, mne = 999, w = 0, d = 0;
        for (double x : v) {
            if (Double.isNaN(x) || x == Double.POSITIVE_INFINITY) { nan = true; continue; }
            if (x == Double.NEGATIVE_INFINITY) { negInf = true; continue; }
            finite = true;
            if (x < 0) neg = true;
            int kp = 0, nsig = 1;
            if (x != 0) {
                java.math.BigDecimal exact = new java.math.BigDecimal(x).abs();
                java.math.BigDecimal r = exact.round(new java.math.MathContext(7, java.math.RoundingMode.HALF_EVEN)).stripTrailingZeros();
                nsig = r.unscaledValue().toString().length();
                kp = nsig - r.scale() - 1;
            }
            int left = kp + 1;
            rgt = Math.max(rgt, nsig - left);
            mxl = Math.max(mxl, left);
            mxsl = Math.max(mxsl, (x < 0 ? 1 : 0) + (left <= 0 ? 1 : left));
            mxns = Math.max(mxns, nsig);
            mxe = Math.max(mxe, kp);
            mne = Math.min(mne, kp);
        }
        if (finite) {
            if (mxl < 0) mxsl = 1 + (neg ? 1 : 0);
            int fixed = mxsl + rgt + (rgt != 0 ? 1 : 0);
            d = mxns - 1;
            w = (neg ? 1 : 0) + (d > 0 ? 1 : 0) + d + 4 + (mxe >= 100 || mne <= -99 ? 2 : 1);
            sci = fixed > w;
            if (!sci) { d = rgt; w = fixed; }
        }
        if (nan) w = Math.max(w, 3);
        if (negInf) w = Math.max(w, 4);
        int label = String.valueOf(v.length).length() + 2;
        StringBuilder out = new StringBuilder(String.format("%" + label + "s", "[1]"));
        int width = label;
        for (int i = 0; i < v.length; i++) {
            double x = v[i];
            if (i > 0 && width + w + 1 > 80) {
                out.append('\n').append(String.format("%" + label + "s", "[" + (i + 1) + "]"));
                width = label;
            }
            String t;
            if (Double.isNaN(x) || Double.isInfinite(x)) {
                t = digitsText(x);
            } else if (x == 0 && !sci) {
                t = d > 0 ? "0." + "0".repeat(d) : "0";
            } else if (!sci) {
                t = new java.math.BigDecimal(x).setScale(d, java.math.RoundingMode.HALF_EVEN).toPlainString();
            } else if (x == 0) {
                t = "0" + (d > 0 ? "." + "0".repeat(d) : "") + "e+00";
            } else {
                java.math.BigDecimal r = new java.math.BigDecimal(x).abs().round(new java.math.MathContext(d + 1, java.math.RoundingMode.HALF_EVEN));
                StringBuilder digits = new StringBuilder(r.unscaledValue().toString());
                int e = digits.length() - r.scale() - 1;
                while (digits.length() < d + 1) digits.append('0');
                t = (x < 0 ? "-" : "") + digits.charAt(0) + (d > 0 ? "." + digits.substring(1, d + 1) : "") + "e"
                    + (e < 0 ? "-" : "+") + (Math.abs(e) < 10 ? "0" : "") + Math.abs(e);
            }
            out.append(' ').append(String.format("%" + w + "s", t));
            width += w + 1;
        }
        return out.toString();
    }

    // A value as print and cat write it: with R's digits on (an R program), a
    // number (alone or in a vector) as R writes it, a truth value as TRUE or
    // FALSE.
    static String printed(Object v) {
        if (printDigits != 7) return text(v);
        if (v instanceof Boolean) return (Boolean) v ? "TRUE" : "FALSE";
        if (v instanceof RValue || v instanceof Number) return digitsText(num(v));
        if (v instanceof Object[]) {
            StringBuilder out = new StringBuilder("[");
            Object[] items = (Object[]) v;
            for (int i = 0; i < items.length; i++) {
                if (i > 0) out.append(", ");
                Object item = items[i];
                out.append(item instanceof RValue || item instanceof Number || item instanceof Boolean ? printed(item)
                                                                                       : text(item));
            }
            return out.append("]").toString();
        }
        return text(v);
    }

    static Object[] combine(Object[] a) {
        List<Object> items = new ArrayList<>();
        boolean text = false, numbers = false;
        for (Object v : a) {
            if (v == null) continue;
            for (Object item : rIter(v)) {
                if (item instanceof String) text = true;
                if (item instanceof RValue || item instanceof Number || item instanceof RExact) numbers = true;
                items.add(item);
            }
        }
        for (int i = 0; i < items.size(); i++) {
            Object item = items.get(i);
            if (text && item instanceof Boolean) items.set(i, (Boolean) item ? "TRUE" : "FALSE");
            else if (text && (item instanceof RValue || item instanceof Number)) items.set(i, numberText(num(item)));
            else if (text && item instanceof RExact) items.set(i, text(item));
            else if (numbers && item instanceof Boolean) items.set(i, new RValue((Boolean) item ? 1 : 0));
        }
        return items.toArray();
    }

    private static Object[] range(double x, double y) {
        if (Double.isNaN(x) || Double.isNaN(y) || Double.isInfinite(x) || Double.isInfinite(y)) return new Object[0];
        int count = (int) Math.min(Math.floor(Math.abs(y - x)) + 1, Integer.MAX_VALUE - 8);
        double step = x > y ? -1 : 1;
        Object[] out = new Object[count];
        for (int i = 0; i < count; i++) out[i] = new RValue(x + step * i);
        return out;
    }

    private static final Object UNKNOWN = new Object();

    private static Object binary(String op, Object a, Object b) {
        double x = num(a), y = num(b);
        switch (op) {
            case "+": return new RValue(x + y);
            case "-": return new RValue(x - y);
            case "*": return new RValue(x * y);
            case "/": return new RValue(x / y);
            case "^": case "**": return new RValue(Math.pow(x, y));
            // R's remainder takes the sign of the divisor (-7 %% 2 is 1).
            case "%%": return new RValue(y == 0 || Double.isInfinite(x) || Double.isNaN(x) || Double.isNaN(y) ? Double.NaN : x - Math.floor(x / y) * y);
            case "%/%": return new RValue(Math.floor(x / y));
            case ":": return range(x, y);
            case "==": case "!=": {
                boolean equal = (a instanceof String && b instanceof String) || (a instanceof Boolean && b instanceof Boolean) ? a.equals(b) : x == y;
                return op.equals("==") == equal;
            }
            case "<": return x < y;
            case "<=": return x <= y;
            case ">": return x > y;
            case ">=": return x >= y;
            case "&": case "&&": return rTruth(a) && rTruth(b);
            case "|": case "||": return rTruth(a) || rTruth(b);
            default: return UNKNOWN;
        }
    }

    private static Object reduce(String n, Object v) {
        List<Double> xs = new ArrayList<>();
        for (Object item : rIter(v)) xs.add(num(item));
        double acc;
        switch (n) {
            case "sum": case "mean":
                acc = 0;
                for (double x : xs) acc += x;
                return new RValue(n.equals("mean") ? (xs.isEmpty() ? Double.NaN : acc / xs.size()) : acc);
            case "prod":
                acc = 1;
                for (double x : xs) acc *= x;
                return new RValue(acc);
            default:
                if (xs.isEmpty()) return new RValue(Double.NaN);
                acc = xs.get(0);
                for (double x : xs) acc = n.equals("min") ? Math.min(acc, x) : Math.max(acc, x);
                return new RValue(acc);
        }
    }

    static double roundDigits(double x, double digits) {
        double d = Math.floor(digits + 0.5);
        if (Double.isNaN(x) || Double.isInfinite(x) || Double.isNaN(d) || d > 15) return x;
        if (d == 0) return Math.rint(x);
        if (d < -308) return x * 0;
        double y, lo, hi;
        if (d > 0) {
            double p = Math.pow(10, d);
            y = x * p;
            if (Double.isInfinite(y)) return x;
            lo = Math.floor(y) / p;
            hi = Math.ceil(y) / p;
        } else {
            double p = Math.pow(10, -d);
            y = x / p;
            lo = Math.floor(y) * p;
            hi = Math.ceil(y) * p;
        }
        if (x - lo < hi - x) return lo;
        if (hi - x < x - lo) return hi;
        return Math.floor(y) % 2 == 0 ? lo : hi;
    }

    static double signif(double x, double digits) {
        double d = Math.floor(digits + 0.5);
        if (Double.isNaN(d)) return x;
        if (d < 1) d = 1;
        if (Double.isNaN(x) || Double.isInfinite(x) || x == 0 || d > 15) return x;
        double s = x < 0 ? -1 : 1, ax = Math.abs(x);
        double e = d - 1 - Math.floor(Math.log10(ax));
        if (e > 308) return x;
        if (e > 0) {
            double p = Math.pow(10, e);
            return s * Math.rint(ax * p) / p;
        }
        double p = Math.pow(10, -e);
        return s * Math.rint(ax / p) * p;
    }

    static double log2(double x) {
        double r = Math.log(x) / Math.log(2);
        double whole = Math.rint(r);
        return Math.pow(2, whole) == x ? whole : r;
    }

    static double cospi(double x) {
        double r = Math.abs(x) % 2;
        if (Double.isNaN(r)) return r;
        if (r == 0.5 || r == 1.5) return 0;
        if (r == 1) return -1;
        if (r == 0) return 1;
        return Math.cos(Math.PI * r);
    }

    static double sinpi(double x) {
        double r = x % 2;
        if (Double.isNaN(r)) return r;
        if (r <= -1) r += 2;
        else if (r > 1) r -= 2;
        if (r == 0 || r == 1) return 0;
        if (r == 0.5) return 1;
        if (r == -0.5) return -1;
        return Math.sin(Math.PI * r);
    }

    static double tanpi(double x) {
        double r = x % 1;
        if (Double.isNaN(r)) return r;
        if (r <= -0.5) r += 1;
        else if (r > 0.5) r -= 1;
        if (r == 0) return 0;
        if (r == 0.5) return Double.NaN;
        if (r == 0.25) return 1;
        if (r == -0.25) return -1;
        return Math.tan(Math.PI * r);
    }

    // gamma and lgamma by Lanczos' approximation (g = 7, nine terms; a whole
    // number's gamma is its factorial), digamma and trigamma by their
    // asymptotic series once the recurrence has lifted x to 10 or more; a
    // negative x goes through the reflection formulas.
    static final double[] LANCZOS = {0.99999999999980993, 676.5203681218851, -1259.1392167224028,
        771.32342877765313, -176.61502916214059, 12.507343278686905, -0.13857109526572012,
        9.9843695780195716e-6, 1.5056327351493116e-7};

    static double lanczosSum(double x) {
        double a = LANCZOS[0];
        for (int i = 1; i < LANCZOS.length; i++) a += LANCZOS[i] / (x + i);
        return a;
    }

    static double gammaAbove(double x) {
        if (x > 171.7) return Double.POSITIVE_INFINITY;
        if (x == Math.floor(x)) {
            double f = 1;
            for (double k = 2; k < x; k++) f *= k;
            return f;
        }
        double t = x + 6.5;
        double s = Math.pow(t, (x - 0.5) / 2);
        return Math.sqrt(2 * Math.PI) * s * (s * Math.exp(-t)) * lanczosSum(x - 1);
    }

    static double gamma(double x) {
        if (Double.isNaN(x)) return x;
        if (x <= 0 && x == Math.floor(x)) return Double.NaN;
        if (x < 0.5) return Math.PI / (Math.sin(Math.PI * x) * gammaAbove(1 - x));
        return gammaAbove(x);
    }

    static double lgammaAbove(double x) {
        if (x == 1 || x == 2) return 0;
        double t = x + 6.5;
        return 0.5 * Math.log(2 * Math.PI) + (x - 0.5) * Math.log(t) - t + Math.log(lanczosSum(x - 1));
    }

    static double lgamma(double x) {
        if (Double.isNaN(x)) return x;
        if (x <= 0 && x == Math.floor(x)) return Double.POSITIVE_INFINITY;
        if (x < 0.5) return Math.log(Math.PI / Math.abs(Math.sin(Math.PI * x))) - lgammaAbove(1 - x);
        return lgammaAbove(x);
    }

    static double digamma(double x) {
        if (Double.isNaN(x)) return x;
        if (x <= 0 && x == Math.floor(x)) return Double.NaN;
        double r = 0;
        if (x < 0) {
            r = -Math.PI / Math.tan(Math.PI * x);
            x = 1 - x;
        }
        for (; x < 10; x++) r -= 1 / x;
        double f = 1 / (x * x);
        return r + Math.log(x) - 0.5 / x
            - f * (1.0 / 12 - f * (1.0 / 120 - f * (1.0 / 252 - f * (1.0 / 240 - f * (1.0 / 132 - f * (691.0 / 32760))))));
    }

    static double trigamma(double x) {
        if (Double.isNaN(x)) return x;
        if (x <= 0 && x == Math.floor(x)) return Double.POSITIVE_INFINITY;
        double r = 0, sign = 1, a = 0;
        if (x < 0) {
            double s = Math.sin(Math.PI * x);
            r = Math.PI * Math.PI / (s * s);
            sign = -1;
            x = 1 - x;
        }
        for (; x < 10; x++) a += 1 / (x * x);
        double f = 1 / (x * x);
        a += 1 / x + f / 2
            + f / x * (1.0 / 6 - f * (1.0 / 30 - f * (1.0 / 42 - f * (1.0 / 30 - f * (5.0 / 66 - f * (691.0 / 2730))))));
        return r + sign * a;
    }

    // The numeric functions of one argument; round, signif and log take an
    // optional second (digits, digits, base). Null for any other name.
    static Double math(String n, double x, boolean hasY, double y) {
        switch (n) {
            case "round": return roundDigits(x, hasY ? y : 0);
            case "signif": return signif(x, hasY ? y : 6);
            case "log":
                if (!hasY) return Math.log(x);
                if (y == 10) return Math.log10(x);
                if (y == 2) return log2(x);
                return Math.log(x) / Math.log(y);
            case "log10": return Math.log10(x);
            case "log2": return log2(x);
            case "abs": return Math.abs(x);
            case "floor": return Math.floor(x);
            case "ceiling": return Math.ceil(x);
            case "sqrt": return Math.sqrt(x);
            case "sign": return x > 0 ? 1.0 : x < 0 ? -1.0 : x;
            case "trunc": return x < 0 ? Math.ceil(x) : Math.floor(x);
            case "exp": return Math.exp(x);
            case "expm1": return Math.expm1(x);
            case "log1p": return Math.log1p(x);
            case "cos": return Math.cos(x);
            case "sin": return Math.sin(x);
            case "tan": return Math.tan(x);
            case "acos": return Math.acos(x);
            case "asin": return Math.asin(x);
            case "atan": return Math.atan(x);
            case "cosh": return Math.cosh(x);
            case "sinh": return Math.sinh(x);
            case "tanh": return Math.tanh(x);
            case "acosh": return Math.log(x + Math.sqrt(x * x - 1));
            case "asinh": {
                double a = Math.abs(x);
                double r = Math.log1p(a + a * a / (1 + Math.sqrt(1 + a * a)));
                return x < 0 ? -r : r;
            }
            case "atanh": return 0.5 * Math.log1p(2 * x / (1 - x));
            case "cospi": return cospi(x);
            case "sinpi": return sinpi(x);
            case "tanpi": return tanpi(x);
            case "gamma": return gamma(x);
            case "lgamma": return lgamma(x);
            case "digamma": return digamma(x);
            case "trigamma": return trigamma(x);
            default: return null;
        }
    }

    // Element by element over a vector.
    static Object mathApply(String n, Object x, boolean hasY, double y) {
        if (x instanceof Object[]) {
            Object[] items = (Object[]) x;
            Object[] out = new Object[items.length];
            for (int i = 0; i < items.length; i++) out[i] = mathApply(n, items[i], hasY, y);
            return out;
        }
        return new RValue(math(n, num(x), hasY, y));
    }

    // The number of characters R writes for a number: up to fifteen
    // significant digits, in fixed notation unless the scientific one is shorter.
    static double numberChars(double x) {
        if (Double.isNaN(x)) return 3;
        if (Double.isInfinite(x)) return x < 0 ? 4 : 3;
        if (x == 0) return 1;
        String text = String.format(Locale.ROOT, "%.14e", Math.abs(x));
        int e = text.indexOf('e');
        int exponent = Integer.parseInt(text.substring(e + 1).replace("+", ""));
        String mantissa = (text.substring(0, 1) + text.substring(2, e)).replaceAll("0+$", "");
        int digits = Math.max(1, mantissa.length());
        int negative = x < 0 ? 1 : 0;
        int whole = exponent >= 0 ? exponent + 1 : 1;
        int decimals = digits - exponent - 1;
        int fixed = negative + whole + (decimals > 0 ? decimals + 1 : 0);
        int sci = negative + digits + (digits > 1 ? 1 : 0) + (Math.abs(exponent) >= 100 ? 5 : 4);
        return Math.min(fixed, sci);
    }

    // nchar: the characters (Unicode code points) of each element's text.
    static Object nchar(Object x) {
        if (x instanceof Object[]) {
            Object[] items = (Object[]) x;
            Object[] out = new Object[items.length];
            for (int i = 0; i < items.length; i++) out[i] = nchar(items[i]);
            return out;
        }
        if (x instanceof String) return new RValue(((String) x).codePointCount(0, ((String) x).length()));
        if (x instanceof Boolean) return new RValue((Boolean) x ? 4 : 5);
        if (x instanceof RValue || x instanceof Number) return new RValue(numberChars(num(x)));
        if (x == null) return new Object[0];
        String text = String.valueOf(x);
        return new RValue(text.codePointCount(0, text.length()));
    }

    // One element as as.character writes it: a number with up to fifteen
    // significant digits, a truth value as TRUE or FALSE.
    static String charText(Object v) {
        if (v instanceof String) return (String) v;
        if (v instanceof Boolean) return (Boolean) v ? "TRUE" : "FALSE";
        if (v instanceof RValue || v instanceof Number) return digitsText(num(v), 15);
        if (v == null) return "NULL";
        return text(v);
    }

    // Whether s[from, to) is digits only (true when empty).
    private static boolean digits(String s, int from, int to) {
        for (int i = from; i < to; i++) {
            if (s.charAt(i) < '0' || s.charAt(i) > '9') return false;
        }
        return true;
    }

    // A text read as a number as as.numeric reads it: blanks around it, a
    // sign, a decimal number with an optional exponent, a hexadecimal whole
    // number after 0x, Inf, Infinity and NaN; anything else is NA (NaN here).
    static double parseNumber(String text) {
        String t = text.trim();
        boolean negative = t.startsWith("-");
        if (negative || t.startsWith("+")) t = t.substring(1);
        String lower = t.toLowerCase(Locale.ROOT);
        double x;
        if (lower.equals("inf") || lower.equals("infinity")) {
            x = Double.POSITIVE_INFINITY;
        } else if (lower.equals("nan")) {
            x = Double.NaN;
        } else if (lower.startsWith("0x") && lower.length() > 2) {
            for (int i = 2; i < lower.length(); i++) {
                if (Character.digit(lower.charAt(i), 16) < 0) return Double.NaN;
            }
            x = new java.math.BigInteger(lower.substring(2), 16).doubleValue();
        } else {
            int e = lower.indexOf('e');
            String mantissa = e < 0 ? lower : lower.substring(0, e);
            int dot = mantissa.indexOf('.');
            int end = mantissa.length();
            boolean number = dot < 0 ? end > 0 && digits(mantissa, 0, end)
                : end > 1 && digits(mantissa, 0, dot) && digits(mantissa, dot + 1, end);
            if (!number) return Double.NaN;
            if (e >= 0) {
                int from = e + 1 < lower.length() && (lower.charAt(e + 1) == '+' || lower.charAt(e + 1) == '-') ? e + 2 : e + 1;
                if (from >= lower.length() || !digits(lower, from, lower.length())) return Double.NaN;
            }
            x = Double.parseDouble(lower);
        }
        return negative ? -x : x;
    }

    // One element as as.numeric reads it.
    static double numberOf(Object v) {
        if (v instanceof String) return parseNumber((String) v);
        if (v instanceof Boolean) return (Boolean) v ? 1 : 0;
        return num(v);
    }

    // as.character, as.numeric, as.integer, toupper and tolower: element by
    // element over a vector; of null, an empty vector.
    static Object convert(String n, Object x) {
        if (x == null) return new Object[0];
        if (x instanceof Object[]) {
            Object[] items = (Object[]) x;
            Object[] out = new Object[items.length];
            for (int i = 0; i < items.length; i++) out[i] = items[i] instanceof Object[] ? convert(n, items[i]) : convertOne(n, items[i]);
            return out;
        }
        return convertOne(n, x);
    }

    private static Object convertOne(String n, Object v) {
        switch (n) {
            case "as.character": return charText(v);
            case "toupper": return charText(v).toUpperCase(Locale.ROOT);
            case "tolower": return charText(v).toLowerCase(Locale.ROOT);
            case "as.integer": {
                double x = numberOf(v);
                return new RValue(x < 0 ? Math.ceil(x) : Math.floor(x));
            }
            default: return new RValue(numberOf(v));
        }
    }

    // sort: numbers (truth values as 0 and 1) by value, texts by their
    // characters' codes; NaN is dropped, as R drops NA. A true second
    // argument (R's decreasing) sorts from the largest.
    static Object sort(Object x, boolean decreasing) {
        if (x == null) return new Object[0];
        List<Object> items = new ArrayList<>();
        boolean texts = false;
        for (Object item : rIter(x)) {
            if (item instanceof String) texts = true;
        }
        for (Object item : rIter(x)) {
            if (item == null || (!texts && Double.isNaN(numberOf(item)))) continue;
            items.add(item);
        }
        final boolean byText = texts;
        Comparator<Object> order = (p, q) -> byText ? charText(p).compareTo(charText(q)) : Double.compare(numberOf(p), numberOf(q));
        items.sort(decreasing ? order.reversed() : order);
        if (!(x instanceof Object[]) && items.size() == 1) return items.get(0);
        return items.toArray();
    }

    // rev: the elements last first; a single value is itself.
    static Object rev(Object x) {
        if (x == null) return new Object[0];
        if (!(x instanceof Object[])) return x;
        Object[] items = (Object[]) x;
        Object[] out = new Object[items.length];
        for (int i = 0; i < items.length; i++) out[i] = items[items.length - 1 - i];
        return out;
    }

    // paste and paste0: every element of every argument as as.character
    // writes it, joined by `sep`; a null or empty argument is one empty text,
    // as R takes a zero-length argument.
    static String paste(Object[] a, String sep) {
        List<String> parts = new ArrayList<>();
        for (Object v : a) {
            if (v == null || (v instanceof Object[] && ((Object[]) v).length == 0)) {
                parts.add("");
                continue;
            }
            for (Object item : rIter(v)) parts.add(charText(item));
        }
        return String.join(sep, parts);
    }

    static boolean decreasing(Object[] a) {
        if (a.length < 2) return false;
        Object v = a[1];
        if (v instanceof Boolean) return (Boolean) v;
        double x = num(v);
        return !Double.isNaN(x) && x != 0;
    }

    static Object unsupported(String n) { throw new IllegalArgumentException("unsupported runtime operation: " + n); }

    static String storeKind(Object v) {
        if (v instanceof Boolean) return "truth";
        if (v instanceof RValue || v instanceof Number || v instanceof RExact) return "number";
        return v instanceof String ? "text" : null;
    }

    static Object storeSingle(Object v) {
        return v instanceof Object[] && ((Object[]) v).length == 1 ? ((Object[]) v)[0] : v;
    }

    // R's x[i] <- v: a new vector, x's elements with the one at i replaced
    // (or added after the last); the other names bound to x keep theirs. A
    // position past that, below 1 or not one number, a value of another kind
    // than the elements (R would convert them all) or of several elements
    // fails.
    static Object elementStore(Object[] a) {
        List<Object> out = new ArrayList<>();
        if (a[0] != null) for (Object item : rIter(a[0])) out.add(item);
        Object at = storeSingle(a[1]);
        Object value = storeSingle(a[2]);
        String kind = storeKind(value);
        double p = "number".equals(storeKind(at)) ? num(at) : Double.NaN;
        if (kind == null || !(p >= 1 && p < out.size() + 2)) return unsupported("[<-");
        for (Object item : out) {
            if (!kind.equals(storeKind(item))) return unsupported("[<-");
        }
        int position = (int) p;
        if (position > out.size()) out.add(value);
        else out.set(position - 1, value);
        return out.toArray();
    }

    static Object rCall(String kernel, String n, Object[] a) {
        if (a == null) a = new Object[0];
        Object first = a.length > 0 ? a[0] : null;
        if (n.startsWith("__binary_") && a.length >= 2) {
            Object out = binary(n.substring(9), a[0], a[1]);
            if (out != UNKNOWN) return out;
        }
        switch (n) {
            case "c": return combine(a);
            case "list": return a.clone();
            case "print": {
                if (printDigits == 7 && a.length == 1 && first instanceof Object[] && ((Object[]) first).length > 0) {
                    Object[] items = (Object[]) first;
                    double[] numbers = new double[items.length];
                    boolean all = true;
                    for (int i = 0; i < items.length && all; i++) {
                        all = items[i] instanceof RValue || items[i] instanceof Number;
                        if (all) numbers[i] = num(items[i]);
                    }
                    System.out.println(all ? vectorText(numbers) : text(paste(a, " ")));
                    return first;
                }
                StringBuilder line = new StringBuilder(printed(first));
                for (int i = 1; i < a.length; i++) line.append(' ').append(printed(a[i]));
                System.out.println(line);
                return first;
            }
            case "cat": {
                StringBuilder line = new StringBuilder();
                for (int i = 0; i < a.length; i++) line.append(i > 0 ? " " : "").append(printed(a[i]));
                System.out.print(line);
                return null;
            }
            case "length":
                if (a.length == 0) return new RValue(0);
                return new RValue(first instanceof Object[] ? ((Object[]) first).length : 1);
            case "[": case "[[":
                if (a.length >= 2) {
                    double at = num(a[1]);
                    if (first instanceof Object[] && at >= 1 && at <= ((Object[]) first).length) {
                        return ((Object[]) first)[(int) at - 1];
                    }
                    return null;
                }
                break;
            case "sum": case "prod": case "mean": case "min": case "max":
                // sum, prod, min and max take every value of every argument;
                // mean reads its first argument only.
                return reduce(n, a.length > 1 && !n.equals("mean") ? combine(a) : first);
            case "any": case "all": {
                // any and all read every value of every argument: any is
                // TRUE when one is true, all when none is false (of no value
                // FALSE and TRUE).
                final boolean every = n.equals("all");
                for (Object item : combine(a)) {
                    final boolean truth = item instanceof Boolean ? (Boolean) item
                                          : item instanceof String ? !((String) item).isEmpty()
                                                                   : item != null && num(item) != 0;
                    if (truth != every) return !every;
                }
                return every;
            }
            case "nchar":
                if (a.length > 0) return nchar(first);
                break;
            case "identity": case "invisible": case "force":
                if (a.length > 0) return first;
                break;
            case "as.character": case "as.numeric": case "as.double": case "as.integer": case "toupper": case "tolower":
                if (a.length > 0) return convert(n, first);
                break;
            case "sort":
                if (a.length > 0) return sort(first, decreasing(a));
                break;
            case "rev":
                if (a.length > 0) return rev(first);
                break;
            case "paste": case "paste0":
                return paste(a, n.equals("paste") ? " " : "");
            case "[<-":
                if (a.length == 3) return elementStore(a);
                break;
            default:
                if (a.length > 0 && math(n, 0, false, 0) != null) {
                    return mathApply(n, first, a.length > 1, a.length > 1 ? num(a[1]) : 0);
                }
                break;
        }
        switch (kernel) {
            case "predicate": case "numeric-predicate": case "missingness": return false;
            case "random": return new RValue(0.5);
            case "replacement": return a.length > 0 ? a[a.length - 1] : null;
            default: return unsupported(n);
        }
    }
}

final class RExact {
    final java.math.BigInteger raw;
    final int bits;
    final boolean signed;

    RExact(java.math.BigInteger raw, int bits, boolean signed) {
        this.raw = raw;
        this.bits = bits;
        this.signed = signed;
    }

    private static java.math.BigInteger modulus(int bits) { return java.math.BigInteger.ONE.shiftLeft(bits); }

    private static RExact make(java.math.BigInteger value, int bits, boolean signed) {
        return new RExact(value.mod(modulus(bits)), bits, signed);
    }

    java.math.BigInteger value() {
        if (signed && raw.testBit(bits - 1)) return raw.subtract(modulus(bits));
        return raw;
    }

    @Override
    public String toString() { return value().toString(); }

    private static final Map<String, Integer> ARITY = new HashMap<>();
    static {
        for (String n : new String[]{"value", "convert", "format", "negate", "complement"}) ARITY.put("integer." + n, 1);
        for (String n : new String[]{"shift_left", "shift_right", "divide", "remainder", "add", "subtract", "multiply",
                "and", "or", "xor", "and_not", "equal", "not_equal", "less", "less_equal", "greater", "greater_equal"}) {
            ARITY.put("integer." + n, 2);
        }
    }

    // A finite whole number as an exact integer of the type; null otherwise.
    // A whole number, or with `truncate` any finite one cut toward zero.
    private static RExact whole(double x, int bits, boolean signed, boolean truncate) {
        if (Double.isNaN(x) || Double.isInfinite(x) || (x != Math.floor(x) && !truncate)) return null;
        return make(new java.math.BigDecimal(x).toBigInteger(), bits, signed);
    }

    static Object apply(String name, int bits, boolean signed, String text, Object[] args) {
        if (bits < 1 || bits > 64) throw new IllegalArgumentException("integer type mismatch");
        if (name.equals("integer.literal")) {
            if (text == null || !text.matches("-?[0-9]+")) throw new IllegalArgumentException("expected exact integer");
            return make(new java.math.BigInteger(text), bits, signed);
        }
        Integer arity = ARITY.get(name);
        if (arity == null) throw new IllegalArgumentException("unknown exact integer operation: " + name);
        // A shift count may be of any integer type: its bits are read without sign.
        boolean shift = name.equals("integer.shift_left") || name.equals("integer.shift_right");
        List<RExact> operands = new ArrayList<>();
        // integer.value takes in a whole runtime number; integer.convert any
        // number, truncated toward zero.
        boolean intake = name.equals("integer.value") || name.equals("integer.convert");
        for (Object arg : args == null ? new Object[0] : args) {
            if (intake && (arg instanceof Zdr.RValue || arg instanceof Double)) {
                arg = whole(Zdr.num(arg), bits, signed, name.equals("integer.convert"));
            }
            if (!(arg instanceof RExact)) throw new IllegalArgumentException("expected exact integer");
            RExact x = (RExact) arg;
            if (!(shift && operands.size() == 1) && !name.equals("integer.convert") && (x.bits != bits || x.signed != signed)) {
                throw new IllegalArgumentException("integer type mismatch");
            }
            operands.add(x);
        }
        if (operands.size() < arity) throw new IllegalArgumentException("expected exact integer");
        RExact a = operands.get(0);
        switch (name) {
            case "integer.value": return a;
            case "integer.convert": return make(a.value(), bits, signed);
            case "integer.format": return a.value().toString();
            case "integer.negate": return make(a.value().negate(), bits, signed);
            case "integer.complement": return make(a.value().not(), bits, signed);
            default: break;
        }
        RExact b = operands.get(1);
        java.math.BigInteger x = a.value(), y = b.value();
        switch (name) {
            case "integer.shift_left":
            case "integer.shift_right": {
                boolean right = name.equals("integer.shift_right");
                if (b.raw.compareTo(java.math.BigInteger.valueOf(bits)) >= 0) {
                    return make(right && x.signum() < 0 ? java.math.BigInteger.ONE.negate() : java.math.BigInteger.ZERO, bits, signed);
                }
                int count = b.raw.intValue();
                return make(right ? x.shiftRight(count) : x.shiftLeft(count), bits, signed);
            }
            case "integer.divide":
            case "integer.remainder":
                if (y.signum() == 0) throw new ArithmeticException(name + " by zero");
                return make(name.equals("integer.divide") ? x.divide(y) : x.remainder(y), bits, signed);
            case "integer.add": return make(x.add(y), bits, signed);
            case "integer.subtract": return make(x.subtract(y), bits, signed);
            case "integer.multiply": return make(x.multiply(y), bits, signed);
            case "integer.and": return make(x.and(y), bits, signed);
            case "integer.or": return make(x.or(y), bits, signed);
            case "integer.xor": return make(x.xor(y), bits, signed);
            case "integer.and_not": return make(x.andNot(y), bits, signed);
            case "integer.equal": return x.equals(y);
            case "integer.not_equal": return !x.equals(y);
            case "integer.less": return x.compareTo(y) < 0;
            case "integer.less_equal": return x.compareTo(y) <= 0;
            case "integer.greater": return x.compareTo(y) > 0;
            default: return x.compareTo(y) >= 0;
        }
    }
}
