using System;
using System.Collections.Generic;

class Program {
    static void Main() {
        var xs = new List<int>();
        for (int i = 1; i <= 4; i++) {
            xs.Add(i * 10);
        }
        Console.WriteLine(xs.Count);
        Console.WriteLine(xs[2]);
        List<int> ys = new List<int> { 1, 2, 3 };
        int total = 0;
        foreach (int y in ys) {
            total += y;
        }
        Console.WriteLine(total);
        Console.WriteLine(xs[0] + xs[3]);
    }
}
