using System;
using System.Collections;
using System.Collections.Generic;

static class Zdr
{
    public static readonly object Null = null;

    public sealed class Value
    {
        public readonly double N;
        public Value(double n) { N = n; }
        public override string ToString() { return NumberText(N); }
        public override bool Equals(object other) { return other is Value && ((Value)other).N.Equals(N); }
        public override int GetHashCode() { return N.GetHashCode(); }
    }

    public sealed class SliceView
    {
        public readonly object[] Array;
        public readonly int Offset;
        public readonly int Stride;
        public readonly int Count;

        public SliceView(object[] array, int offset, int stride, int count)
        {
            Array = array;
            Offset = offset;
            Stride = stride;
            Count = count;
        }

        public object this[int i]
        {
            get { return Array[Position(i)]; }
            set { Array[Position(i)] = value; }
        }

        int Position(int i)
        {
            if (i < 0 || i >= Count) throw new IndexOutOfRangeException();
            return Offset + i * Stride;
        }
    }

    public sealed class Cell
    {
        public object Content;
        public Cell(object content) { Content = content; }
    }

    static string NumberText(double x)
    {
        if (!double.IsNaN(x) && !double.IsInfinity(x) && x == Math.Floor(x) && Math.Abs(x) < 9e15)
        {
            return ((long)x).ToString(System.Globalization.CultureInfo.InvariantCulture);
        }
        return x.ToString("R", System.Globalization.CultureInfo.InvariantCulture);
    }

    public static bool Truth(object v) { return v != null && !(v is bool && !(bool)v); }

    public static double Num(object v)
    {
        if (v == null) return double.NaN;
        if (v is Value) return ((Value)v).N;
        if (v is RExact) return double.Parse(v.ToString(), System.Globalization.CultureInfo.InvariantCulture);
        if (v is IConvertible)
        {
            try { return Convert.ToDouble(v, System.Globalization.CultureInfo.InvariantCulture); }
            catch (FormatException) { return double.NaN; }
            catch (InvalidCastException) { return double.NaN; }
            catch (OverflowException) { return double.NaN; }
        }
        return double.NaN;
    }

    public static IEnumerable Iter(object v)
    {
        if (v is object[]) return (object[])v;
        if (v is SliceView)
        {
            SliceView view = (SliceView)v;
            object[] items = new object[view.Count];
            for (int i = 0; i < view.Count; i++) items[i] = view[i];
            return items;
        }
        return new object[] { v };
    }

    public static object[] Combine(object[] a)
    {
        List<object> items = new List<object>();
        bool text = false, numbers = false;
        foreach (object v in a)
        {
            if (v == null) continue;
            foreach (object item in Iter(v))
            {
                if (item is string) text = true;
                if (item is Value || item is RExact || (item is IConvertible && !(item is bool) && !(item is string))) numbers = true;
                items.Add(item);
            }
        }
        for (int i = 0; i < items.Count; i++)
        {
            object item = items[i];
            if (text && item is bool) items[i] = (bool)item ? "TRUE" : "FALSE";
            else if (text && item is RExact) items[i] = item.ToString();
            else if (text && item != null && !(item is string)) items[i] = NumberText(Num(item));
            else if (numbers && item is bool) items[i] = new Value((bool)item ? 1 : 0);
        }
        return items.ToArray();
    }

    public static void Discard(object v) { }

    public static string Text(object v)
    {
        if (v == null) return "";
        if (v is object[] || v is SliceView)
        {
            List<string> parts = new List<string>();
            foreach (object item in Iter(v)) parts.Add(item == null ? "NULL" : Text(item));
            return "[" + string.Join(", ", parts.ToArray()) + "]";
        }
        return Convert.ToString(v, System.Globalization.CultureInfo.InvariantCulture);
    }

    // 7 when the program is an R program: print and cat write a number as R
    // does, with at most seven significant digits (the fewest that show it to
    // seven), in fixed notation unless the scientific one is narrower. Mono
    // writes a double to fifteen digits before it rounds to the digits asked;
    // the seventeen digits of "E16" are exact, and DigitsRound rounds them.
    public static int PrintDigits = 0;

    // A number with at most `significant` digits (the fewest that show it
    // to that many), in fixed notation unless the scientific one is
    // narrower: 7 as print writes it, 15 as as.character and paste do.
    static string DigitsText(double x, int significant = 7)
    {
        if (double.IsNaN(x)) return "NaN";
        if (double.IsInfinity(x)) return x > 0 ? "Inf" : "-Inf";
        if (x == 0) return "0";
        string s = Math.Abs(x).ToString("E16", System.Globalization.CultureInfo.InvariantCulture);
        string all = "0" + s.Substring(0, 1) + s.Substring(2, 16);
        int top = int.Parse(s.Substring(19), System.Globalization.CultureInfo.InvariantCulture) + 1;
        string shown = DigitsRound(all, significant + 1);
        int e = shown[0] == '0' ? top - 1 : top;
        shown = (shown[0] == '0' ? shown.Substring(1) : shown.Substring(0, significant)).TrimEnd('0');
        int nsig = shown.Length;
        int rgt = Math.Max(0, nsig - e - 1);
        int fix = (e >= 0 ? e + 1 : 1) + (rgt > 0 ? rgt + 1 : 0);
        int width = (nsig > 1 ? nsig + 1 : 1) + (e >= 100 || e <= -100 ? 5 : 4);
        string sign = x < 0 ? "-" : "";
        if (fix > width)
        {
            return sign + shown.Substring(0, 1) + (nsig > 1 ? "." + shown.Substring(1) : "") + "e" + (e < 0 ? "-" : "+") +
                (Math.Abs(e) < 10 ? "0" : "") + Math.Abs(e);
        }
        // A whole number past the seventeen digits written above, in all
        // its digits.
        if (rgt == 0 && Math.Abs(x) >= 1e16) return sign + new System.Numerics.BigInteger(Math.Abs(x)).ToString();
        int kept = top + 1 + rgt;
        string digits = kept > 0 ? DigitsRound(all, kept) : "0";
        string whole = kept > rgt ? digits.Substring(0, kept - rgt).TrimStart('0') : "";
        string part = kept >= rgt ? digits.Substring(kept - rgt) : new string('0', rgt - kept) + digits;
        return sign + (whole.Length > 0 ? whole : "0") + (rgt > 0 ? "." + part : "");
    }

