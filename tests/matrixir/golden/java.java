public class Main {
    static int add(int a, int b) {
        return a + b;
    }

    public static void main(String[] args) {
        int x = 10;
        int y = x * 2 + 1;
        if (x > 5) {
            System.out.println("big");
        } else if (x > 2) {
            System.out.println("medium");
        } else {
            System.out.println("small");
        }
        int i = 0;
        while (i < 3) {
            i++;
        }
        for (int k = 0; k < 3; k++) {
            System.out.println(k);
        }
        int[] items = {1, 2, 3};
        for (int item : items) {
            System.out.println(item);
        }
        System.out.println(items[0]);
        System.out.println(add(x, y));
        int z = (x + y) % 4;
        System.out.println(z % 3 + x % 7);
        int p = 5, q = 2;
        p -= q;
        int big = p > q ? p : q;
        System.out.printf("%d %d%n", p, q);
        System.out.print(p);
        int r = (p - 9) / q;
        String msg = "p=" + p;
        System.out.println(msg + " r=" + r);
    }
}
