public class Main {
    public static void main(String[] args) {
        double x = 0.0;
        System.out.println(-0 + 0.0);
        System.out.println(-x + 0.0);
        System.out.println(-x);
        System.out.println(-0.0 + 0.0);
    }
}
