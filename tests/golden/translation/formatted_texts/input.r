total <- 0
for (i in 1:3) {
  price <- i * 1.37 + 0.01
  total <- total + price * i
  cat(paste0("item", i), formatC(i * 7, width = 4, format = "d"), formatC(price, width = 9, digits = 3, format = "f"), "\n")
}
line <- formatC(total, digits = 2, format = "f")
cat(paste0("total=", line), "\n")
cat(paste0("[", formatC(42, width = 6, flag = "0", format = "d"), "] [", formatC(42, width = -5, format = "d"), "]"), "\n")
below <- 0.5 - total
cat(formatC(below, width = 10, digits = 2, format = "e"), formatC(total, flag = "+", digits = 1, format = "f"), "\n")
