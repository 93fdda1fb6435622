xs <- c(3, 5, 8)
if (5 %in% xs) {
  print("five")
}
if (!(4 %in% xs)) {
  print("no four")
}
if (!(8 %in% xs)) {
  print("wrong")
}
count <- 0
for (v in 1:6) {
  if (v %in% xs || v == 1) {
    count <- count + 1
  }
}
print(count)
found <- 7 %in% c(7, 9)
if (found) {
  print("found")
}
if ((2 + 1) %in% xs && !(9 %in% c(1, 2))) {
  print("both")
}
