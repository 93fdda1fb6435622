when <- function(val, default) {
  if (val > 0) {
    return(val)
  }
  return(default)
}

pick <- function(let, var, mut) {
  const <- let + var
  return(const * mut)
}

double <- 3
int <- double + 1
string <- int * 2
float <- 4
while (float > 0) {
  float <- float - 1
  double <- double + 1
}
print(when(-1, double))
print(when(string, 0))
print(pick(1, 2, int))
print(float)
