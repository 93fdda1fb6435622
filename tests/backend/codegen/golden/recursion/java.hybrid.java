import java.util.Arrays;


public class Main { public static void main(String[] args) {
    java.util.function.Function<Double, Double> fact = new java.util.function.Function<Double, Double>() {
        final java.util.function.Function<Double, Double> fact = this;
        public Double apply(Double n) {
            if ((n <= 1.0)) {
                return 1.0;
            }
            return (n * fact.apply((n - 1.0)));
        }
    };
    System.out.println(fact.apply(5.0));
    System.out.println(fact.apply(10.0));
} }
