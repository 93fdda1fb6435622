
proc zdos706f6e67(zdos6e: float64): float64
proc zdos70696e67(zdos6e: float64): float64 =
    if (zdos6e <= 0.0):
        return 0.0
    return (1.0 + zdos706f6e67((zdos6e - 1.0)))
proc zdos706f6e67(zdos6e: float64): float64 =
    if (zdos6e <= 0.0):
        return 0.0
    return (2.0 + zdos70696e67((zdos6e - 1.0)))
echo zdos70696e67(5.0)
echo zdos706f6e67(4.0)
