using System;
using System.Linq;


class Program { static void Main() {
    var v = new object[]{1.0, 2.0, 3.0};
    var s = 0.0;
    foreach (double x in System.Linq.Enumerable.Select(v, __zdo_boxed_1 => System.Convert.ToDouble(__zdo_boxed_1))) {
        s = (s + x);
    }
    Console.WriteLine(UastRDigits((double)(s)));
}
static string UastRDigits(double x) {
    if (double.IsNaN(x)) return "NaN";
    if (double.IsInfinity(x)) return x > 0 ? "Inf" : "-Inf";
    if (x == 0) return "0";
    string s = Math.Abs(x).ToString("E16", System.Globalization.CultureInfo.InvariantCulture);
    string all = "0" + s.Substring(0, 1) + s.Substring(2, 16);
    int top = int.Parse(s.Substring(19), System.Globalization.CultureInfo.InvariantCulture) + 1;
    string d7 = UastRDigitsRound(all, 8);
    int e = d7[0] == '0' ? top - 1 : top;
    d7 = (d7[0] == '0' ? d7.Substring(1) : d7.Substring(0, 7)).TrimEnd('0');
    int nsig = d7.Length;
    int rgt = Math.Max(0, nsig - e - 1);
    int fix = (e >= 0 ? e + 1 : 1) + (rgt > 0 ? rgt + 1 : 0);
    int width = (nsig > 1 ? nsig + 1 : 1) + (e >= 100 || e <= -100 ? 5 : 4);
    string sign = x < 0 ? "-" : "";
    if (fix > width) {
        return sign + d7.Substring(0, 1) + (nsig > 1 ? "." + d7.Substring(1) : "") + "e" + (e < 0 ? "-" : "+") +
            (Math.Abs(e) < 10 ? "0" : "") + Math.Abs(e);
    }
    int kept = top + 1 + rgt;
    string digits = kept > 0 ? UastRDigitsRound(all, kept) : "0";
    string whole = kept > rgt ? digits.Substring(0, kept - rgt).TrimStart('0') : "";
    string part = kept >= rgt ? digits.Substring(kept - rgt) : new string('0', rgt - kept) + digits;
    return sign + (whole.Length > 0 ? whole : "0") + (rgt > 0 ? "." + part : "");
}
// The first n digits of `digits` rounded to nearest by the others, a tie to the even neighbour.
static string UastRDigitsRound(string digits, int n) {
    char[] kept = digits.Substring(0, Math.Min(n, digits.Length)).PadRight(n, '0').ToCharArray();
    string rest = n < digits.Length ? digits.Substring(n) : "";
    bool up = rest.Length > 0 && (rest[0] > '5' || (rest[0] == '5' && (rest.Substring(1).Trim('0').Length > 0 || (kept[n - 1] - '0') % 2 == 1)));
    for (int i = n - 1; up && i >= 0; --i) {
        if (kept[i] == '9') { kept[i] = '0'; } else { kept[i]++; up = false; }
    }
    return new string(kept);
}
}
