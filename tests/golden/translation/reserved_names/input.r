double <- function(x) {
  return(x * 2)
}
char <- function(new, end) {
  return(new * 10 + end)
}
string <- function(when, default) {
  if (when > default) {
    return(when)
  }
  return(default)
}
int <- function(is, self) {
  return(is - self)
}
val <- 4
var <- 5
let <- 12
is <- 13
match <- 19
nil <- 20
this <- 21
null <- 22
print(double(val))
print(string(let, is))
print(char(val, var))
print(int(var, val))
print(match + nil + this + null)
print(var * 10 + val + 2)
