import java.util.Arrays;


public class Main { public static void main(String[] args) {
    java.util.function.BiFunction<Double, Double, Double> add = (a, b) -> {
        return (a + b);
    };
    System.out.println((new Object(){ double eval(double __zdo_arg_1, double __zdo_arg_2){ return (__zdo_arg_1 + __zdo_arg_2); } }).eval(1.0, 2.0));
    System.out.println((new Object(){ double eval(double __zdo_arg_3, double __zdo_arg_4){ return (__zdo_arg_3 + __zdo_arg_4); } }).eval(3.0, 4.0));
} }