    // The first n digits of `digits` rounded to nearest by the others, a tie
    // to the even neighbour.
    static string DigitsRound(string digits, int n)
    {
        char[] kept = digits.Substring(0, Math.Min(n, digits.Length)).PadRight(n, '0').ToCharArray();
        string rest = n < digits.Length ? digits.Substring(n) : "";
        bool up = rest.Length > 0 && (rest[0] > '5' ||
            (rest[0] == '5' && (rest.Substring(1).Trim('0').Length > 0 || (kept[n - 1] - '0') % 2 == 1)));
        for (int i = n - 1; up && i >= 0; --i)
        {
            if (kept[i] == '9') kept[i] = '0';
            else { kept[i]++; up = false; }
        }
        return new string(kept);
    }

    // R prints a vector of numbers with one layout for all its elements: the
    // fewest decimals (or significant digits, in scientific notation) that
    // show each element to seven significant digits, the scientific notation
    // when the fixed one would be wider, every element right-aligned to one
    // width, lines of at most 80 columns, each headed by its first element's
    // index.
    static string VectorText(double[] v)
    {
        bool neg = false, finite = false, nan = false, negInf = false, sci = false;
        int rgt = 0, mxsl = 1, mxl = -999, mxns = 1, mxe = -999, mne = 999, w = 0, d = 0;
        foreach (double x in v)
        {
            if (double.IsNaN(x) || double.IsPositiveInfinity(x)) { nan = true; continue; }
            if (double.IsNegativeInfinity(x)) { negInf = true; continue; }
            finite = true;
            if (x < 0) neg = true;
            int kp = 0, nsig = 1;
            if (x != 0)
            {
                string sciText = VectorElement(Math.Abs(x), 6, true);
                kp = int.Parse(sciText.Substring(sciText.IndexOf('e') + 1), System.Globalization.CultureInfo.InvariantCulture);
                nsig = Math.Max(1, sciText.Substring(0, sciText.IndexOf('e')).Replace(".", "").TrimEnd('0').Length);
            }
            int left = kp + 1;
            rgt = Math.Max(rgt, nsig - left);
            mxl = Math.Max(mxl, left);
            mxsl = Math.Max(mxsl, (x < 0 ? 1 : 0) + (left <= 0 ? 1 : left));
            mxns = Math.Max(mxns, nsig);
            mxe = Math.Max(mxe, kp);
            mne = Math.Min(mne, kp);
        }
        if (finite)
        {
            if (mxl < 0) mxsl = 1 + (neg ? 1 : 0);
            int fix = mxsl + rgt + (rgt != 0 ? 1 : 0);
            d = mxns - 1;
            w = (neg ? 1 : 0) + (d > 0 ? 1 : 0) + d + 4 + (mxe >= 100 || mne <= -99 ? 2 : 1);
            sci = fix > w;
            if (!sci) { d = rgt; w = fix; }
        }
        if (nan) w = Math.Max(w, 3);
        if (negInf) w = Math.Max(w, 4);
        int label = v.Length.ToString(System.Globalization.CultureInfo.InvariantCulture).Length + 2;
        System.Text.StringBuilder output = new System.Text.StringBuilder("[1]".PadLeft(label));
        int width = label;
        for (int i = 0; i < v.Length; i++)
        {
            if (i > 0 && width + w + 1 > 80)
            {
                output.Append('\n').Append(("[" + (i + 1).ToString(System.Globalization.CultureInfo.InvariantCulture) + "]").PadLeft(label));
                width = label;
            }
            double x = v[i];
            string t = double.IsNaN(x) || double.IsInfinity(x) ? DigitsText(x) : VectorElement(x, d, sci);
            output.Append(' ').Append(t.PadLeft(w));
            width += w + 1;
        }
        return output.ToString();
    }

    // A finite number with `d` decimals, in scientific notation (two
    // exponent digits at least) or fixed, rounded from its exact digits, a
    // tie to the even neighbour.
    static string VectorElement(double x, int d, bool sci)
    {
        string zeros = d > 0 ? "." + new string('0', d) : "";
        if (x == 0) return "0" + zeros + (sci ? "e+00" : "");
        string sign = x < 0 ? "-" : "";
        string s = Math.Abs(x).ToString("E16", System.Globalization.CultureInfo.InvariantCulture);
        string all = "0" + s.Substring(0, 1) + s.Substring(2, 16);
        int top = int.Parse(s.Substring(19), System.Globalization.CultureInfo.InvariantCulture) + 1;
        if (sci)
        {
            string shown = DigitsRound(all, d + 2);
            int e = shown[0] == '0' ? top - 1 : top;
            shown = shown[0] == '0' ? shown.Substring(1) : shown.Substring(0, d + 1);
            return sign + shown.Substring(0, 1) + (d > 0 ? "." + shown.Substring(1) : "") + "e" + (e < 0 ? "-" : "+") +
                (Math.Abs(e) < 10 ? "0" : "") + Math.Abs(e);
        }
        int kept = top + 1 + d;
        if (kept <= 0) return "0" + zeros;
        string digits = DigitsRound(all, kept);
        string whole = kept > d ? digits.Substring(0, kept - d).TrimStart('0') : "";
        string part = kept >= d ? digits.Substring(kept - d) : new string('0', d - kept) + digits;
        return sign + (whole.Length > 0 ? whole : "0") + (d > 0 ? "." + part : "");
    }

    static bool PrintedAsNumber(object v) { return v is Value || v is double || v is int || v is long || v is float; }

