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

final class UastJoinedFloat {
    static Object of(Object v) {
        double x;
        if (v instanceof Zdr.RValue && ((Zdr.RValue) v).n != null) x = ((Zdr.RValue) v).n;
        else if (v instanceof Double) x = (Double) v;
        else return v;
        return Double.toString(x);
    }
}

public class Main { public static void main(String[] args) {
    Object n = new Zdr.RValue((double)7);
    Object s = Zdr.rCall("character", "paste0", new Object[]{"n=", UastJoinedDigits.of(n), " half=", UastJoinedFloat.of(Zdr.rCall("arithmetic", "__binary_/", new Object[]{n, new Zdr.RValue((double)2.0)}))});
    Zdr.rCall("runtime", "print", new Object[]{s});
    Zdr.rCall("runtime", "print", new Object[]{Zdr.rCall("character", "paste0", new Object[]{s, "!", s})});
    Zdr.rCall("runtime", "print", new Object[]{Zdr.rCall("character", "paste0", new Object[]{"big=", UastJoinedDigits.of(Zdr.rCall("arithmetic", "__binary_+", new Object[]{Zdr.rCall("arithmetic", "__binary_*", new Object[]{n, new Zdr.RValue((double)1000000)}), new Zdr.RValue((double)0)})), " d=", UastJoinedFloat.of(Zdr.rCall("arithmetic", "__binary_-", new Object[]{n, new Zdr.RValue((double)4.0)})), " e=", UastJoinedFloat.of(Zdr.rCall("arithmetic", "__binary_*", new Object[]{n, new Zdr.RValue((double)1.0E7)}))})});
} }
