public class Main {
    public static void main(String[] args) {
        int a;
        long total;
        double ratio;
        int sign;
        a = 7;
        total = a * 3;
        ratio = total / 2;
        if (total > 20) {
            sign = 1;
        } else {
            sign = -1;
        }
        System.out.println(a / 2);
        System.out.println(total);
        System.out.println(ratio);
        System.out.println(sign);
    }
}