    static string PrintedNumber(object v)
    {
        return DigitsText(v is Value ? ((Value)v).N : Convert.ToDouble(v, System.Globalization.CultureInfo.InvariantCulture));
    }

    // A value as print and cat write it: with R's digits on (an R program), a
    // number (alone or in a vector) as R writes it, a truth value as TRUE or
    // FALSE.
    public static string Printed(object v)
    {
        if (PrintDigits != 7) return Text(v);
        if (v is bool) return (bool)v ? "TRUE" : "FALSE";
        if (PrintedAsNumber(v)) return PrintedNumber(v);
        if (v is object[] || v is SliceView)
        {
            List<string> parts = new List<string>();
            foreach (object item in Iter(v)) parts.Add(item == null ? "NULL" : PrintedAsNumber(item) || item is bool ? Printed(item) : Text(item));
            return "[" + string.Join(", ", parts.ToArray()) + "]";
        }
        return Text(v);
    }

    public static object Address(object value) { return new Cell(value); }

    public static object Deref(object pointer) { return pointer is Cell ? ((Cell)pointer).Content : pointer; }

    public static object SetDeref(object pointer, object value)
    {
        Cell cell = pointer as Cell;
        if (cell == null) throw new InvalidOperationException("value is not a reference cell");
        cell.Content = value;
        return value;
    }

    public static int Length(object value)
    {
        if (value == null) return 0;
        if (value is SliceView) return ((SliceView)value).Count;
        if (value is object[]) return ((object[])value).Length;
        if (value is string) return ((string)value).Length;
        return 1;
    }

    public static object Slice(object value, object low, object high, bool hasLow, bool hasHigh, object step)
    {
        object[] array;
        int offset = 0, stride = 1;
        if (value is SliceView)
        {
            SliceView view = (SliceView)value;
            array = view.Array;
            offset = view.Offset;
            stride = view.Stride;
        }
        else if (value is object[])
        {
            array = (object[])value;
        }
        else
        {
            array = new object[0];
        }
        int start = hasLow ? (int)Num(low) : 0;
        int end = hasHigh ? (int)Num(high) : Length(value);
        int by = step == null ? 1 : (int)Num(step);
        if (by <= 0) throw new ArgumentOutOfRangeException("step");
        if (start < 0 || end < start || end > Length(value)) throw new ArgumentException("slice bounds");
        int count = end <= start ? 0 : 1 + (end - start - 1) / by;
        return new SliceView(array, offset + start * stride, stride * by, count);
    }

    public static object Index(object value, int index)
    {
        if (value is SliceView) return ((SliceView)value)[index];
        if (value is object[]) return ((object[])value)[index];
        if (value is string) return ((string)value)[index].ToString();
        throw new InvalidOperationException("value is not indexable");
    }

    public static object SetIndex(object value, int index, object newValue)
    {
        if (value is SliceView) ((SliceView)value)[index] = newValue;
        else if (value is object[]) ((object[])value)[index] = newValue;
        else throw new InvalidOperationException("value is not assignable by index");
        return newValue;
    }

    public static object SortSlice(object values, Func<int, int, bool> less)
    {
        if (values is SliceView)
        {
            SliceView view = (SliceView)values;
            for (int i = 1; i < view.Count; i++)
            {
                for (int j = i; j > 0 && less(j, j - 1); j--)
                {
                    object t = view[j];
                    view[j] = view[j - 1];
                    view[j - 1] = t;
                }
            }
            return null;
        }
        IList list = values as IList;
        if (list == null || list.IsReadOnly) throw new InvalidOperationException("sort.Slice requires a mutable list");
        for (int i = 1; i < list.Count; i++)
        {
            for (int j = i; j > 0 && less(j, j - 1); j--)
            {
                object t = list[j];
                list[j] = list[j - 1];
                list[j - 1] = t;
            }
        }
        return null;
    }

    static object[] Pair(object value, string name)
    {
        object[] items = value as object[];
        if (items == null) return null;
        foreach (object item in items)
        {
            object[] pair = item as object[];
            if (pair == null || pair.Length != 2) return null;
        }
        foreach (object item in items)
        {
            object[] pair = (object[])item;
            if (Equals(pair[0], name)) return pair;
        }
        return null;
    }

    public static object Member(object value, string name)
    {
        if (value == null) return null;
        object[] pair = Pair(value, name);
        if (pair != null) return pair[1];
        System.Reflection.PropertyInfo property = value.GetType().GetProperty(name);
        if (property != null && property.CanRead) return property.GetValue(value, null);
        System.Reflection.FieldInfo field = value.GetType().GetField(name);
        if (field != null) return field.GetValue(value);
        return null;
    }

    public static object SetMember(object value, string name, object newValue)
    {
        if (value == null) return newValue;
        object[] pair = Pair(value, name);
        if (pair != null)
        {
            pair[1] = newValue;
            return newValue;
        }
        System.Reflection.PropertyInfo property = value.GetType().GetProperty(name);
        if (property != null && property.CanWrite)
        {
            property.SetValue(value, newValue, null);
            return newValue;
        }
        System.Reflection.FieldInfo field = value.GetType().GetField(name);
        if (field != null && !field.IsInitOnly) field.SetValue(value, newValue);
        return newValue;
    }

    static object[] Range(double x, double y)
    {
        if (double.IsNaN(x) || double.IsNaN(y) || double.IsInfinity(x) || double.IsInfinity(y)) return new object[0];
        int count = (int)Math.Min(Math.Floor(Math.Abs(y - x)) + 1, int.MaxValue - 64);
        double step = x > y ? -1 : 1;
        object[] items = new object[count];
        for (int i = 0; i < count; i++) items[i] = new Value(x + step * i);
        return items;
    }

