shares <- c(3.25, -1, 100)
print(shares / 3)
steps <- 1:30
print(steps * 1.5)
print(steps / 7)
prices <- c(1.5, 2, 10)
print(prices * 1e6)
print(prices - 2)
