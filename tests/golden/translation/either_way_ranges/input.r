n <- 4
for (i in n:1) {
  print(i)
}
m <- 0
for (j in 1:m) {
  print(j * 10)
}
for (k in 3:1) {
  print(k + 100)
}
