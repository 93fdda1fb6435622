double_it <- function(x) {
  return(x * 2)
}
announce <- function(word) {
  print(paste("say", word))
}
keep <- function(x) {
  stored <- x + 1
}
x <- 5
x
7
x + 1.5
c(1.5, 2, 10)
"a text of words"
x > 3
double_it(21)
announce("hi")
keep(4)
y <- x * 3
invisible(y)
total <- 0
for (i in 1:2) {
  total <- total + i
}
if (x > 100) {
  cat("never\n")
}
double_it(x) - 1
