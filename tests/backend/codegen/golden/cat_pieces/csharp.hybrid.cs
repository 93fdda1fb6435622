using System;
using System.Linq;


class Program { static void Main() {
    var x = 4.0;
    Console.Write("x=");
    Console.Write(x);
    Console.Write("\n");
    Console.Write(string.Join(" ", new object[]{"sum", (x + 2.5), "\n"}));
} }
