import java.util.Arrays;


public class Main { public static void main(String[] args) {
    var x = 3.0;
    if ((x > 5.0)) {
        System.out.println("big");
    }
    else {
        if ((x > 2.0)) {
            System.out.println("medium");
        }
        else {
            System.out.println("small");
        }
    }
} }
