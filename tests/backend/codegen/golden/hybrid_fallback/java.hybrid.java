<<prelude>>
final class UastHelpers { static double uast_sum_f64(double[] v) { double s=0; for(double x:v) s+=x; return s; } }

public class Main { public static void main(String[] args) {
    Object x = new Zdr.RValue((double)4);
    Object y = Zdr.rCall("arithmetic", "__binary_*", new Object[]{x, new Zdr.RValue((double)2)});
    Zdr.rCall("runtime", "print", new Object[]{y});
    Object m = Zdr.rCall("reduction", "max", new Object[]{Zdr.rCall("runtime", "c", new Object[]{x, new Zdr.RValue((double)7)})});
    Zdr.rCall("runtime", "print", new Object[]{m});
    var v = new double[]{1.0, 2.0, 3.0};
    System.out.println(UastHelpers.uast_sum_f64(v));
    Zdr.rCall("runtime", "print", new Object[]{Zdr.rCall("arithmetic", "__binary_+", new Object[]{x, y})});
} }
