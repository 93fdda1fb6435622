using System;

class Program {
    static int Add(int a, int b) {
        return a + b;
    }

    static void Main(string[] args) {
        int x = 10;
        int y = x * 2 + 1;
        if (x > 5) {
            Console.WriteLine("big");
        } else if (x > 2) {
            Console.WriteLine("medium");
        } else {
            Console.WriteLine("small");
        }
        int i = 0;
        while (i < 3) {
            i--;
            i += 2;
        }
        for (int k = 0; k < 3; k++) {
            Console.WriteLine(k);
        }
        int[] items = {1, 2, 3};
        foreach (int item in items) {
            Console.WriteLine(item);
        }
        Console.WriteLine(items[0]);
        Console.WriteLine(Add(x, y));
        double p = 5, q = 2;
        p += q;
        double big = p > q ? p : q;
        Console.WriteLine("{0} {1}", p, q);
        int k = 7;
        int r = (k - 9) / 2;
        Console.WriteLine("r=" + r);
        Console.WriteLine($"k={k}");
        Console.Write(k);
    }
}
