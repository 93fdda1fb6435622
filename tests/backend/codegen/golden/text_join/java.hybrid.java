import java.util.Arrays;

final class UastText {
    static String text(Object v) {
        if (v instanceof Double) {
            double d = (Double) v;
            if (Double.isNaN(d)) return "NaN";
            if (Double.isInfinite(d)) return d > 0 ? "Inf" : "-Inf";
            if (d == 0) return "0";
            return new java.math.BigDecimal(d).round(new java.math.MathContext(15)).stripTrailingZeros().toPlainString();
        }
        if (v instanceof Boolean) return ((Boolean) v) ? "TRUE" : "FALSE";
        return String.valueOf(v);
    }
    static String paste(String sep, Object... values) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < values.length; ++i) {
            if (i > 0) out.append(sep);
            out.append(text(values[i]));
        }
        return out.toString();
    }
}

public class Main { public static void main(String[] args) {
    var n = 7.0;
    var s = UastText.paste("", "n=", ((Number)(n)).longValue(), " half=", Double.toString(((Number)((n / 2.0))).doubleValue()));
    System.out.println(s);
    System.out.println(UastText.paste("", s, "!", s));
    System.out.println(UastText.paste("", "big=", ((Number)(((n * 1000000.0) + 0.0))).longValue(), " d=", Double.toString(((Number)((n - 4.0))).doubleValue()), " e=", Double.toString(((Number)((n * 1.0E7))).doubleValue())));
} }
