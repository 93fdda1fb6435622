total <- 0
for (i in 1:3) {
  total <- total + i * 4194025
  print(i)
}
print(total)
n <- 5
print(n * 2)
print(3)
print(7 / 2)
print(1 / 3)
cat(total, "\n")
