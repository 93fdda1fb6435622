public class Main {
    public static void main(String[] args) {
        int total = 12;
        String label = "total=" + total;
        System.out.println(label);
        int shown = total > 10 ? total : -total;
        System.out.println(shown);
        System.out.println(total > 20 ? "big" : "small");
    }
}
