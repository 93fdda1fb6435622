<<prelude>>
final class UastHelpers { static double uast_sum_f64(double[] v) { double s=0; for(double x:v) s+=x; return s; } }

public class Main { public static void main(String[] args) {
    var x = 4.0;
    var y = (x * 2.0);
    System.out.println(y);
    Object m = Zdr.rCall("reduction", "max", new Object[]{new Zdr.RValue((double)3), new Zdr.RValue((double)7)});
    System.out.println(m);
    var v = new double[]{1.0, 2.0, 3.0};
    System.out.println(UastHelpers.uast_sum_f64(v));
    System.out.println((x + y));
} }
