func add(_ a: Int, _ b: Int) -> Int {
    return a + b
}

let x = 10
let y = x * 2 + 1
if x > 5 {
    print("big")
} else if x > 2 {
    print("medium")
} else {
    print("small")
}
var i = 0
while i < 3 {
    i += 1
}
for k in 0..<3 {
    print(k)
}
let items = [1, 2, 3]
for item in items {
    print(item)
}
for _ in 0..<2 {
    print("héllo")
}
print(items[0])
print(add(x, y))
var p = 5, q = 2
(p, q) = (q, p)
let big = p > q ? p : q
print(p, q)
let r = (p - 9) / q
let label = "r="
print(label + "!")
print("p=\(p)")
let pair: [Int] = [p, q]