    static object Reduce(string n, object v)
    {
        List<double> xs = new List<double>();
        foreach (object item in Iter(v)) xs.Add(Num(item));
        if (xs.Count == 0) return new Value(n == "sum" ? 0 : n == "prod" ? 1 : double.NaN);
        double acc = xs[0];
        for (int i = 1; i < xs.Count; i++)
        {
            if (n == "sum" || n == "mean") acc += xs[i];
            else if (n == "prod") acc *= xs[i];
            else if (n == "min") acc = Math.Min(acc, xs[i]);
            else acc = Math.Max(acc, xs[i]);
        }
        return new Value(n == "mean" ? acc / xs.Count : acc);
    }

    static readonly object Unknown = new object();

    static object Binary(string op, object a, object b)
    {
        double x = Num(a), y = Num(b);
        switch (op)
        {
            case "+": return new Value(x + y);
            case "-": return new Value(x - y);
            case "*": return new Value(x * y);
            case "/": return new Value(x / y);
            case "^": case "**": return new Value(Math.Pow(x, y));
            case "%": return new Value(x % y);
            // R's remainder takes the sign of the divisor (-7 %% 2 is 1).
            case "%%": return new Value(y == 0 || double.IsInfinity(x) || double.IsNaN(x) || double.IsNaN(y) ? double.NaN : x - Math.Floor(x / y) * y);
            case "%/%": return new Value(Math.Floor(x / y));
            case ":": return Range(x, y);
            case "==": case "!=":
                {
                    bool equal = (a is string && b is string) ? (string)a == (string)b : x == y;
                    return (op == "==") == equal;
                }
            case "<": return x < y;
            case "<=": return x <= y;
            case ">": return x > y;
            case ">=": return x >= y;
            case "&":
            case "&&": return Truth(a) && Truth(b);
            case "|":
            case "||": return Truth(a) || Truth(b);
            default: return Unknown;
        }
    }

    static double RoundDigits(double x, double digits)
    {
        double d = Math.Floor(digits + 0.5);
        if (double.IsNaN(x) || double.IsInfinity(x) || double.IsNaN(d) || d > 15) return x;
        if (d == 0) return Math.Round(x, MidpointRounding.ToEven);
        if (d < -308) return x * 0;
        double y, lo, hi;
        if (d > 0)
        {
            double p = Math.Pow(10, d);
            y = x * p;
            if (double.IsInfinity(y)) return x;
            lo = Math.Floor(y) / p;
            hi = Math.Ceiling(y) / p;
        }
        else
        {
            double p = Math.Pow(10, -d);
            y = x / p;
            lo = Math.Floor(y) * p;
            hi = Math.Ceiling(y) * p;
        }
        if (x - lo < hi - x) return lo;
        if (hi - x < x - lo) return hi;
        return Math.Floor(y) % 2 == 0 ? lo : hi;
    }

    static double Signif(double x, double digits)
    {
        double d = Math.Floor(digits + 0.5);
        if (double.IsNaN(d)) return x;
        if (d < 1) d = 1;
        if (double.IsNaN(x) || double.IsInfinity(x) || x == 0 || d > 15) return x;
        double s = x < 0 ? -1 : 1, ax = Math.Abs(x);
        double e = d - 1 - Math.Floor(Math.Log10(ax));
        if (e > 308) return x;
        if (e > 0)
        {
            double p = Math.Pow(10, e);
            return s * Math.Round(ax * p, MidpointRounding.ToEven) / p;
        }
        double q = Math.Pow(10, -e);
        return s * Math.Round(ax / q, MidpointRounding.ToEven) * q;
    }

    static double Log2(double x)
    {
        double r = Math.Log(x) / Math.Log(2);
        double whole = Math.Round(r);
        return Math.Pow(2, whole) == x ? whole : r;
    }

    static double Log1p(double x)
    {
        double u = 1 + x;
        return u == 1 ? x : Math.Log(u) * x / (u - 1);
    }

    static double Expm1(double x)
    {
        double u = Math.Exp(x);
        if (u == 1) return x;
        if (u - 1 == -1) return -1;
        return (u - 1) * x / Math.Log(u);
    }

    static double Cospi(double x)
    {
        double r = Math.Abs(x) % 2;
        if (double.IsNaN(r)) return r;
        if (r == 0.5 || r == 1.5) return 0;
        if (r == 1) return -1;
        if (r == 0) return 1;
        return Math.Cos(Math.PI * r);
    }

    static double Sinpi(double x)
    {
        double r = x % 2;
        if (double.IsNaN(r)) return r;
        if (r <= -1) r += 2;
        else if (r > 1) r -= 2;
        if (r == 0 || r == 1) return 0;
        if (r == 0.5) return 1;
        if (r == -0.5) return -1;
        return Math.Sin(Math.PI * r);
    }

    static double Tanpi(double x)
    {
        double r = x % 1;
        if (double.IsNaN(r)) return r;
        if (r <= -0.5) r += 1;
        else if (r > 0.5) r -= 1;
        if (r == 0) return 0;
        if (r == 0.5) return double.NaN;
        if (r == 0.25) return 1;
        if (r == -0.25) return -1;
        return Math.Tan(Math.PI * r);
    }

    // gamma and lgamma by Lanczos' approximation (g = 7, nine terms; a whole
    // number's gamma is its factorial), digamma and trigamma by their
    // asymptotic series once the recurrence has lifted x to 10 or more; a
    // negative x goes through the reflection formulas.
    static readonly double[] LanczosTerms = {0.99999999999980993, 676.5203681218851, -1259.1392167224028,
        771.32342877765313, -176.61502916214059, 12.507343278686905, -0.13857109526572012,
        9.9843695780195716e-6, 1.5056327351493116e-7};

    static double LanczosSum(double x)
    {
        double a = LanczosTerms[0];
        for (int i = 1; i < LanczosTerms.Length; i++) a += LanczosTerms[i] / (x + i);
        return a;
    }

    static double GammaAbove(double x)
    {
        if (x > 171.7) return double.PositiveInfinity;
        if (x == Math.Floor(x))
        {
            double f = 1;
            for (double k = 2; k < x; k++) f *= k;
            return f;
        }
        double t = x + 6.5;
        double s = Math.Pow(t, (x - 0.5) / 2);
        return Math.Sqrt(2 * Math.PI) * s * (s * Math.Exp(-t)) * LanczosSum(x - 1);
    }

