bump <- function(v, k) {
  v[k] <- 10
  sum(v)
}
xs <- c(1, 2, 3)
print(bump(xs, 2))
ys <- xs
ys[1] <- 9
print(sum(xs))
print(ys)
for (k in 1:3) {
  ys[k] <- ys[k] * 2
}
print(ys)
ys[4] <- 5
print(ys)
print(length(xs))
