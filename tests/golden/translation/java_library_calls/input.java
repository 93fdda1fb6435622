public class Main {
    public static void main(String[] args) {
        int a = 7;
        int b = 3;
        System.out.println(Math.max(a, b));
        System.out.println(Math.min(a, b % 2));
        String s = String.valueOf(a);
        System.out.println(s);
        if (s.equals("7")) {
            System.out.println("seven");
        }
        if (!s.equals("8")) {
            System.out.println("not eight");
        }
        if (!s.equals("7")) {
            System.out.println("not seven");
        }
        int n = Integer.parseInt("42");
        System.out.println(n + 1);
        int c = -7;
        System.out.println(Math.max(c % 3, -5));
        int big = 123456789;
        System.out.println(String.valueOf(big * 8));
        System.out.println(Integer.toString(big) + "|" + Long.toString(12345678901L));
    }
}