    static double Gamma(double x)
    {
        if (double.IsNaN(x)) return x;
        if (x <= 0 && x == Math.Floor(x)) return double.NaN;
        if (x < 0.5) return Math.PI / (Math.Sin(Math.PI * x) * GammaAbove(1 - x));
        return GammaAbove(x);
    }

    static double LgammaAbove(double x)
    {
        if (x == 1 || x == 2) return 0;
        double t = x + 6.5;
        return 0.5 * Math.Log(2 * Math.PI) + (x - 0.5) * Math.Log(t) - t + Math.Log(LanczosSum(x - 1));
    }

    static double Lgamma(double x)
    {
        if (double.IsNaN(x)) return x;
        if (x <= 0 && x == Math.Floor(x)) return double.PositiveInfinity;
        if (x < 0.5) return Math.Log(Math.PI / Math.Abs(Math.Sin(Math.PI * x))) - LgammaAbove(1 - x);
        return LgammaAbove(x);
    }

    static double Digamma(double x)
    {
        if (double.IsNaN(x)) return x;
        if (x <= 0 && x == Math.Floor(x)) return double.NaN;
        double r = 0;
        if (x < 0)
        {
            r = -Math.PI / Math.Tan(Math.PI * x);
            x = 1 - x;
        }
        for (; x < 10; x++) r -= 1 / x;
        double f = 1 / (x * x);
        return r + Math.Log(x) - 0.5 / x
            - f * (1.0 / 12 - f * (1.0 / 120 - f * (1.0 / 252 - f * (1.0 / 240 - f * (1.0 / 132 - f * (691.0 / 32760))))));
    }

    static double Trigamma(double x)
    {
        if (double.IsNaN(x)) return x;
        if (x <= 0 && x == Math.Floor(x)) return double.PositiveInfinity;
        double r = 0, sign = 1, a = 0;
        if (x < 0)
        {
            double s = Math.Sin(Math.PI * x);
            r = Math.PI * Math.PI / (s * s);
            sign = -1;
            x = 1 - x;
        }
        for (; x < 10; x++) a += 1 / (x * x);
        double f = 1 / (x * x);
        a += 1 / x + f / 2
            + f / x * (1.0 / 6 - f * (1.0 / 30 - f * (1.0 / 42 - f * (1.0 / 30 - f * (5.0 / 66 - f * (691.0 / 2730))))));
        return r + sign * a;
    }

    // The numeric functions of one argument; round, signif and log take an
    // optional second (digits, digits, base). Null for any other name.
    static double? MathFunction(string n, double x, bool hasY, double y)
    {
        switch (n)
        {
            case "round": return RoundDigits(x, hasY ? y : 0);
            case "signif": return Signif(x, hasY ? y : 6);
            case "log":
                if (!hasY) return Math.Log(x);
                if (y == 10) return Math.Log10(x);
                if (y == 2) return Log2(x);
                return Math.Log(x) / Math.Log(y);
            case "log10": return Math.Log10(x);
            case "log2": return Log2(x);
            case "abs": return Math.Abs(x);
            case "floor": return Math.Floor(x);
            case "ceiling": return Math.Ceiling(x);
            case "sqrt": return Math.Sqrt(x);
            case "sign": return x > 0 ? 1 : x < 0 ? -1 : x;
            case "trunc": return Math.Truncate(x);
            case "exp": return Math.Exp(x);
            case "expm1": return Expm1(x);
            case "log1p": return Log1p(x);
            case "cos": return Math.Cos(x);
            case "sin": return Math.Sin(x);
            case "tan": return Math.Tan(x);
            case "acos": return Math.Acos(x);
            case "asin": return Math.Asin(x);
            case "atan": return Math.Atan(x);
            case "cosh": return Math.Cosh(x);
            case "sinh": return Math.Sinh(x);
            case "tanh": return Math.Tanh(x);
            case "acosh": return Math.Log(x + Math.Sqrt(x * x - 1));
            case "asinh":
                {
                    double a = Math.Abs(x);
                    double r = Log1p(a + a * a / (1 + Math.Sqrt(1 + a * a)));
                    return x < 0 ? -r : r;
                }
            case "atanh": return 0.5 * Log1p(2 * x / (1 - x));
            case "cospi": return Cospi(x);
            case "sinpi": return Sinpi(x);
            case "tanpi": return Tanpi(x);
            case "gamma": return Gamma(x);
            case "lgamma": return Lgamma(x);
            case "digamma": return Digamma(x);
            case "trigamma": return Trigamma(x);
            default: return null;
        }
    }

    // Element by element over a vector.
    static object MathApply(string n, object x, bool hasY, double y)
    {
        if (x is object[] || x is SliceView)
        {
            List<object> items = new List<object>();
            foreach (object item in Iter(x)) items.Add(MathApply(n, item, hasY, y));
            return items.ToArray();
        }
        return new Value(MathFunction(n, Num(x), hasY, y) ?? double.NaN);
    }

    // The number of characters R writes for a number: up to fifteen
    // significant digits, in fixed notation unless the scientific one is shorter.
    static double NumberChars(double x)
    {
        if (double.IsNaN(x)) return 3;
        if (double.IsInfinity(x)) return x < 0 ? 4 : 3;
        if (x == 0) return 1;
        string text = Math.Abs(x).ToString("E14", System.Globalization.CultureInfo.InvariantCulture);
        int e = text.IndexOf('E');
        int exponent = int.Parse(text.Substring(e + 1), System.Globalization.CultureInfo.InvariantCulture);
        int digits = Math.Max(1, (text.Substring(0, 1) + text.Substring(2, e - 2)).TrimEnd('0').Length);
        int negative = x < 0 ? 1 : 0;
        int whole = exponent >= 0 ? exponent + 1 : 1;
        int decimals = digits - exponent - 1;
        int fixedWidth = negative + whole + (decimals > 0 ? decimals + 1 : 0);
        int sci = negative + digits + (digits > 1 ? 1 : 0) + (Math.Abs(exponent) >= 100 ? 5 : 4);
        return Math.Min(fixedWidth, sci);
    }

