apply <- function(f, v) {
  f(v)
}

combine <- function(op, a, b) {
  op(a, b)
}

square <- function(x) {
  x * x
}

print(apply(function(v) v * 2, 3))
print(combine(function(a, b) a - b, 10, 4))
print(apply(function(v) { square(v) + 1 }, 5))
print(apply(\(v) v / 4, 3))
