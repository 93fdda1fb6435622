func uastText(_ v: Any) -> String {
    if let d = v as? Double {
        if d.isFinite && abs(d) < 1e15 && d == d.rounded() { return String(Int64(d)) }
        return String(d)
    }
    if let b = v as? Bool { return b ? "TRUE" : "FALSE" }
    return "\(v)"
}
func uastPaste(_ sep: String, _ values: Any...) -> String { values.map { uastText($0) }.joined(separator: sep) }

var x = 4.0
print("x=", terminator: "")
print(uastPaste(" ", x), terminator: "")
print("\n", terminator: "")
print(uastPaste(" ", "sum", (x + 2.5), "\n"), terminator: "")