    static int CodePoints(string s)
    {
        int count = 0;
        for (int i = 0; i < s.Length; i++)
        {
            if (!char.IsLowSurrogate(s[i])) count++;
        }
        return count;
    }

    // nchar: the characters (Unicode code points) of each element's text.
    static object Nchar(object x)
    {
        if (x is object[] || x is SliceView)
        {
            List<object> items = new List<object>();
            foreach (object item in Iter(x)) items.Add(Nchar(item));
            return items.ToArray();
        }
        if (x == null) return new object[0];
        if (x is string) return new Value(CodePoints((string)x));
        if (x is bool) return new Value((bool)x ? 4 : 5);
        if (x is RExact) return new Value(x.ToString().Length);
        if (x is Value || x is IConvertible) return new Value(NumberChars(Num(x)));
        return new Value(CodePoints(Text(x)));
    }

    // One element as as.character writes it: a number with up to fifteen
    // significant digits, a truth value as TRUE or FALSE.
    static string CharText(object v)
    {
        if (v == null) return "NULL";
        if (v is string) return (string)v;
        if (v is bool) return (bool)v ? "TRUE" : "FALSE";
        if (v is RExact) return v.ToString();
        if (v is Value || v is double || v is float || v is int || v is long) return DigitsText(Num(v), 15);
        return Text(v);
    }

    // Whether s[from, to) is digits only (true when empty).
    static bool DigitsOnly(string s, int from, int to)
    {
        for (int i = from; i < to; i++)
        {
            if (s[i] < '0' || s[i] > '9') return false;
        }
        return true;
    }

    // A text read as a number as as.numeric reads it: blanks around it, a
    // sign, a decimal number with an optional exponent, a hexadecimal whole
    // number after 0x, Inf, Infinity and NaN; anything else is NA (NaN here).
    static double ParseNumber(string text)
    {
        string t = text.Trim();
        bool negative = t.StartsWith("-", StringComparison.Ordinal);
        if (negative || t.StartsWith("+", StringComparison.Ordinal)) t = t.Substring(1);
        string lower = t.ToLowerInvariant();
        double x;
        if (lower == "inf" || lower == "infinity")
        {
            x = double.PositiveInfinity;
        }
        else if (lower == "nan")
        {
            x = double.NaN;
        }
        else if (lower.StartsWith("0x", StringComparison.Ordinal) && lower.Length > 2)
        {
            x = 0;
            for (int i = 2; i < lower.Length; i++)
            {
                int digit = "0123456789abcdef".IndexOf(lower[i]);
                if (digit < 0) return double.NaN;
                x = x * 16 + digit;
            }
        }
        else
        {
            int e = lower.IndexOf('e');
            string mantissa = e < 0 ? lower : lower.Substring(0, e);
            int dot = mantissa.IndexOf('.');
            int end = mantissa.Length;
            bool number = dot < 0 ? end > 0 && DigitsOnly(mantissa, 0, end)
                : end > 1 && DigitsOnly(mantissa, 0, dot) && DigitsOnly(mantissa, dot + 1, end);
            if (!number) return double.NaN;
            if (e >= 0)
            {
                int from = e + 1 < lower.Length && (lower[e + 1] == '+' || lower[e + 1] == '-') ? e + 2 : e + 1;
                if (from >= lower.Length || !DigitsOnly(lower, from, lower.Length)) return double.NaN;
            }
            x = double.Parse(lower, System.Globalization.NumberStyles.Float, System.Globalization.CultureInfo.InvariantCulture);
        }
        return negative ? -x : x;
    }

    // One element as as.numeric reads it.
    static double NumberOf(object v)
    {
        if (v is string) return ParseNumber((string)v);
        if (v is bool) return (bool)v ? 1 : 0;
        return Num(v);
    }

    static object ConvertOne(string n, object v)
    {
        switch (n)
        {
            case "as.character": return CharText(v);
            case "toupper": return CharText(v).ToUpperInvariant();
            case "tolower": return CharText(v).ToLowerInvariant();
            case "as.integer": return new Value(Math.Truncate(NumberOf(v)));
            default: return new Value(NumberOf(v));
        }
    }

    // as.character, as.numeric, as.integer, toupper and tolower: element by
    // element over a vector; of null, an empty vector.
    static object ConvertValue(string n, object x)
    {
        if (x == null) return new object[0];
        if (!(x is object[] || x is SliceView)) return ConvertOne(n, x);
        List<object> items = new List<object>();
        foreach (object item in Iter(x)) items.Add(item is object[] || item is SliceView ? ConvertValue(n, item) : ConvertOne(n, item));
        return items.ToArray();
    }

    // sort: numbers (truth values as 0 and 1) by value, texts by their
    // characters' codes; NaN is dropped, as R drops NA. A true second
    // argument (R's decreasing) sorts from the largest. Equal elements keep
    // their order.
    static object Sort(object x, bool decreasing)
    {
        if (x == null) return new object[0];
        bool texts = false;
        foreach (object item in Iter(x)) texts = texts || item is string;
        List<object> items = new List<object>();
        foreach (object item in Iter(x))
        {
            if (item != null && (texts || !double.IsNaN(NumberOf(item)))) items.Add(item);
        }
        int[] at = new int[items.Count];
        for (int i = 0; i < at.Length; i++) at[i] = i;
        Array.Sort(at, (p, q) =>
        {
            int c = texts ? string.CompareOrdinal(CharText(items[p]), CharText(items[q])) : NumberOf(items[p]).CompareTo(NumberOf(items[q]));
            if (decreasing) c = -c;
            return c != 0 ? c : p.CompareTo(q);
        });
        object[] sorted = new object[at.Length];
        for (int i = 0; i < at.Length; i++) sorted[i] = items[at[i]];
        if (!(x is object[] || x is SliceView) && sorted.Length == 1) return sorted[0];
        return sorted;
    }

