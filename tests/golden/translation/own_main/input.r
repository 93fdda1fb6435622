twice <- function(x) {
  return(x * 2)
}
main <- function() {
  total <- 0
  for (i in 0:3) {
    total <- total + twice(i)
  }
  print(total)
  print("__main__")
}
main()
