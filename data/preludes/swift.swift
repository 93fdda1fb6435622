import Foundation

enum RValue {
    case null
    case num(Double)
    case bool(Bool)
    case str(String)
}

func rNum(_ v: Any) -> Double {
    if v is Bool { return Double.nan }
    if let value = v as? RValue, case .num(let x) = value { return x }
    if let x = v as? Double { return x }
    if let x = v as? Int { return Double(x) }
    return Double.nan
}

func rTruth(_ v: Any) -> Bool {
    if let b = v as? Bool { return b }
    if let value = v as? RValue, case .bool(let b) = value { return b }
    return true
}

func rIter(_ v: Any) -> [Any] {
    if let items = v as? [Any] { return items }
    return [v]
}

func rCombine(_ a: [Any]) -> [Any] {
    var items: [Any] = []
    for v in a {
        if let value = v as? RValue, case .null = value { continue }
        items.append(contentsOf: rIter(v))
    }
    var text = false
    var numbers = false
    for item in items {
        if item is String { text = true }
        if let value = item as? RValue, case .str = value { text = true }
        if !(item is Bool) && !rNum(item).isNaN { numbers = true }
    }
    if text { return items.map { rText($0) } }
    if numbers {
        return items.map { (item: Any) -> Any in
            if let b = item as? Bool { return b ? 1.0 : 0.0 }
            return item
        }
    }
    return items
}

func rText(_ v: Any) -> String {
    if let items = v as? [Any] { return items.map { rText($0) }.joined(separator: " ") }
    if let value = v as? RValue {
        switch value {
        case .null: return "NULL"
        case .num(let x): return String(x)
        case .bool(let b): return String(b)
        case .str(let s): return s
        }
    }
    if let x = v as? Double { return String(x) }
    return String(describing: v)
}

func rRange(_ x: Double, _ y: Double) -> [Any] {
    if x.isNaN || y.isNaN || x.isInfinite || y.isInfinite { return [] }
    let count = Int((y - x).magnitude.rounded(.towardZero)) + 1
    let step: Double = x > y ? -1 : 1
    return (0..<count).map { RValue.num(x + step * Double($0)) }
}

func rBinary(_ op: String, _ a: Any, _ b: Any) -> Any? {
    let x = rNum(a)
    let y = rNum(b)
    switch op {
    case "+": return RValue.num(x + y)
    case "-": return RValue.num(x - y)
    case "*": return RValue.num(x * y)
    case "/": return RValue.num(x / y)
    case "^", "**": return RValue.num(pow(x, y))
    // R's remainder takes the sign of the divisor (-7 %% 2 is 1).
    case "%%": return RValue.num(y == 0 || x.isInfinite || x.isNaN || y.isNaN ? Double.nan : x - (x / y).rounded(.down) * y)
    case "%/%": return RValue.num((x / y).rounded(.down))
    case ":": return rRange(x, y)
    case "==", "!=":
        var equal = x == y
        if let s = a as? String, let t = b as? String { equal = s == t }
        return op == "==" ? equal : !equal
    case "<": return x < y
    case "<=": return x <= y
    case ">": return x > y
    case ">=": return x >= y
    case "&", "&&": return rTruth(a) && rTruth(b)
    case "|", "||": return rTruth(a) || rTruth(b)
    default: return nil
    }
}

func rReduce(_ n: String, _ v: Any) -> Any {
    let xs = rIter(v).map { rNum($0) }
    switch n {
    case "sum": return RValue.num(xs.reduce(0, +))
    case "prod": return RValue.num(xs.reduce(1, *))
    case "mean": return RValue.num(xs.isEmpty ? Double.nan : xs.reduce(0, +) / Double(xs.count))
    case "min": return RValue.num(xs.min() ?? Double.nan)
    default: return RValue.num(xs.max() ?? Double.nan)
    }
}

func rRoundDigits(_ x: Double, _ digits: Double) -> Double {
    let d = (digits + 0.5).rounded(.down)
    if !x.isFinite || d.isNaN || d > 15 { return x }
    if d == 0 { return x.rounded(.toNearestOrEven) }
    if d < -308 { return x * 0 }
    let y: Double
    let lo: Double
    let hi: Double
    if d > 0 {
        let p = pow(10.0, d)
        y = x * p
        if !y.isFinite { return x }
        lo = y.rounded(.down) / p
        hi = y.rounded(.up) / p
    } else {
        let p = pow(10.0, -d)
        y = x / p
        lo = y.rounded(.down) * p
        hi = y.rounded(.up) * p
    }
    if x - lo < hi - x { return lo }
    if hi - x < x - lo { return hi }
    return y.rounded(.down).truncatingRemainder(dividingBy: 2) == 0 ? lo : hi
}

