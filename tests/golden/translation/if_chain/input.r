x <- 7
if (x > 10) {
  print("big")
} else if (x > 5) {
  print("medium")
} else {
  print("small")
}
y <- 2
if (y > 10) {
  print("big")
} else if (y > 5) {
  print("medium")
} else {
  print("small")
}
