total <- 0
for (i in 1:4) {
  total <- total + i * 2.5
  cat("i=")
  cat(i)
  cat(" ")
  cat("sum:", total, "")
  if (i %% 2 == 0) {
    cat("even\n")
  } else {
    cat("odd", "\n")
  }
}
n <- 7
cat(n)
cat("/")
cat(n * 3)
cat("\n")
cat("done", 3, "\n")
