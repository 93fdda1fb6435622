using System;

class Program {
    static string Row(string name, int qty, double price) {
        return string.Format("{0,-6}|{1,4:D}|{2,9:F3}", name, qty, price);
    }

    static void Main() {
        double total = 0.0;
        for (int i = 1; i <= 3; i++) {
            double price = i * 1.37 + 0.01;
            total = total + price * i;
            Console.WriteLine(Row("item" + i, i * 7, price));
        }
        string line = string.Format("total={0:F2} ({1}%)", total, 100);
        Console.WriteLine(line);
        Console.WriteLine("[{0,5}] [{1,-5}] {{ {2:F} }}", "ab", "cd", 1.5);
        double below = 0.5 - total;
        Console.WriteLine($"hex {255:x}/{48879:X}/{below,10:F3}|{total,-7:F1}|");
    }
}
