total <- 0
for (k in 1:10) {
  if (k %% 2 == 0) next
  total <- total + k
}
cat("odd total", total, "\n")
skipped <- 0
for (k in 5:1) {
  if (k == 3) {
    skipped <- skipped + 1
    next
  }
  cat(k, "")
}
cat("\n")
cat("skipped", skipped, "\n")
