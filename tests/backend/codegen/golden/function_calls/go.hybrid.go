package main

import (
    "fmt"
    "math"
)

func uastRDigits(x float64) string {
	if math.IsNaN(x) {
		return "NaN"
	}
	if math.IsInf(x, 0) {
		if x > 0 {
			return "Inf"
		}
		return "-Inf"
	}
	if x == 0 {
		return "0"
	}
	sci := fmt.Sprintf("%.6e", math.Abs(x))
	nsig := 7
	for nsig > 1 && sci[nsig] == '0' {
		nsig--
	}
	e := 0
	for _, c := range sci[10:] {
		e = e*10 + int(c-'0')
	}
	if sci[9] == '-' {
		e = -e
	}
	rgt := nsig - e - 1
	if rgt < 0 {
		rgt = 0
	}
	left, point, width := 1, 0, 4
	if e >= 0 {
		left = e + 1
	}
	if rgt > 0 {
		point = rgt + 1
	}
	if e >= 100 || e <= -100 {
		width = 5
	}
	if nsig > 1 {
		width += nsig + 1
	} else {
		width++
	}
	if left+point <= width {
		return fmt.Sprintf("%.*f", rgt, x)
	}
	return fmt.Sprintf("%.*e", nsig-1, x)
}

func main() {
    add := func(a float64, b float64) float64 {
        return (a + b);
    };
    _ = add
    fmt.Println(uastRDigits(float64(func() float64 { var __zdo_arg_1 float64 = 1.0; _ = __zdo_arg_1; var __zdo_arg_2 float64 = 2.0; _ = __zdo_arg_2; return (__zdo_arg_1 + __zdo_arg_2) }())));
    fmt.Println(uastRDigits(float64(func() float64 { var __zdo_arg_3 float64 = 3.0; _ = __zdo_arg_3; var __zdo_arg_4 float64 = 4.0; _ = __zdo_arg_4; return (__zdo_arg_3 + __zdo_arg_4) }())));
}
