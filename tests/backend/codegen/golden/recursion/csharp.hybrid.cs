using System;
using System.Linq;


class Program { static void Main() {
    System.Func<dynamic, dynamic> fact = null;
    fact = (n) => {
        if ((n <= 1.0)) {
            return 1.0;
        }
        return (n * fact((n - 1.0)));
        return null;
    };
    Console.WriteLine(fact(5.0));
    Console.WriteLine(fact(10.0));
} }
