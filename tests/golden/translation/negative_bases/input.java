public class Main {
    public static void main(String[] args) {
        int a = -1;
        int b = 255;
        for (int i = 0; i < 2; i++) {
            System.out.println(String.format("%x %X %o|%8x|%-6x|%#x", a - i, -b, -8 + i, a, b, b));
        }
        System.out.println(String.format("%x %d", -2, a));
    }
}
