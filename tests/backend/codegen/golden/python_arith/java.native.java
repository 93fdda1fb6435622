import java.util.Arrays;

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

public class Main { public static void main(String[] args) {
    var x = 2.0;
    var y = ((x * 3.0) + 0.0);
    System.out.println(((Number)(y)).longValue());
    var d = 3.0;
    System.out.println(UastPyFloat.text(d));
    System.out.println(UastPyFloat.text((x / 2.0)));
    System.out.println(UastPyFloat.text((x / 3.0)));
    System.out.println(UastPyFloat.text((d * 1e16)));
    System.out.println(UastPyFloat.text((1e-7 / 2.0)));
    System.out.println(UastPyFloat.text(((-d) * 0.0)));
    var big = (1e308 * 10.0);
    System.out.println(UastPyFloat.text(big));
    System.out.println(UastPyFloat.text((big - big)));
    System.out.println(UastPyFloat.text((d / 8.0)));
    System.out.println(((Number)(((y * 1000000.0) + 0.0))).longValue());
} }
