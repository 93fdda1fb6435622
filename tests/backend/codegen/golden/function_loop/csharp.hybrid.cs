using System;
using System.Linq;


class Program { static void Main() {
    System.Func<dynamic, dynamic> total = (n) => {
        var s = 0.0;
        var i = 0.0;
        while ((i < n)) {
            i = (i + 1.0);
            s = (s + i);
        }
        return s;
        return null;
    };
    Console.WriteLine(total(4.0));
} }
