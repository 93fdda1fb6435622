package main

import (
    "fmt"
    "math"
    "strconv"
    "strings"
)

func py_float_text(v float64) string {
	if math.IsNaN(v) {
		return "nan"
	}
	if math.IsInf(v, 0) {
		if v > 0 {
			return "inf"
		}
		return "-inf"
	}
	if v == 0 {
		if math.Signbit(v) {
			return "-0.0"
		}
		return "0.0"
	}
	if a := math.Abs(v); a < 1e-4 || a >= 1e16 {
		return strconv.FormatFloat(v, 'e', -1, 64)
	}
	s := strconv.FormatFloat(v, 'f', -1, 64)
	if !strings.Contains(s, ".") {
		s += ".0"
	}
	return s
}

func main() {
    x := 2.0
    y := ((x * 3.0) + 0.0)
    fmt.Println(int64(y));
    d := 3.0
    fmt.Println(py_float_text(float64(d)));
    fmt.Println(py_float_text(float64((x / 2.0))));
    fmt.Println(py_float_text(float64((x / 3.0))));
    fmt.Println(py_float_text(float64((d * 1e16))));
    fmt.Println(py_float_text(float64((func() float64 { return 1e-7 }() / 2.0))));
    fmt.Println(py_float_text(float64(((-d) * 0.0))));
    big := (func() float64 { return 1e308 }() * 10.0)
    fmt.Println(py_float_text(float64(big)));
    fmt.Println(py_float_text(float64((big - big))));
    fmt.Println(py_float_text(float64((d / 8.0))));
    fmt.Println(int64(((y * 1000000.0) + 0.0)));
}
