using System;
using System.Linq;


class Program { static void Main() {
    var s = 3.0;
    {
        var __zdo_switch_1 = s;
        if ((__zdo_switch_1 == 1.0)) {
            Console.WriteLine(1.0);
        }
        else if ((__zdo_switch_1 == 2.0) || (__zdo_switch_1 == 3.0)) {
            Console.WriteLine(2.0);
        }
        else {
            Console.WriteLine(0.0);
        }
    }
} }
