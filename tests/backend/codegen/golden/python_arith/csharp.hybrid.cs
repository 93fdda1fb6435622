using System;
using System.Linq;


class Program { static void Main() {
    var x = 2.0;
    var y = (x * 3.0);
    Console.WriteLine((long)(y));
} }
