public class Main {
    public static void main(String[] args) {
        int[] xs = {12, 4, 23};
        int n = 0;
        int total = 0;
        for (int v : xs) {
            total = total + v;
            n = (total / 3 - v) / 7;
            System.out.println(v / 5);
            System.out.println(n % 6);
        }
        System.out.println(n);
        System.out.println(total);
    }
}
