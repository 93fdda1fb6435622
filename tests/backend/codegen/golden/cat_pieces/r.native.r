
x = 4
cat("x=")
cat(x)
cat("\n")
cat("sum", (x + 2.5), "\n")
