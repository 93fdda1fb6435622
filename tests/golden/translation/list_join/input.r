xs <- c(1, 2, 3)
ys <- c(10, 20)
zs <- c(xs, ys)
print(length(zs))
print(zs[4])
print(sum(zs))
ws <- c(0, 0, 0, zs, 7)
print(length(ws))
print(ws[9] + ws[3])
total <- 0
for (v in c(xs, ys)) {
  total <- total + v
}
print(total)
pair <- function(n) {
  return(c(n, n + 1))
}
grown <- function(n) {
  ys <- c(n, 0)
  ys <- c(ys, n * 2)
  return(ys)
}
ps <- c(pair(1), 4)
print(length(ps))
print(ps[2] + ps[3])
qs <- c(0, pair(5), grown(3))
print(length(qs))
print(sum(qs))
