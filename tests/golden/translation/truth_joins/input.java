import java.util.Arrays;

public class Main {
    static boolean isEven(int n) {
        return n % 2 == 0;
    }

    public static void main(String[] args) {
        boolean ok = 3 > 2;
        boolean no = !ok;
        int n = 7;
        System.out.println("ok=" + ok);
        System.out.println("no=" + no + " small=" + (n < 10));
        System.out.println("big=" + (n > 5) + ", equal=" + (n == 7));
        String line = "flag " + ok + " / " + no;
        System.out.println(line);
        System.out.println(ok);
        System.out.println("flag " + !ok);
        System.out.println("not " + !no + " " + n);
        System.out.println("even " + isEven(4) + ", " + isEven(n));
        boolean[] seen = {true, false, true};
        System.out.println(Arrays.toString(seen) + " " + seen[1]);
        for (boolean s : seen) {
            System.out.println("seen " + s);
        }
    }
}
