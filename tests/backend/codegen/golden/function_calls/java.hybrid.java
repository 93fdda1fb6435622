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
    java.util.function.BiFunction<Double, Double, Double> add = (a, b) -> {
        return (a + b);
    };
    System.out.println(UastRDigits.text((double)((new Object(){ double eval(double __zdo_arg_1, double __zdo_arg_2){ return (__zdo_arg_1 + __zdo_arg_2); } }).eval(1.0, 2.0))));
    System.out.println(UastRDigits.text((double)((new Object(){ double eval(double __zdo_arg_3, double __zdo_arg_4){ return (__zdo_arg_3 + __zdo_arg_4); } }).eval(3.0, 4.0))));
} }
