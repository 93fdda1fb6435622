public class Main {
    public static void main(String[] args) {
        int[] xs = {7, 9, 11};
        int k = 4;
        System.out.println(xs[1] / 2);
        System.out.println(xs[2] / k);
        int tenths = (int) (((double) (xs[0])) / 2 * 10);
        System.out.println(tenths);
        System.out.println((int) (2.75 * xs[0]));
        System.out.println(((double) (xs[2])) / k);
        double half = xs[0] / 2;
        System.out.println(half);
        System.out.println((double) k);
        int neg = -5;
        double q = neg / 7;
        System.out.println(q + " " + (double) (neg / 7) + " " + (double) (neg * 0));
        double z = -0.0;
        System.out.println(z + " " + (-1.0 * 0.0) + " " + -q);
        System.out.println((int) -2.5 + (int) -0.5);
        long big = 12345678901L;
        System.out.println(big * 3);
    }
}
