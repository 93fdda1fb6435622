total <- 0
for (i in 1:3) {
  total <- total + i * 4194025
  print(i)
}
print(total)
n <- 5L
print(n * 2L)
print(3)
print(7 / 2)
print(1 / 3)
cat(total, "\n")
