apply <- function(f, v) {
  return(f(v))
}

combine <- function(op, a, b) {
  return(op(a, b))
}

twice <- function(f, v) {
  return(apply(f, apply(f, v)))
}

total <- function(f, n) {
  s <- 0
  i <- 1
  while (i <= n) {
    s <- s + f(i)
    i <- i + 1
  }
  return(s)
}

square <- function(x) {
  return(x * x)
}

half <- function(x) {
  return(x / 2)
}

plus <- function(a, b) {
  return(a + b)
}

times <- function(a, b) {
  return(a * b)
}

print(apply(square, 3))
print(apply(half, 7))
print(combine(plus, 2, 5))
print(combine(times, 4, 6))
print(twice(square, 3))
print(total(square, 4))
print(total(half, 3))
