public class Main {
    public static void main(String[] args) {
        int n = 7;
        String s = "n=" + n + " half=" + n / 2.0;
        System.out.println(s);
        System.out.println(s + "!" + s);
        System.out.println("big=" + n * 1000000 + " d=" + (n - 4.0) + " e=" + n * 1.0E7);
    }
}
