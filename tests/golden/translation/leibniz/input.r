total <- 0
sign <- 1
k <- 0
while (k < 1000) {
  total <- total + sign / (2 * k + 1)
  sign <- -sign
  k <- k + 1
}
print(4 * total)
