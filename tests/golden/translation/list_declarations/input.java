import java.util.*;

public class Main {
    public static void main(String[] args) {
        List<Integer> xs = new ArrayList<>();
        for (int i = 1; i <= 4; i++) {
            xs.add(i * 10);
        }
        System.out.println(xs.size());
        System.out.println(xs.get(2));
        List<Integer> ys = List.of(1, 2, 3);
        int total = 0;
        for (int y : ys) {
            total += y;
        }
        System.out.println(total);
        System.out.println(xs.get(0) + xs.get(3));
    }
}
