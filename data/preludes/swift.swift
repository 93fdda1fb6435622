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
    case "%%": return RValue.num(fmod(x, y))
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
    case "sum", "prod", "mean", "min", "max": return rReduce(n, first)
    case "sqrt": return RValue.num(rNum(first).squareRoot())
    case "abs": return RValue.num(rNum(first).magnitude)
    default: break
    }
    switch kernel {
    case "predicate", "numeric-predicate", "missingness": return false
    case "random": return RValue.num(0.5)
    default: return first
    }
}
