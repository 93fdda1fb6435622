public class Main {
    static String row(String name, int qty, double price) {
        return String.format("%-6s|%4d|%9.3f", name, qty, price);
    }

    public static void main(String[] args) {
        double total = 0.0;
        for (int i = 1; i <= 3; i++) {
            double price = i * 1.37 + 0.01;
            total = total + price * i;
            System.out.println(row("item" + i, i * 7, price));
        }
        String line = String.format("total=%.2f (%d%%)", total, 100);
        System.out.println(line);
        System.out.print(String.format("[%5s] [%-5s]%n", "ab", "cd"));
        double below = 0.5 - total;
        System.out.println("hex " + String.format("%x/%X/%09.3f", 255, 48879, below));
        System.out.println(String.format("%+d %e|%o", 42, 12345.678, 8));
    }
}
