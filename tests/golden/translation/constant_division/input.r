third <- 1 / 3
print(third)
print(5 / 2)
half <- 7 / 2
cat(half, "\n")
cat(-7 / 2, 7 %/% 2, "\n")
print((1 + 2) / 4)
