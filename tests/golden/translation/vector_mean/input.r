scale <- function(x, k) {
  unused <- k + 1
  x * k
}
v <- c(2, 4, 9)
m <- mean(v)
print(m)
print(scale(m, 2))
print(mean(c(1, 2)))
