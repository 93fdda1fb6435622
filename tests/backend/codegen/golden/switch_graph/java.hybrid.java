import java.util.Arrays;


public class Main { public static void main(String[] args) {
    var s = 3.0;
    {
        var __zdo_switch_1 = s;
        if ((__zdo_switch_1 == 1.0)) {
            System.out.println(1.0);
        }
        else if ((__zdo_switch_1 == 2.0) || (__zdo_switch_1 == 3.0)) {
            System.out.println(2.0);
        }
        else {
            System.out.println(0.0);
        }
    }
} }
