using System;
using System.Linq;


class Program { static void Main() {
    var x = 10.0;
    var y = 4.0;
    var z = ((x + y) / y);
    Console.WriteLine(z);
    var w = ((x * y) - 3.0);
    Console.WriteLine(w);
} }
