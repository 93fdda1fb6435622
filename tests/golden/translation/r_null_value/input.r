announce <- function(x) {
  cat("value", x, "\n")
}
shown <- announce(3)
print(shown)
