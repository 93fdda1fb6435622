s <- 0
for (k in 1:4) {
  s <- s + k * k
  print(k)
}
print(s)
