using System;

class Program {
    static void Main() {
        int a;
        long total;
        double ratio;
        int sign;
        a = 7;
        total = a * 3;
        ratio = total / 2;
        if (total > 20) {
            sign = 1;
        } else {
            sign = -1;
        }
        Console.WriteLine(a / 2);
        Console.WriteLine(total);
        Console.WriteLine(ratio);
        Console.WriteLine(sign);
    }
}
