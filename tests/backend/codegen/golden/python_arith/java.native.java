import java.util.Arrays;


public class Main { public static void main(String[] args) {
    var x = 2.0;
    var y = (x * 3.0);
    System.out.println(((Number)(y)).longValue());
} }