func rSignif(_ x: Double, _ digits: Double) -> Double {
    var d = (digits + 0.5).rounded(.down)
    if d.isNaN { return x }
    if d < 1 { d = 1 }
    if !x.isFinite || x == 0 || d > 15 { return x }
    let s: Double = x < 0 ? -1 : 1
    let ax = x.magnitude
    let e = d - 1 - log10(ax).rounded(.down)
    if e > 308 { return x }
    if e > 0 {
        let p = pow(10.0, e)
        return s * (ax * p).rounded(.toNearestOrEven) / p
    }
    let p = pow(10.0, -e)
    return s * (ax / p).rounded(.toNearestOrEven) * p
}

func rCospi(_ x: Double) -> Double {
    let r = x.magnitude.truncatingRemainder(dividingBy: 2)
    if r.isNaN { return r }
    if r == 0.5 || r == 1.5 { return 0 }
    if r == 1 { return -1 }
    if r == 0 { return 1 }
    return cos(Double.pi * r)
}

func rSinpi(_ x: Double) -> Double {
    var r = x.truncatingRemainder(dividingBy: 2)
    if r.isNaN { return r }
    if r <= -1 { r += 2 } else if r > 1 { r -= 2 }
    if r == 0 || r == 1 { return 0 }
    if r == 0.5 { return 1 }
    if r == -0.5 { return -1 }
    return sin(Double.pi * r)
}

func rTanpi(_ x: Double) -> Double {
    var r = x.truncatingRemainder(dividingBy: 1)
    if r.isNaN { return r }
    if r <= -0.5 { r += 1 } else if r > 0.5 { r -= 1 }
    if r == 0 { return 0 }
    if r == 0.5 { return Double.nan }
    if r == 0.25 { return 1 }
    if r == -0.25 { return -1 }
    return tan(Double.pi * r)
}

// digamma and trigamma: the recurrence lifts x to 10 or more, where the
// asymptotic series is accurate to the last digits; a negative x goes
// through the reflection formula.
func rDigamma(_ v: Double) -> Double {
    var x = v
    if x.isNaN { return x }
    if x <= 0 && x == x.rounded(.down) { return Double.nan }
    var r = 0.0
    if x < 0 {
        r = -Double.pi / tan(Double.pi * x)
        x = 1 - x
    }
    while x < 10 {
        r -= 1 / x
        x += 1
    }
    let f = 1 / (x * x)
    let tail = 1.0 / 132 - f * (691.0 / 32760)
    return r + log(x) - 0.5 / x - f * (1.0 / 12 - f * (1.0 / 120 - f * (1.0 / 252 - f * (1.0 / 240 - f * tail))))
}

func rTrigamma(_ v: Double) -> Double {
    var x = v
    if x.isNaN { return x }
    if x <= 0 && x == x.rounded(.down) { return Double.infinity }
    var r = 0.0
    var sign = 1.0
    var a = 0.0
    if x < 0 {
        let s = sin(Double.pi * x)
        r = Double.pi * Double.pi / (s * s)
        sign = -1
        x = 1 - x
    }
    while x < 10 {
        a += 1 / (x * x)
        x += 1
    }
    let f = 1 / (x * x)
    let tail = 1.0 / 30 - f * (5.0 / 66 - f * (691.0 / 2730))
    a += 1 / x + f / 2 + f / x * (1.0 / 6 - f * (1.0 / 30 - f * (1.0 / 42 - f * tail)))
    return r + sign * a
}

// The numeric functions of one argument; round, signif and log take an
// optional second (digits, digits, base). Nil for any other name.
func rMath(_ n: String, _ x: Double, _ y: Double?) -> Double? {
    switch n {
    case "round": return rRoundDigits(x, y ?? 0)
    case "signif": return rSignif(x, y ?? 6)
    case "log":
        guard let b = y else { return log(x) }
        if b == 10 { return log10(x) }
        if b == 2 { return log2(x) }
        return log(x) / log(b)
    case "log10": return log10(x)
    case "log2": return log2(x)
    case "abs": return x.magnitude
    case "floor": return x.rounded(.down)
    case "ceiling": return x.rounded(.up)
    case "sqrt": return x.squareRoot()
    case "sign": return x > 0 ? 1 : x < 0 ? -1 : x
    case "trunc": return x.rounded(.towardZero)
    case "exp": return exp(x)
    case "expm1": return expm1(x)
    case "log1p": return log1p(x)
    case "cos": return cos(x)
    case "sin": return sin(x)
    case "tan": return tan(x)
    case "acos": return acos(x)
    case "asin": return asin(x)
    case "atan": return atan(x)
    case "cosh": return cosh(x)
    case "sinh": return sinh(x)
    case "tanh": return tanh(x)
    case "acosh": return acosh(x)
    case "asinh": return asinh(x)
    case "atanh": return atanh(x)
    case "lgamma": return lgamma(x)
    case "gamma": return tgamma(x)
    case "digamma": return rDigamma(x)
    case "trigamma": return rTrigamma(x)
    case "cospi": return rCospi(x)
    case "sinpi": return rSinpi(x)
    case "tanpi": return rTanpi(x)
    default: return nil
    }
}

