n <- 4
print(sum(1:n))
v <- 1:n
print(length(v))
print(v[3])
total <- 0
for (k in v) {
  total <- total + k * k
}
print(total)
print(max(rev(1:5)))
print(sum(n:1))
print(sum(-1:2) + 1)
print(length(n:2))
