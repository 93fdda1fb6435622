nums <- c(3, 10, 2)
up <- sort(nums)
print(up[1])
print(up[3])
down <- sort(nums, decreasing = TRUE)
print(down[1])
print(down[3])
back <- rev(nums)
print(back[1])
print(back[2])
words <- c("pear", "apple", "fig")
print(length(words))
for (w in sort(words)) {
  print(w)
}
for (w in sort(words, decreasing = TRUE)) {
  print(w)
}
for (w in rev(words)) {
  print(w)
}
print(toupper(words[1]))
print(tolower("MiXed"))
tags <- paste0("item", c(1, 2))
print(tags[2])
print(paste0(words, collapse = "+"))
print(paste0("<", words[3], ">"))
