<<prelude>>
final class UastJoinedDigits {
    static Object of(Object v) {
        double x;
        if (v instanceof Zdr.RValue && ((Zdr.RValue) v).n != null) x = ((Zdr.RValue) v).n;
        else if (v instanceof Double) x = (Double) v;
        else return v;
        if (!(Math.abs(x) < 9.2e18)) return v;
        return Long.toString((long) x);
    }
}

final class GoFloat {
    static String text(double v) {
        if (Double.isNaN(v)) return "NaN";
        if (Double.isInfinite(v)) return v > 0 ? "+Inf" : "-Inf";
        if (v == 0) return 1 / v < 0 ? "-0" : "0";
        final double a = Math.abs(v);
        final java.math.BigDecimal exact = new java.math.BigDecimal(a);
        for (int p = 1; p <= 17; ++p) {
            java.math.BigDecimal near = exact.round(new java.math.MathContext(p, java.math.RoundingMode.HALF_EVEN));
            java.math.BigDecimal step = java.math.BigDecimal.ONE.scaleByPowerOfTen(-near.scale());
            for (java.math.BigDecimal c : new java.math.BigDecimal[] {near, near.subtract(step), near.add(step)}) {
                if (c.signum() > 0 && c.doubleValue() == a) {
                    java.math.BigDecimal t = c.stripTrailingZeros();
                    return layout(v < 0 ? "-" : "", t.unscaledValue().toString(), t.precision() - t.scale() - 1);
                }
            }
        }
        return Double.toString(v);
    }
    static String layout(String sign, String digits, int exp) {
        int n = digits.length();
        if (exp < -4 || exp >= 6) {
            String head = n > 1 ? digits.charAt(0) + "." + digits.substring(1) : digits;
            return sign + head + "e" + (exp < 0 ? "-" : "+") + String.format("%02d", Math.abs(exp));
        }
        if (exp < 0) return sign + "0." + "0".repeat(-exp - 1) + digits;
        if (n <= exp + 1) return sign + digits + "0".repeat(exp + 1 - n);
        return sign + digits.substring(0, exp + 1) + "." + digits.substring(exp + 1);
    }
}

final class UastPyFloat {
    static String text(double v) {
        if (Double.isNaN(v)) return "nan";
        if (Double.isInfinite(v)) return v > 0 ? "inf" : "-inf";
        String t = GoFloat.text(v);
        int at = t.indexOf('e');
        if (at >= 0) {
            int e = Integer.parseInt(t.substring(at + 1));
            if (e < 6 || e >= 16) return t;
            t = new java.math.BigDecimal(t).toPlainString();
        }
        return t.indexOf('.') < 0 ? t + ".0" : t;
    }
}

final class UastJoinedFloat {
    static Object of(Object v) {
        double x;
        if (v instanceof Zdr.RValue && ((Zdr.RValue) v).n != null) x = ((Zdr.RValue) v).n;
        else if (v instanceof Double) x = (Double) v;
        else return v;
        return UastPyFloat.text(x);
    }
}

public class Main { public static void main(String[] args) {
    Object x = new Zdr.RValue((double)2);
    Object y = Zdr.rCall("arithmetic", "__binary_+", new Object[]{Zdr.rCall("arithmetic", "__binary_*", new Object[]{x, new Zdr.RValue((double)3)}), new Zdr.RValue((double)0)});
    Zdr.rCall("runtime", "print", new Object[]{UastJoinedDigits.of(y)});
    Object d = new Zdr.RValue((double)3.0);
    Zdr.rCall("runtime", "print", new Object[]{UastJoinedFloat.of(d)});
    Zdr.rCall("runtime", "print", new Object[]{UastJoinedFloat.of(Zdr.rCall("arithmetic", "__binary_/", new Object[]{x, new Zdr.RValue((double)2)}))});
    Zdr.rCall("runtime", "print", new Object[]{UastJoinedFloat.of(Zdr.rCall("arithmetic", "__binary_/", new Object[]{x, new Zdr.RValue((double)3)}))});
    Zdr.rCall("runtime", "print", new Object[]{UastJoinedFloat.of(Zdr.rCall("arithmetic", "__binary_*", new Object[]{d, new Zdr.RValue((double)1e16)}))});
    Zdr.rCall("runtime", "print", new Object[]{UastJoinedFloat.of(Zdr.rCall("arithmetic", "__binary_/", new Object[]{new Zdr.RValue((double)1e-7), new Zdr.RValue((double)2)}))});
    Zdr.rCall("runtime", "print", new Object[]{UastJoinedFloat.of(Zdr.rCall("arithmetic", "__binary_*", new Object[]{Zdr.rCall("arithmetic", "__binary_*", new Object[]{new Zdr.RValue((double)-1), d}), new Zdr.RValue((double)0.0)}))});
    Object big = Zdr.rCall("arithmetic", "__binary_*", new Object[]{new Zdr.RValue((double)1e308), new Zdr.RValue((double)10)});
    Zdr.rCall("runtime", "print", new Object[]{UastJoinedFloat.of(big)});
    Zdr.rCall("runtime", "print", new Object[]{UastJoinedFloat.of(Zdr.rCall("arithmetic", "__binary_-", new Object[]{big, big}))});
    Zdr.rCall("runtime", "print", new Object[]{UastJoinedFloat.of(Zdr.rCall("arithmetic", "__binary_/", new Object[]{d, new Zdr.RValue((double)8)}))});
    Zdr.rCall("runtime", "print", new Object[]{UastJoinedDigits.of(Zdr.rCall("arithmetic", "__binary_+", new Object[]{Zdr.rCall("arithmetic", "__binary_*", new Object[]{y, new Zdr.RValue((double)1000000)}), new Zdr.RValue((double)0)}))});
} }
