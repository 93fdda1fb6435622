import java.util.Arrays;


public class Main { public static void main(String[] args) {
    java.util.function.BiFunction<Double, Double, Double> add = (a, b) -> {
        return (a + b);
    };
    System.out.println((new Object(){ double eval(){ double __zdo_arg_1 = 1.0; double __zdo_arg_2 = 2.0; return (__zdo_arg_1 + __zdo_arg_2); } }).eval());
    System.out.println((new Object(){ double eval(){ double __zdo_arg_3 = 3.0; double __zdo_arg_4 = 4.0; return (__zdo_arg_3 + __zdo_arg_4); } }).eval());
} }
