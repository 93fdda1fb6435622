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
report <- function(label, n) {
  cat(label, n * 2, "\n")
}
report("twice", 4)
for (i in 1:3) report("each", i)
for (i in 1:2) i
for (k in 1:2) {
  k
}
print("a\"b")
print('it\'s')
print("back\\slash")
print("line\nbreak")
print("tab\there")
print("say \"hi\" now")
for (i in 1:2) i + 1
quoted <- "say \"hi\"\tnow"
print(quoted)
slash <- 'back\\slash'
print(slash)
joined <- paste0("line\n", quoted, slash)
print(joined)
