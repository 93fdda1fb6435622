using System;
using System.Linq;


class Program { static void Main() {
    var x = 3.0;
    if ((x > 5.0)) {
        Console.WriteLine("big");
    }
    else {
        if ((x > 2.0)) {
            Console.WriteLine("medium");
        }
        else {
            Console.WriteLine("small");
        }
    }
} }
