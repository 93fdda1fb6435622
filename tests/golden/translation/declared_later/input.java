import java.util.function.*;

public class Main {
    public static void main(String[] args) {
        IntUnaryOperator less = v -> v - 1;
        System.out.println("cubes");
        System.out.format("%d%n", cube(3));
        System.out.println(less.applyAsInt(cube(4)));
    }

    static int cube(int x) {
        return x * x * x;
    }
}
