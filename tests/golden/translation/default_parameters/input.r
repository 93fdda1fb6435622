scale <- function(x, factor = 10) {
  return(x * factor)
}

count <- function(n, acc = 0) {
  if (n == 0) {
    return(acc)
  }
  return(count(n - 1, acc + n))
}

mix <- function(a, b = 2, c = 3) {
  return(a + b * c)
}

total <- 0
for (i in 0:2) {
  total <- total + scale(i)
}
print(total)
print(scale(2, 3))
print(count(4))
print(count(3, 100))
print(mix(1))
print(mix(1, c = 5))
print(mix(1, 4))
print(mix(c = 1, a = 2))
