proc add(a: int, b: int): int =
  return a + b

let x = 10
let y = x * 2 + 1
if x > 5:
  echo "big"
elif x > 2:
  echo "medium"
else:
  echo "small"
var i = 0
while i < 3:
  i += 1
for k in 0..<3:
  echo k
let items = [1, 2, 3]
for item in items:
  echo item
echo items[0]
echo add(x, y)
var (p, q) = (5, 2)
(p, q) = (q, p)
echo p, " ", q
let big = if p > q: p elif p == q: 0 else: q
echo big