    // rev: the elements last first; a single value is itself.
    static object Rev(object x)
    {
        if (x == null) return new object[0];
        if (!(x is object[] || x is SliceView)) return x;
        List<object> items = new List<object>();
        foreach (object item in Iter(x)) items.Add(item);
        items.Reverse();
        return items.ToArray();
    }

    // paste and paste0: every element of every argument as as.character
    // writes it, joined by `sep`; a null or empty argument is one empty
    // text, as R takes a zero-length argument.
    static string Paste(object[] a, string sep)
    {
        List<string> parts = new List<string>();
        foreach (object v in a)
        {
            if (v == null || Length(v) == 0)
            {
                parts.Add("");
                continue;
            }
            foreach (object item in Iter(v)) parts.Add(CharText(item));
        }
        return string.Join(sep, parts.ToArray());
    }

    static bool Decreasing(object[] a)
    {
        if (a.Length < 2) return false;
        if (a[1] is bool) return (bool)a[1];
        double x = Num(a[1]);
        return !double.IsNaN(x) && x != 0;
    }

    static object Unsupported(string n) { throw new InvalidOperationException("unsupported runtime operation: " + n); }

    static string StoreKind(object v)
    {
        if (v is bool) return "truth";
        if (v is Value || v is RExact || (v is IConvertible && !(v is string))) return "number";
        return v is string ? "text" : null;
    }

    static object StoreSingle(object v)
    {
        return v is object[] && ((object[])v).Length == 1 ? ((object[])v)[0] : v;
    }

    // R's x[i] <- v: a new vector, x's elements with the one at i replaced
    // (or added after the last); the other names bound to x keep theirs. A
    // position past that, below 1 or not one number, a value of another kind
    // than the elements (R would convert them all) or of several elements
    // fails.
    static object ElementStore(object[] a)
    {
        List<object> output = new List<object>();
        if (a[0] != null) foreach (object item in Iter(a[0])) output.Add(item);
        object at = StoreSingle(a[1]);
        object value = StoreSingle(a[2]);
        string kind = StoreKind(value);
        double p = StoreKind(at) == "number" ? Num(at) : double.NaN;
        if (kind == null || !(p >= 1 && p < output.Count + 2)) return Unsupported("[<-");
        foreach (object item in output)
        {
            if (StoreKind(item) != kind) return Unsupported("[<-");
        }
        int position = (int)p;
        if (position > output.Count) output.Add(value);
        else output[position - 1] = value;
        return output.ToArray();
    }

    public static object Call(string kernel, string n, object[] a)
    {
        if (a == null) a = new object[0];
        object first = a.Length > 0 ? a[0] : null;
        if (n.StartsWith("__binary_", StringComparison.Ordinal) && a.Length >= 2)
        {
            object result = Binary(n.Substring(9), a[0], a[1]);
            if (result != Unknown) return result;
        }
        switch (n)
        {
            case "c":
                return Combine(a);
            case "list":
                return (object[])a.Clone();
            case "print":
                {
                    object[] items = first as object[];
                    if (PrintDigits == 7 && a.Length == 1 && items != null && items.Length > 0)
                    {
                        double[] numbers = new double[items.Length];
                        bool all = true;
                        for (int i = 0; i < items.Length && all; i++)
                        {
                            all = PrintedAsNumber(items[i]);
                            if (all) numbers[i] = items[i] is Value ? ((Value)items[i]).N : Convert.ToDouble(items[i], System.Globalization.CultureInfo.InvariantCulture);
                        }
                        Console.WriteLine(all ? VectorText(numbers) : Paste(a, " "));
                        return first;
                    }
                    List<string> parts = new List<string> { Printed(first) };
                    for (int i = 1; i < a.Length; i++) parts.Add(Printed(a[i]));
                    Console.WriteLine(string.Join(" ", parts));
                    return first;
                }
            case "cat":
                {
                    List<string> parts = new List<string>();
                    foreach (object item in a) parts.Add(Printed(item));
                    Console.Write(string.Join(" ", parts));
                    return null;
                }
            case "length":
                return new Value(first is string ? 1 : Length(first));
            case "paste":
            case "paste0":
                return Paste(a, n == "paste" ? " " : "");
            case "as.character":
            case "as.numeric":
            case "as.double":
            case "as.integer":
            case "toupper":
            case "tolower":
                if (a.Length > 0) return ConvertValue(n, first);
                break;
            case "sort":
                if (a.Length > 0) return Sort(first, Decreasing(a));
                break;
            case "rev":
                if (a.Length > 0) return Rev(first);
                break;
            case "nchar":
                if (a.Length > 0) return Nchar(first);
                break;
            case "identity":
            case "invisible":
            case "force":
                if (a.Length > 0) return first;
                break;
            case "sum":
            case "prod":
            case "mean":
            case "min":
            case "max":
                // sum, prod, min and max take every value of every
                // argument; mean reads its first argument only.
                return Reduce(n, a.Length > 1 && n != "mean" ? Combine(a) : first);
            case "__member_get":
                if (a.Length >= 2) return Member(a[0], Text(a[1]));
                break;
            case "__member_set":
                if (a.Length >= 3) return SetMember(a[0], Text(a[1]), a[2]);
                break;
            case "[<-":
                if (a.Length == 3) return ElementStore(a);
                break;
            case "__index_set":
                if (a.Length >= 3) return SetIndex(a[0], (int)Num(a[1]) - 1, a[2]);
                break;
        }
        if ((n == "[" || n == "[[" || kernel == "subset") && a.Length >= 2)
        {
            return Index(first, (int)Num(a[1]) - 1);
        }
        switch (kernel)
        {
            case "predicate":
            case "numeric-predicate":
            case "missingness":
                return false;
            case "random":
                return new Value(0.5);
        }
        if (a.Length > 0 && MathFunction(n, 0, false, 0) != null)
        {
            return MathApply(n, first, a.Length > 1, a.Length > 1 ? Num(a[1]) : 0);
        }
        return Unsupported(n);
    }
}

