label <- function(n) paste("item", n)
print(label(3))
size <- function(x) {
  if (x > 10) {
    return("big")
  }
  return("small")
}
print(size(20))
print(size(5))
tag <- function(x) paste0("<", size(x), ">")
print(tag(3))
