<<prelude>>

class Program { static void Main() {
    object n = new Zdr.Value((double)7);
    object s = Zdr.Call("character", "paste0", new object[]{"n=", UastJoinedDigits(n), " half=", UastJoinedFloat(Zdr.Call("arithmetic", "__binary_/", new object[]{n, new Zdr.Value((double)2.0)}))});
    Zdr.Call("runtime", "print", new object[]{s});
    Zdr.Call("runtime", "print", new object[]{Zdr.Call("character", "paste0", new object[]{s, "!", s})});
    Zdr.Call("runtime", "print", new object[]{Zdr.Call("character", "paste0", new object[]{"big=", UastJoinedDigits(Zdr.Call("arithmetic", "__binary_+", new object[]{Zdr.Call("arithmetic", "__binary_*", new object[]{n, new Zdr.Value((double)1000000)}), new Zdr.Value((double)0)})), " d=", UastJoinedFloat(Zdr.Call("arithmetic", "__binary_-", new object[]{n, new Zdr.Value((double)4.0)})), " e=", UastJoinedFloat(Zdr.Call("arithmetic", "__binary_*", new object[]{n, new Zdr.Value((double)1.0E7)}))})});
}
static object UastJoinedDigits(object v) {
    double x;
    if (v is Zdr.Value) x = ((Zdr.Value)v).N;
    else if (v is double) x = (double)v;
    else return v;
    if (!(Math.Abs(x) < 9.2e18)) return v;
    return ((long)x).ToString(System.Globalization.CultureInfo.InvariantCulture);
}

static string GoFloatText(double v) {
    if (double.IsNaN(v)) return "NaN";
    if (double.IsInfinity(v)) return v > 0 ? "+Inf" : "-Inf";
    if (v == 0) return 1 / v < 0 ? "-0" : "0";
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
    if (exp < -4 || exp >= 6) {
        string head = n > 1 ? digits.Substring(0, 1) + "." + digits.Substring(1) : digits;
        return sign + head + "e" + (exp < 0 ? "-" : "+") + Math.Abs(exp).ToString("00", invariant);
    }
    if (exp < 0) return sign + "0." + new string('0', -exp - 1) + digits;
    if (n <= exp + 1) return sign + digits + new string('0', exp + 1 - n);
    return sign + digits.Substring(0, exp + 1) + "." + digits.Substring(exp + 1);
}

static string UastFloatStyled(double v, bool java) {
    if (double.IsNaN(v)) return "NaN";
    if (double.IsInfinity(v)) return (v > 0 ? "" : "-") + (java ? "Infinity" : "inf");
    var invariant = System.Globalization.CultureInfo.InvariantCulture;
    string sign = BitConverter.DoubleToInt64Bits(v) < 0 ? "-" : "";
    string digits = "0";
    int exp = 0;
    if (v != 0) {
        string t = GoFloatText(Math.Abs(v));
        int e = t.IndexOf('e');
        string mantissa = e < 0 ? t : t.Substring(0, e);
        int point = mantissa.IndexOf('.');
        string whole = point < 0 ? mantissa : mantissa.Substring(0, point);
        string written = whole + (point < 0 ? "" : mantissa.Substring(point + 1));
        int z = 0;
        while (z < written.Length - 1 && written[z] == '0') ++z;
        exp = (e < 0 ? 0 : int.Parse(t.Substring(e + 1).Replace("+", ""), invariant)) + whole.Length - 1 - z;
        digits = written.Substring(z).TrimEnd('0');
        if (digits.Length == 0) digits = "0";
    }
    int n = digits.Length;
    if (java && (exp < -3 || exp >= 7)) {
        return sign + digits.Substring(0, 1) + "." + (n > 1 ? digits.Substring(1) : "0") + "E" + exp.ToString(invariant);
    }
    if (exp < 0) return sign + "0." + new string('0', -exp - 1) + digits;
    if (n <= exp + 1) return sign + digits + new string('0', exp + 1 - n) + (java ? ".0" : "");
    return sign + digits.Substring(0, exp + 1) + "." + digits.Substring(exp + 1);
}

static object UastJoinedFloat(object v) {
    double x;
    if (v is Zdr.Value) x = ((Zdr.Value)v).N;
    else if (v is double) x = (double)v;
    else return v;
    return UastFloatStyled((double)(x), true);
}
}
