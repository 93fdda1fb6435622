using System;
using System.Linq;


class Program { static void Main() {
    var n = 7.0;
    var s = UastPaste("", "n=", n, " half=", (n / 2.0));
    Console.WriteLine(s);
    Console.WriteLine(UastPaste("", s, "!", s));
}
static string UastText(object v) {
    if (v is double) return ((double)v).ToString("G15", System.Globalization.CultureInfo.InvariantCulture);
    if (v is bool) return (bool)v ? "TRUE" : "FALSE";
    return System.Convert.ToString(v, System.Globalization.CultureInfo.InvariantCulture);
}
static string UastPaste(string sep, params object[] values) {
    return string.Join(sep, System.Linq.Enumerable.Select(values, UastText));
}
}
