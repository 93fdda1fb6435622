import java.util.Arrays;


public class Main { public static void main(String[] args) {
    var i = 0.0;
    while ((i < 3.0)) {
        i = (i + 1.0);
    }
    System.out.println(i);
} }
