using System;
using System.Linq;


class Program { static void Main() {
    var x = 2.0;
    var y = ((x * 3.0) + System.BitConverter.Int64BitsToDouble(0L));
    Console.WriteLine((long)(y));
    var d = 3.0;
    Console.WriteLine(PyFloatText(d));
    Console.WriteLine(PyFloatText((x / 2.0)));
    Console.WriteLine(PyFloatText((x / 3.0)));
    Console.WriteLine(PyFloatText((d * 1e16)));
    Console.WriteLine(PyFloatText((1e-7 / 2.0)));
    Console.WriteLine(PyFloatText(((-d) * 0.0)));
    var big = (1e308 * 10.0);
    Console.WriteLine(PyFloatText(big));
    Console.WriteLine(PyFloatText((big - big)));
    Console.WriteLine(PyFloatText((d / 8.0)));
    Console.WriteLine((long)(((y * 1000000.0) + System.BitConverter.Int64BitsToDouble(0L))));
}
static string PyFloatText(double v) {
    if (double.IsNaN(v)) return "nan";
    if (double.IsInfinity(v)) return v > 0 ? "inf" : "-inf";
    if (v == 0) return 1 / v < 0 ? "-0.0" : "0.0";
    var invariant = System.Globalization.CultureInfo.InvariantCulture;
    double a = Math.Abs(v);
    string digits = null;
    int exp = 0;
    for (int p = 1; p <= 17 && digits == null; ++p) {
        string s = a.ToString("E" + (p - 1), invariant);
        int at = s.IndexOf('E');
        ulong m = ulong.Parse(s.Substring(0, at).Replace(".", ""), invariant);
        int e = int.Parse(s.Substring(at + 1), invariant) - (p - 1);
        foreach (ulong c in new ulong[] {m, m - 1, m + 1}) {
            double back;
            if (c == 0 || !double.TryParse(c.ToString(invariant) + "E" + e.ToString(invariant),
                                           System.Globalization.NumberStyles.Float, invariant, out back) || back != a) continue;
            digits = c.ToString(invariant).TrimEnd('0');
            exp = e + c.ToString(invariant).Length - 1;
            break;
        }
    }
    if (digits == null) return v.ToString("R", invariant);
    string sign = v < 0 ? "-" : "";
    int n = digits.Length;
    if (exp < -4 || exp >= 16) {
        string head = n > 1 ? digits.Substring(0, 1) + "." + digits.Substring(1) : digits;
        return sign + head + "e" + (exp < 0 ? "-" : "+") + Math.Abs(exp).ToString("00", invariant);
    }
    if (exp < 0) return sign + "0." + new string('0', -exp - 1) + digits;
    if (n <= exp + 1) return sign + digits + new string('0', exp + 1 - n) + ".0";
    return sign + digits.Substring(0, exp + 1) + "." + digits.Substring(exp + 1);
}
}
