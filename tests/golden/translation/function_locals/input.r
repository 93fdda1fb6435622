a <- 5
b <- 6
f <- function(v) {
  a1 <- 1
  b1 <- 2
  total <- v + a1 * b1
  return(total)
}
g <- function(x, y) {
  s <- x * y
  t <- s + x
  print(t)
  return(t)
}
same <- function(a) {
  b <- a * 10
  return(b)
}
twice <- function(f) {
  f <- f * 2
  return(f)
}
print(f(2))
print(g(2, 5))
print(same(3))
print(twice(4))
print(a)
print(b)
