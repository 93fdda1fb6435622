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
