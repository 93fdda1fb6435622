myprint <- function(v) {
  return(v * 2)
}
x <- 3.14159
sprintf("%.2f", x)
myprint(4)
sprintf("%-6.1f|", x * 10)
print(myprint(1.5))
