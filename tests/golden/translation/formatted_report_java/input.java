public class Main {
    public static void main(String[] args) {
        double total = 0.0;
        int count = 0;
        System.out.printf("%-8s|%6s|%10s%n", "item", "qty", "price");
        for (int i = 1; i <= 4; i++) {
            double price = i * 2.5 + 0.1;
            total = total + price * i;
            count = count + i;
            System.out.printf("%-8d|%6d|%10.2f%n", i, i * 3, price);
        }
        System.out.printf("total %.3f over %d items%n", total, count);
        System.out.printf("[%5d] [%-5d] [%05d] [%+d] %x %X %e%n", 42, 42, 42, 42, 255, 255, 12345.678);
    }
}
