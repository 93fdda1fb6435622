public class Main {
    static final int N = 10;
    static double rate = 0.5;
    private static final String TAG = "run";

    static int scaled(int a) {
        return a * N;
    }

    static double part(double x) {
        return x * rate;
    }

    public static void main(String[] args) {
        System.out.println(scaled(3));
        System.out.println(part(4));
        System.out.println(N / 4);
        System.out.println(TAG + " " + N + " " + rate);
    }
}
