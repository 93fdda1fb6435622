
proc zdos746f74616c(zdos6e: float64): float64 =
    var zdos73 = 0.0
    var zdos69 = 0.0
    while (zdos69 < zdos6e):
        zdos69 = (zdos69 + 1.0)
        zdos73 = (zdos73 + zdos69)
    return zdos73
echo zdos746f74616c(4.0)
