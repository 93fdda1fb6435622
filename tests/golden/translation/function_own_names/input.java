public class Main {
    static String label(String p0) {
        String v = p0 + "-";
        return v + "y";
    }

    static int count(int p0) {
        int v = p0 * 2;
        return v + 3;
    }

    public static void main(String[] args) {
        System.out.println(label("x"));
        System.out.println(count(2));
        System.out.println(label("ab"));
        System.out.println(count(-4));
    }
}
