func twice(_ v: Int) -> Int { return v * 2 }

let a = 17
print(twice(a) % 5)
print(twice(-a) % 5)
let r = (a - twice(3)) % (twice(2) - 1)
print(r)
