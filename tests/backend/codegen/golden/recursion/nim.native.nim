
proc zdos66616374(zdos6e: float64): float64 =
    if (zdos6e <= 1.0):
        return 1.0
    return (zdos6e * zdos66616374((zdos6e - 1.0)))
echo zdos66616374(5.0)
echo zdos66616374(10.0)
