import java.util.Arrays;


public class Main { public static void main(String[] args) {
    java.util.function.Function<Double, Double> total = (n) -> {
        var s = 0.0;
        var i = 0.0;
        while ((i < n)) {
            i = (i + 1.0);
            s = (s + i);
        }
        return s;
    };
    System.out.println(total.apply(4.0));
} }
