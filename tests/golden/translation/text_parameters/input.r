greet <- function(name, times) {
  print(paste(name, times))
}
check <- function(flag) {
  if (flag) {
    print("on")
  } else {
    print("off")
  }
}
shout <- function(word) {
  return(paste0(word, "!"))
}
scale <- function(x, k) {
  return(x * k)
}
greet("apples", 3)
greet("pears", 12)
check(TRUE)
check(FALSE)
print(shout("hey"))
print(scale(2, 5))
print(scale(1.5, 4))
