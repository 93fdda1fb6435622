using System;

class Program {
    static void Main() {
        double small = -0.001;
        for (int i = 0; i < 3; i++) {
            double x = small * i;
            Console.WriteLine(string.Format("{0:F2}|{1,6:F1}|{2:F0}", x, -0.04 + i * 0.01, -0.4 * i));
        }
        Console.WriteLine($"{small:F3} {-0.004:F2} {-0.006:F2}");
    }
}
