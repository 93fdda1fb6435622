public class Main {
    public static void main(String[] args) {
        float f = 0.1f;
        System.out.println(f * 3);
        float g = 1.1f;
        float h = g * g;
        System.out.println(h);
        System.out.println(f);
        float third = 1.0f / 3;
        System.out.println(third);
        float big = 16777216.0f;
        System.out.println(big + 1);
        double d = 0.1;
        System.out.println(d * 3);
    }
}
