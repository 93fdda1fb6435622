
proc zdos616464(zdos61: float64, zdos62: float64): float64 =
    return (zdos61 + zdos62)
echo (block: (let zdotarg1: float64 = 1.0; let zdotarg2: float64 = 2.0; (zdotarg1 + zdotarg2)))
echo (block: (let zdotarg3: float64 = 3.0; let zdotarg4: float64 = 4.0; (zdotarg3 + zdotarg4)))
