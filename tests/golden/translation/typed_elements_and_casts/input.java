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
    }
}
