public class Main {
    public static void main(String[] args) {
        int total = 0;
        for (int i = 1; i <= 3; i++) {
            total = total + i * 4194025;
            System.out.println(i);
        }
        System.out.println(total);
        long twice = total * 2;
        System.out.println(twice);
        double d = 3;
        System.out.println(d);
        System.out.println(d / 4);
        System.out.println(d * 5000000);
        System.out.println(d / 4000);
    }
}
