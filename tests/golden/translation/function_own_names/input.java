import java.util.*;

public class Main {
    static String label(String p0) {
        String v = p0 + "-";
        return v + "y";
    }

    static int count(int p0) {
        int v = p0 * 2;
        return v + 3;
    }

    static boolean isEven(int p0) {
        return p0 % 2 == 0;
    }

    static int total(List<Integer> xs) {
        int s = 0;
        for (int i = 0; i < xs.size(); i++) {
            s = s + xs.get(i);
        }
        return s;
    }

    public static void main(String[] args) {
        System.out.println(label("x"));
        System.out.println(count(2));
        System.out.println(label("ab"));
        System.out.println(count(-4));
        int p0 = 5;
        System.out.println(isEven(p0));
        System.out.println(label("a") + count(-4));
        List<Integer> ys = new ArrayList<>();
        ys.add(-5);
        ys.add(7);
        System.out.println(ys.get(0) / 3);
        for (int i = 0; i < ys.size(); i++) {
            System.out.println(ys.get(i) / 2 + " " + ys.get(i) % 3);
        }
        Integer w = -9;
        System.out.println(w / 4);
        boolean big = ys.get(1) > 2;
        System.out.println("big " + big + " small " + (ys.get(0) > 2));
        System.out.println(total(ys));
        List<Long> zs = new ArrayList<>();
        zs.add(5L);
        System.out.println(zs.get(0) + 1);
        System.out.println("n" + (p0 + ys.get(1) / 3));
        int many = 1000000;
        double whole = 3.0;
        double tenMillion = 1.0E7;
        System.out.println("n=" + many + " s=" + (ys.get(1) * many) + " t=" + total(ys) * many);
        System.out.println("d=" + whole + " e=" + tenMillion + " q=" + (tenMillion / 4) + " h=" + ys.get(1) / 2.0);
        String tag = "v" + many + ":" + String.valueOf(whole) + ":" + String.valueOf(many);
        System.out.println(tag);
        System.out.println("" + (p0 * 7 / 4));
        System.out.println(p0 * 7 / 4 + " " + p0 / 2 % 3);
        int total = total(ys);
        System.out.println(total);
        int count = count(total) + total(ys);
        System.out.println(count + " " + count(4));
        total = total + total(ys);
        System.out.println(total);
    }
}
