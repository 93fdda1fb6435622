<<prelude>>
final class UastHelpers { static double uast_sum_f64(double[] v) { double s=0; for(double x:v) s+=x; return s; } }

final class UastRDigits {
    static String text(double x) {
        if (Double.isNaN(x)) return "NaN";
        if (Double.isInfinite(x)) return x > 0 ? "Inf" : "-Inf";
        if (x == 0) return "0";
        java.math.BigDecimal exact = new java.math.BigDecimal(x);
        java.math.BigDecimal r = exact.abs().round(new java.math.MathContext(7, java.math.RoundingMode.HALF_EVEN)).stripTrailingZeros();
        String digits = r.unscaledValue().toString();
        int nsig = digits.length();
        int e = nsig - r.scale() - 1;
        int rgt = Math.max(0, nsig - e - 1);
        int fixed = (e >= 0 ? e + 1 : 1) + (rgt > 0 ? rgt + 1 : 0);
        int width = (nsig > 1 ? nsig + 1 : 1) + (e >= 100 || e <= -100 ? 5 : 4);
        String sign = x < 0 ? "-" : "";
        if (fixed <= width) return sign + exact.abs().setScale(rgt, java.math.RoundingMode.HALF_EVEN).toPlainString();
        return sign + digits.charAt(0) + (nsig > 1 ? "." + digits.substring(1) : "") + "e" + (e < 0 ? "-" : "+")
            + (Math.abs(e) < 10 ? "0" : "") + Math.abs(e);
    }
}

public class Main { public static void main(String[] args) {
    Object x = new Zdr.RValue((double)4);
    Object y = Zdr.rCall("arithmetic", "__binary_*", new Object[]{x, new Zdr.RValue((double)2)});
    Zdr.rCall("runtime", "print", new Object[]{y});
    Object m = Zdr.rCall("reduction", "max", new Object[]{Zdr.rCall("runtime", "c", new Object[]{x, new Zdr.RValue((double)7)})});
    Zdr.rCall("runtime", "print", new Object[]{m});
    var v = new double[]{1.0, 2.0, 3.0};
    System.out.println(UastRDigits.text((double)(UastHelpers.uast_sum_f64(v))));
    Zdr.rCall("runtime", "print", new Object[]{Zdr.rCall("arithmetic", "__binary_+", new Object[]{x, y})});
} }
