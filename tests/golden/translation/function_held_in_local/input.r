square <- function(x) {
  return(x * x)
}
apply_twice <- function(v) {
  op <- square
  return(op(op(v)))
}
print(apply_twice(3))
