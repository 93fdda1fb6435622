apply <- function(fn, v) {
  return(fn(v))
}

sq <- function(x) {
  return(x * x)
}

scale <- function(func, proc) {
  fun <- func * proc
  return(fun + 1)
}

print(apply(sq, 3))
print(scale(2, 5))
