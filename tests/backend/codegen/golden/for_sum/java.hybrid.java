import java.util.Arrays;


public class Main { public static void main(String[] args) {
    var v = new double[]{1.0, 2.0, 3.0};
    var s = 0.0;
    for (double x : v) {
        s = (s + x);
    }
    System.out.println(s);
} }