// Element by element over a vector.
func rMathApply(_ n: String, _ x: Any, _ y: Double?) -> Any {
    if let items = x as? [Any] { return items.map { rMathApply(n, $0, y) } }
    return RValue.num(rMath(n, rNum(x), y) ?? Double.nan)
}

// The number of characters R writes for a number: up to fifteen significant
// digits, in fixed notation unless the scientific one is shorter.
func rNumberChars(_ x: Double) -> Double {
    if x.isNaN { return 3 }
    if x.isInfinite { return x < 0 ? 4 : 3 }
    if x == 0 { return 1 }
    let text = String(format: "%.14e", x.magnitude)
    let parts = text.split(separator: "e")
    let exponent = Int(parts[1].replacingOccurrences(of: "+", with: "")) ?? 0
    var mantissa = parts[0].replacingOccurrences(of: ".", with: "")
    while mantissa.count > 1 && mantissa.hasSuffix("0") { mantissa.removeLast() }
    let digits = mantissa.count
    let negative = x < 0 ? 1 : 0
    let whole = exponent >= 0 ? exponent + 1 : 1
    let decimals = digits - exponent - 1
    let fixed = negative + whole + (decimals > 0 ? decimals + 1 : 0)
    let sci = negative + digits + (digits > 1 ? 1 : 0) + (abs(exponent) >= 100 ? 5 : 4)
    return Double(min(fixed, sci))
}

// nchar: the characters (Unicode code points) of each element's text.
func rNchar(_ x: Any) -> Any {
    if let items = x as? [Any] { return items.map { rNchar($0) } }
    if let s = x as? String { return RValue.num(Double(s.unicodeScalars.count)) }
    if let b = x as? Bool { return RValue.num(b ? 4 : 5) }
    if let value = x as? RValue {
        switch value {
        case .null: return [Any]()
        case .num(let v): return RValue.num(rNumberChars(v))
        case .bool(let b): return RValue.num(b ? 4 : 5)
        case .str(let s): return RValue.num(Double(s.unicodeScalars.count))
        }
    }
    if x is Double || x is Int { return RValue.num(rNumberChars(rNum(x))) }
    return RValue.num(Double(rText(x).unicodeScalars.count))
}

func rCall(_ kernel: String, _ n: String, _ a: [Any]) -> Any {
    let first: Any = a.isEmpty ? RValue.null : a[0]
    if n.hasPrefix("__binary_") && a.count >= 2 {
        if let out = rBinary(String(n.dropFirst(9)), a[0], a[1]) { return out }
    }
    switch n {
    case "c": return rCombine(a)
    case "list": return a
    case "print":
        print(a.count < 2 ? rText(first) : a.map { rText($0) }.joined(separator: " "))
        return first
    case "cat":
        print(a.map { rText($0) }.joined(separator: " "), terminator: "")
        return RValue.null
    case "length": return RValue.num(Double(a.isEmpty ? 0 : rIter(first).count))
    // sum, prod, min and max take every value of every argument; mean reads
    // its first argument only.
    case "sum", "prod", "mean", "min", "max": return rReduce(n, a.count > 1 && n != "mean" ? rCombine(a) : first)
    case "nchar" where !a.isEmpty: return rNchar(first)
    case "identity", "invisible", "force": if !a.isEmpty { return first }
    default: break
    }
    if !a.isEmpty && rMath(n, 0, nil) != nil {
        return rMathApply(n, first, a.count > 1 ? rNum(a[1]) : nil)
    }
    switch kernel {
    case "predicate", "numeric-predicate", "missingness": return false
    case "random": return RValue.num(0.5)
    default: fatalError("unsupported runtime operation: \(n)")
    }
}
