capped <- function(max) {
  return(max(max, 10))
}

total <- function(sum) {
  return(sum + sum(c(1, 2)))
}

xs <- c(4, 5, 6)
if (length(xs) < 5) {
  print("short")
}
k <- 0
while (length(xs) - k > 1) {
  k <- k + 1
}
print(k)
print(capped(3))
print(capped(12))
print(total(4))
print(-length(xs))
