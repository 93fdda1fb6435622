using System;
using System.Linq;


class Program { static void Main() {
    System.Func<dynamic, dynamic> ping = null;
    System.Func<dynamic, dynamic> pong = null;
    ping = (n) => {
        if ((n <= 0.0)) {
            return 0.0;
        }
        return (1.0 + pong((n - 1.0)));
        return null;
    };
    pong = (n) => {
        if ((n <= 0.0)) {
            return 0.0;
        }
        return (2.0 + ping((n - 1.0)));
        return null;
    };
    Console.WriteLine(ping(5.0));
    Console.WriteLine(pong(4.0));
} }
