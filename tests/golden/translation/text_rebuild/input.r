row <- ""
rows <- 0
i <- 0
while (i < 100000) {
  row <- paste0(row, "abcdefgh")
  i <- i + 1
  if (i %% 1000 == 0) {
    rows <- rows + 1
    row <- paste0("row ", rows)
  }
}
print(row)
print(rows)
