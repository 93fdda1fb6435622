import java.util.Arrays;

public class Main {
    public static void main(String[] args) {
        int[] counts = {3, 20, 1000000};
        double[] ratios = {0.5, 2.0, 1e7, 0.001, 1.0 / 3};
        String[] names = {"a", "b c", "it's"};
        System.out.println(Arrays.toString(counts));
        System.out.println(Arrays.toString(ratios));
        System.out.println("names=" + Arrays.toString(names));
        String shown = Arrays.toString(counts);
        System.out.println(shown + " " + counts.length);
        double whole = 1000000.0;
        int[] none = {};
        boolean[] flags = {true, false};
        System.out.println(Arrays.toString(none) + " " + Arrays.toString(flags) + " flags");
        System.out.println(String.valueOf(whole) + " " + Double.toString(whole / 8) + " " + Integer.toString(counts[1] * 5) + " " + String.valueOf(counts[2]));
    }
}
