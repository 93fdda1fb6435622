import java.util.Arrays;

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
    var v = new double[]{1.0, 2.0, 3.0};
    var s = 0.0;
    for (var x : v) {
        s = (s + x);
    }
    System.out.println(UastRDigits.text((double)(s)));
} }
