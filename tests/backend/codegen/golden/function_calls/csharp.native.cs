using System;
using System.Linq;


class Program { static void Main() {
    System.Func<dynamic, dynamic, dynamic> add = (a, b) => {
        return (a + b);
        return null;
    };
    Console.WriteLine(((Func<dynamic>)(() => { dynamic __zdo_arg_1 = 1.0; dynamic __zdo_arg_2 = 2.0; return (__zdo_arg_1 + __zdo_arg_2); }))());
    Console.WriteLine(((Func<dynamic>)(() => { dynamic __zdo_arg_3 = 3.0; dynamic __zdo_arg_4 = 4.0; return (__zdo_arg_3 + __zdo_arg_4); }))());
} }
