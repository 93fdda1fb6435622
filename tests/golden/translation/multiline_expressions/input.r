add <- function(a, b) {
  a + b
}

x <- 1 +
  2
print(x)
a <- 2
b <- 1
ok <- a > 1 &&
  b < 3
if (ok) {
  print(7)
}
total <- add(4,
  5)
print(total)
y <-
  x * 10
print(y)
z <- (x +
  y) *
  2
print(z)
if (x < 10 &&
    y > 5) {
  print(x + y)
}
