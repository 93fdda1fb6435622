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
