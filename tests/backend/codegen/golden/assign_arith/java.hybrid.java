import java.util.Arrays;


public class Main { public static void main(String[] args) {
    var x = 10.0;
    var y = 4.0;
    var z = ((x + y) / y);
    System.out.println(z);
    var w = ((x * y) - 3.0);
    System.out.println(w);
} }
