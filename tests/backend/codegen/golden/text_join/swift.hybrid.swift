func uastText(_ v: Any) -> String {
    if let d = v as? Double {
        if d.isFinite && abs(d) < 1e15 && d == d.rounded() { return String(Int64(d)) }
        return String(d)
    }
    if let b = v as? Bool { return b ? "TRUE" : "FALSE" }
    return "\(v)"
}
func uastPaste(_ sep: String, _ values: Any...) -> String { values.map { uastText($0) }.joined(separator: sep) }

var n = 7.0
var s = uastPaste("", "n=", n, " half=", (n / 2.0))
print(s)
print(uastPaste("", s, "!", s))
print(uastPaste("", "big=", ((n * 1000000.0) + 0.0), " d=", (n - 4.0), " e=", (n * 1.0E7)))
