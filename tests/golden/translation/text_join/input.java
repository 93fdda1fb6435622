public class Main {
    public static void main(String[] args) {
        int n = 7;
        double rate = 2.5;
        String word = "abcdefghij";
        System.out.println("n=" + n + " rate=" + rate);
        System.out.println(1 + n + "x" + n + 1);
        String digits = ":";
        for (int i = 0; i < 400; i++) {
            digits = digits + i;
        }
        System.out.println(digits);
        String t1 = word + 1;
        String t2 = word + 2;
        String t3 = word + 3;
        String t4 = word + 4;
        String t5 = word + 5;
        String t6 = word + 6;
        String t7 = word + 7;
        String t8 = word + 8;
        String t9 = word + 9;
        String t10 = word + 10;
        String t11 = word + 11;
        String t12 = word + 12;
        String t13 = word + 13;
        String t14 = word + 14;
        String t15 = word + 15;
        String t16 = word + 16;
        String t17 = word + 17;
        String t18 = word + 18;
        System.out.println(t1 + "," + t17 + "," + t18);
        String all = t1 + t2 + t3 + t4 + t5 + t6 + t7 + t8 + t9 + t10 + t11 + t12 + t13 + t14 + t15 + t16 + t17 + t18;
        System.out.println(all + all + all + all + all + all);
        int big = 1000000;
        long wide = 123456789012L;
        double whole = 1000000.0;
        System.out.println("n=" + 1000000 + " big=" + big + " wide=" + wide + " next=" + (big + 1));
        System.out.println("whole=" + whole + " e=" + (whole * 10) + " q=" + (whole / 4) + " " + rate);
        String label = "v" + big + ":" + whole;
        System.out.println(label);
    }
}
