using System;
using System.Linq;


class Program { static void Main() {
    var i = 0.0;
    while ((i < 3.0)) {
        i = (i + 1.0);
    }
    Console.WriteLine(i);
} }
