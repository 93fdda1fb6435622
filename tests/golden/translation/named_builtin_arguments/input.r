x <- 3.14159
print(round(x, digits = 2))
print(round(digits = 1, x = 2.345))
v <- c(4, 1, 6)
print(sum(v, na.rm = FALSE))
print(mean(x = v))
print(max(2, 7, na.rm = FALSE))
cat(5, 8, sep = " ")
cat("\n")
words <- c("alpha", "beta")
for (w in words) {
  print(w)
}
print(round(digits = 2, x = 3.14159))
print(round(x = 2.7))
