v <- c(1, 2, 3)
print(v)
w <- c(1.5, 2.5, 10.5)
print(w)
total <- 0
for (x in w) {
  total <- total + x
}
print(c(total, total + 1))
print(c(-2, 0, 200))
names <- c("ab", "cd")
print(names)
