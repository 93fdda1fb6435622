public class Main {
    public static void main(String[] args) {
        int[] xs = {3, 1, 4, 1, 5};
        int n = xs.length;
        System.out.println(n);
        System.out.println(xs.length + 1);
    }
}
