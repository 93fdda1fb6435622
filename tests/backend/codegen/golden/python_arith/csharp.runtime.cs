<<prelude>>

class Program { static void Main() {
    object x = new Zdr.Value((double)2);
    object y = Zdr.Call("arithmetic", "__binary_+", new object[]{Zdr.Call("arithmetic", "__binary_*", new object[]{x, new Zdr.Value((double)3)}), new Zdr.Value((double)0)});
    Zdr.Call("runtime", "print", new object[]{UastJoinedDigits(y)});
    object d = new Zdr.Value((double)3.0);
    Zdr.Call("runtime", "print", new object[]{UastJoinedFloat(d)});
    Zdr.Call("runtime", "print", new object[]{UastJoinedFloat(Zdr.Call("arithmetic", "__binary_/", new object[]{x, new Zdr.Value((double)2)}))});
    Zdr.Call("runtime", "print", new object[]{UastJoinedFloat(Zdr.Call("arithmetic", "__binary_/", new object[]{x, new Zdr.Value((double)3)}))});
    Zdr.Call("runtime", "print", new object[]{UastJoinedFloat(Zdr.Call("arithmetic", "__binary_*", new object[]{d, new Zdr.Value((double)1e16)}))});
    Zdr.Call("runtime", "print", new object[]{UastJoinedFloat(Zdr.Call("arithmetic", "__binary_/", new object[]{new Zdr.Value((double)1e-7), new Zdr.Value((double)2)}))});
    Zdr.Call("runtime", "print", new object[]{UastJoinedFloat(Zdr.Call("arithmetic", "__binary_*", new object[]{Zdr.Call("arithmetic", "__binary_*", new object[]{new Zdr.Value((double)-1), d}), new Zdr.Value((double)0.0)}))});
    object big = Zdr.Call("arithmetic", "__binary_*", new object[]{new Zdr.Value((double)1e308), new Zdr.Value((double)10)});
    Zdr.Call("runtime", "print", new object[]{UastJoinedFloat(big)});
    Zdr.Call("runtime", "print", new object[]{UastJoinedFloat(Zdr.Call("arithmetic", "__binary_-", new object[]{big, big}))});
    Zdr.Call("runtime", "print", new object[]{UastJoinedFloat(Zdr.Call("arithmetic", "__binary_/", new object[]{d, new Zdr.Value((double)8)}))});
    Zdr.Call("runtime", "print", new object[]{UastJoinedDigits(Zdr.Call("arithmetic", "__binary_+", new object[]{Zdr.Call("arithmetic", "__binary_*", new object[]{y, new Zdr.Value((double)1000000)}), new Zdr.Value((double)0)}))});
}
static object UastJoinedDigits(object v) {
    double x;
    if (v is Zdr.Value) x = ((Zdr.Value)v).N;
    else if (v is double) x = (double)v;
    else return v;
    if (!(Math.Abs(x) < 9.2e18)) return v;
    return ((long)x).ToString(System.Globalization.CultureInfo.InvariantCulture);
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

static object UastJoinedFloat(object v) {
    double x;
    if (v is Zdr.Value) x = ((Zdr.Value)v).N;
    else if (v is double) x = (double)v;
    else return v;
    return PyFloatText(x);
}
}