sealed class RExact
{
    public readonly System.Numerics.BigInteger raw;
    public readonly int bits;
    public readonly bool signed;

    public RExact(System.Numerics.BigInteger raw, int bits, bool signed)
    {
        this.raw = raw;
        this.bits = bits;
        this.signed = signed;
    }

    static System.Numerics.BigInteger Modulus(int bits) { return System.Numerics.BigInteger.One << bits; }

    static RExact Make(System.Numerics.BigInteger value, int bits, bool signed)
    {
        System.Numerics.BigInteger m = Modulus(bits);
        System.Numerics.BigInteger r = value % m;
        if (r.Sign < 0) r += m;
        return new RExact(r, bits, signed);
    }

    public System.Numerics.BigInteger Signed()
    {
        if (signed && !(raw >> (bits - 1)).IsZero) return raw - Modulus(bits);
        return raw;
    }

    public override string ToString() { return Signed().ToString(System.Globalization.CultureInfo.InvariantCulture); }

    static readonly Dictionary<string, int> Arity = new Dictionary<string, int>
    {
        {"integer.value", 1}, {"integer.convert", 1}, {"integer.format", 1}, {"integer.negate", 1},
        {"integer.complement", 1}, {"integer.shift_left", 2}, {"integer.shift_right", 2}, {"integer.divide", 2},
        {"integer.remainder", 2}, {"integer.add", 2}, {"integer.subtract", 2}, {"integer.multiply", 2},
        {"integer.and", 2}, {"integer.or", 2}, {"integer.xor", 2}, {"integer.and_not", 2}, {"integer.equal", 2},
        {"integer.not_equal", 2}, {"integer.less", 2}, {"integer.less_equal", 2}, {"integer.greater", 2},
        {"integer.greater_equal", 2},
    };

    public static object Apply(string name, int bits, bool signed, string text, object[] args)
    {
        if (bits < 1 || bits > 64) throw new ArgumentException("integer type mismatch");
        if (name == "integer.literal")
        {
            System.Numerics.BigInteger parsed;
            string digits = text == null ? "" : (text.StartsWith("-", StringComparison.Ordinal) ? text.Substring(1) : text);
            if (digits.Length == 0) throw new ArgumentException("expected exact integer");
            foreach (char c in digits)
            {
                if (c < '0' || c > '9') throw new ArgumentException("expected exact integer");
            }
            parsed = System.Numerics.BigInteger.Parse(text, System.Globalization.CultureInfo.InvariantCulture);
            return Make(parsed, bits, signed);
        }
        int arity;
        if (!Arity.TryGetValue(name, out arity)) throw new ArgumentException("unknown exact integer operation: " + name);
        // A shift count may be of any integer type: its bits are read without sign.
        bool shift = name == "integer.shift_left" || name == "integer.shift_right";
        List<RExact> operands = new List<RExact>();
        // integer.value takes in a whole runtime number; integer.convert any
        // number, truncated toward zero.
        bool intake = name == "integer.value" || name == "integer.convert";
        foreach (object arg in args ?? new object[0])
        {
            RExact x = arg as RExact;
            if (x == null && intake && (arg is Zdr.Value || arg is double))
            {
                double d = Zdr.Num(arg);
                if (!double.IsNaN(d) && !double.IsInfinity(d) && (d == Math.Floor(d) || name == "integer.convert"))
                {
                    x = Make(new System.Numerics.BigInteger(Math.Truncate(d)), bits, signed);
                }
            }
            if (x == null) throw new ArgumentException("expected exact integer");
            if (!(shift && operands.Count == 1) && name != "integer.convert" && (x.bits != bits || x.signed != signed))
            {
                throw new ArgumentException("integer type mismatch");
            }
            operands.Add(x);
        }
        if (operands.Count < arity) throw new ArgumentException("expected exact integer");
        RExact a = operands[0];
        System.Numerics.BigInteger va = a.Signed();
        switch (name)
        {
            case "integer.value": return a;
            case "integer.convert": return Make(va, bits, signed);
            case "integer.format": return a.ToString();
            case "integer.negate": return Make(-va, bits, signed);
            case "integer.complement": return Make(-va - 1, bits, signed);
        }
        RExact b = operands[1];
        System.Numerics.BigInteger vb = b.Signed();
        switch (name)
        {
            case "integer.shift_left":
            case "integer.shift_right":
                {
                    bool right = name == "integer.shift_right";
                    if (b.raw >= bits) return Make(right && va.Sign < 0 ? System.Numerics.BigInteger.MinusOne : System.Numerics.BigInteger.Zero, bits, signed);
                    int count = (int)b.raw;
                    return Make(right ? va >> count : va << count, bits, signed);
                }
            case "integer.divide":
            case "integer.remainder":
                if (vb.IsZero) throw new DivideByZeroException(name + " by zero");
                return Make(name == "integer.divide" ? System.Numerics.BigInteger.Divide(va, vb) : System.Numerics.BigInteger.Remainder(va, vb), bits, signed);
            case "integer.add": return Make(va + vb, bits, signed);
            case "integer.subtract": return Make(va - vb, bits, signed);
            case "integer.multiply": return Make(va * vb, bits, signed);
            case "integer.and": return Make(a.raw & b.raw, bits, signed);
            case "integer.or": return Make(a.raw | b.raw, bits, signed);
            case "integer.xor": return Make(a.raw ^ b.raw, bits, signed);
            case "integer.and_not": return Make(a.raw & (Modulus(bits) - 1 - b.raw), bits, signed);
            case "integer.equal": return va == vb;
            case "integer.not_equal": return va != vb;
            case "integer.less": return va < vb;
            case "integer.less_equal": return va <= vb;
            case "integer.greater": return va > vb;
            default: return va >= vb;
        }
    }
}
