package main

import (
    "fmt"
    "math"
    "strconv"
    "strings"
)

func uastFloatStyled(v float64, java bool) string {
	if math.IsNaN(v) {
		return "NaN"
	}
	if math.IsInf(v, 0) {
		word := "inf"
		if java {
			word = "Infinity"
		}
		if v < 0 {
			return "-" + word
		}
		return word
	}
	sign := ""
	if math.Signbit(v) {
		sign = "-"
	}
	digits, exp := "0", 0
	if v != 0 {
		t := strconv.FormatFloat(math.Abs(v), 'e', -1, 64)
		at := strings.IndexByte(t, 'e')
		digits = strings.Replace(t[:at], ".", "", 1)
		exp, _ = strconv.Atoi(t[at+1:])
	}
	n := len(digits)
	if java && (exp < -3 || exp >= 7) {
		rest := "0"
		if n > 1 {
			rest = digits[1:]
		}
		return sign + digits[:1] + "." + rest + "E" + strconv.Itoa(exp)
	}
	if exp < 0 {
		return sign + "0." + strings.Repeat("0", -exp-1) + digits
	}
	if n <= exp+1 {
		s := sign + digits + strings.Repeat("0", exp+1-n)
		if java {
			s += ".0"
		}
		return s
	}
	return sign + digits[:exp+1] + "." + digits[exp+1:]
}

func uastPaste(sep string, values ...any) string {
	out := ""
	for i, v := range values {
		if i > 0 {
			out += sep
		}
		switch x := v.(type) {
		case bool:
			if x {
				out += "TRUE"
			} else {
				out += "FALSE"
			}
		case float64:
			out += fmt.Sprintf("%.15g", x)
		default:
			out += fmt.Sprint(x)
		}
	}
	return out
}

func main() {
    n := 7.0
    s := uastPaste("", "n=", int64(n), " half=", uastFloatStyled(float64((n / 2.0)), true))
    fmt.Println(s);
    fmt.Println(uastPaste("", s, "!", s));
    fmt.Println(uastPaste("", "big=", int64(((n * 1000000.0) + 0.0)), " d=", uastFloatStyled(float64((n - 4.0)), true), " e=", uastFloatStyled(float64((n * 1.0E7)), true)));
}
