bump <- function(x) {
  return(-x^2 + 1)
}

n <- 3.0
print(-n^2)
print(bump(1.5))
r <- 0.5
print(2 * r^3)
