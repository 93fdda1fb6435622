announce <- function(x) {
  cat("value", x, "\n")
}
shown <- announce(3)
print(shown)
pick <- function(x) {
  if (x > 3) x * 2
}
print(pick(5))
print(pick(1))
quiet <- function() {
  invisible(NULL)
}
print(quiet())
empty <- NULL
print(empty)
print(length(empty))
print(is.null(empty))
print(is.null(c()))
print(is.null(7))
shout <- function(x) {
  print(x * 2)
}
twice <- shout(4)
print(twice)
