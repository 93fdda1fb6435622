prices <- c(1.5, 2, 10)
print(prices)
print(c(3.25 / 3, -1 / 3, 100 / 3))
print(c(-0.25, 0.001, 12))
print(c(0, 1 / 3, -2 / 3))
print(c(123456, 0.5))
print(1:30)
sevenths <- c(1 / 7, 2 / 7, 3 / 7, 4 / 7, 5 / 7, 6 / 7, 1, 8 / 7, 9 / 7, 10 / 7, 11 / 7, 12 / 7, 13 / 7, 2, 15 / 7)
print(sevenths)
print(c(100000, 1))
print(c(1500000, 2e6, 1e7))
print(c(1e-10, 1, 250))
print(c(2^40, 1))
print(c(99999.996, 2))
print(c(Inf, -2.5, 1))
print(c(NaN, 0.5))
total <- 0
for (p in prices) {
  total <- total + p
}
print(c(total, total / 4))
